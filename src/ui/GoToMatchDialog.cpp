/*
 * Shows a modal dialog that asks for a match number and returns the zero-based index that
 * ParseMatchNumber makes of the typed text. OK runs the parser before the dialog closes. A refusal
 * shows the parser's own message under the box and keeps the dialog open with the text selected
 * for retyping. Cancel leaves the result empty.
 */
#include "GoToMatchDialog.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "results/MatchLookup.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<std::int32_t> AskMatchNumber(QWidget* owner, std::int32_t count, std::int32_t current)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("goToMatchDialog"));
    dialog.setWindowTitle(QStringLiteral("Go to Match"));
    GiveDialogFrame(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Match number (1 to %1):").arg(count), &dialog);
    auto* number = new QLineEdit(&dialog);
    number->setObjectName(QStringLiteral("goToMatchNumber"));
    number->setAccessibleName(QStringLiteral("Match number"));
    label->setBuddy(number);
    // current is zero-based and the box shows one-based numbers, so current 4 shows as 5; a
    // negative current leaves the box empty.
    if (current >= 0)
        number->setText(QString::number(current + 1));
    number->selectAll();
    auto* error = new QLabel(&dialog);
    error->setObjectName(QStringLiteral("goToMatchError"));
    error->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(label);
    layout->addWidget(number);
    layout->addWidget(error);
    layout->addWidget(buttons);
    // The window follows its contents: the message, once shown, whole at any font size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Set only by an accepted parse, so Cancel, Escape or closing the window all return nothing.
    std::optional<std::int32_t> chosen;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const MatchNumberAnswer answer = ParseMatchNumber(ToU16(number->text()), count);
        // A missing index means the text was refused; answer.error then holds the reason.
        if (!answer.index) {
            error->setText(ToQString(answer.error));
            error->show();
            number->setFocus();
            number->selectAll();
            return;
        }
        chosen = answer.index;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    number->setFocus();
    // Blocks until accept or reject. The lambda captures locals by reference, which is sound only
    // because they outlive this call.
    dialog.exec();
    return chosen;
}
