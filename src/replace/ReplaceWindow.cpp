/*
 * Builds a non-modal window holding a format line, two exclusive style buttons, two flag boxes and
 * a read-only result box, and emits choiceChanged whenever the user edits any of the first four.
 * The owner reads the settings back with Choice, writes them with SetChoice, and fills the result
 * box through ShowResult or ShowNote. Which of those two ran last decides whether the Copy Result
 * button and CopyResult do anything.
 */
#include "ReplaceWindow.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWindow>

ReplaceWindow::ReplaceWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("replaceWindow"));
    setWindowTitle(QStringLiteral("Replace"));
    // Non-modal, so the main dialog stays usable while this window is open.
    setModal(false);
    // An ordinary window beside the main one, not one that stays above it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_format = new QLineEdit(this);
    m_format->setObjectName(QStringLiteral("replaceFormat"));
    m_format->setAccessibleName(QStringLiteral("Format"));
    // In the label, "&&" shows one literal ampersand and a single "&" marks the mnemonic letter.
    m_default = new QRadioButton(QStringLiteral("format_&default ($&&, $1, $`, $')"), this);
    m_default->setObjectName(QStringLiteral("replaceStyleDefault"));
    m_sed = new QRadioButton(QStringLiteral("format_&sed (&&, \\1)"), this);
    m_sed->setObjectName(QStringLiteral("replaceStyleSed"));
    // The group keeps exactly one style checked; checking one button unchecks the other.
    auto* styles = new QButtonGroup(this);
    styles->addButton(m_default);
    styles->addButton(m_sed);
    // Checked before any SetChoice, so Choice reports sed as false until told otherwise.
    m_default->setChecked(true);
    m_noCopy = new QCheckBox(QStringLiteral("format_&no_copy"), this);
    m_noCopy->setObjectName(QStringLiteral("replaceNoCopy"));
    m_firstOnly = new QCheckBox(QStringLiteral("format_&first_only"), this);
    m_firstOnly->setObjectName(QStringLiteral("replaceFirstOnly"));
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("replaceResult"));
    m_result->setAccessibleName(QStringLiteral("Result"));
    m_result->setReadOnly(true);
    // With wrapping off, the only line breaks shown are those in the replaced text.
    m_result->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_result->setMinimumSize(420, 160);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An ActionRole button emits neither accepted nor rejected, so pressing it leaves the window
    // open.
    m_copy = buttons->addButton(QStringLiteral("&Copy Result"), QDialogButtonBox::ActionRole);
    m_copy->setObjectName(QStringLiteral("replaceCopy"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* formatLabel = new QLabel(QStringLiteral("F&ormat:"), this);
    formatLabel->setBuddy(m_format);
    form->addRow(formatLabel, m_format);
    auto* style = new QHBoxLayout;
    style->addWidget(m_default);
    style->addWidget(m_sed);
    style->addStretch();
    form->addRow(QStringLiteral("Style:"), style);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_noCopy);
    flags->addWidget(m_firstOnly);
    flags->addStretch();
    form->addRow(QStringLiteral("Flags:"), flags);
    layout->addLayout(form);
    auto* resultLabel = new QLabel(QStringLiteral("&Result of regex_replace on the string:"), this);
    resultLabel->setBuddy(m_result);
    layout->addWidget(resultLabel);
    layout->addWidget(m_result, 1);
    layout->addWidget(buttons);

    // textEdited fires only on user edits, not on setText, so SetChoice never raises choiceChanged
    // and cannot echo back to the owner.
    connect(m_format, &QLineEdit::textEdited, this, &ReplaceWindow::choiceChanged);
    // clicked is emitted only by the button the user pressed, so a style change reports once, not
    // once for each radio button.
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(m_default), static_cast<QAbstractButton*>(m_sed),
                                 static_cast<QAbstractButton*>(m_noCopy), static_cast<QAbstractButton*>(m_firstOnly)})
        connect(box, &QAbstractButton::clicked, this, &ReplaceWindow::choiceChanged);
    connect(m_copy, &QAbstractButton::clicked, this, &ReplaceWindow::CopyResult);
    // The Close button has the reject role, so it closes the window.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

// windowHandle is null until the native window exists; the transient parent is then left as it is.
void ReplaceWindow::showEvent(QShowEvent* event)
{
    // The toolkit makes a window with a parent transient for it, which a
    // window manager keeps above the parent; the parent here only owns it.
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(nullptr);
    QDialog::showEvent(event);
}

ReplaceChoice ReplaceWindow::Choice() const
{
    // Fields in ReplaceChoice order: format, sed, noCopy, firstOnly.
    return {ToU16(m_format->text()), m_sed->isChecked(), m_noCopy->isChecked(), m_firstOnly->isChecked()};
}

void ReplaceWindow::SetChoice(const ReplaceChoice& choice)
{
    m_format->setText(ToQString(choice.format));
    (choice.sed ? m_sed : m_default)->setChecked(true);
    m_noCopy->setChecked(choice.noCopy);
    m_firstOnly->setChecked(choice.firstOnly);
}

void ReplaceWindow::ShowResult(const std::u16string& text)
{
    // Records what the box holds, so CopyResult can refuse to copy a note.
    m_showsResult = true;
    // A default palette drops the grey text that an earlier ShowNote set.
    m_result->setPalette(QPalette());
    m_result->setPlainText(ToQString(text));
    m_copy->setEnabled(true);
}

void ReplaceWindow::ShowNote(const std::u16string& note)
{
    m_showsResult = false;
    QPalette palette = m_result->palette();
    // The placeholder colour greys the note, so it cannot be mistaken for replaced text.
    palette.setColor(QPalette::Text, palette.color(QPalette::PlaceholderText));
    m_result->setPalette(palette);
    m_result->setPlainText(ToQString(note));
    m_copy->setEnabled(false);
}

void ReplaceWindow::CopyResult()
{
    // While a note is shown the clipboard is left untouched.
    if (!m_showsResult)
        return;
    // setMimeData hands ownership of the data to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    data->setText(m_result->toPlainText()); // the box's own line breaks: LF, the platform's
    QGuiApplication::clipboard()->setMimeData(data);
}
