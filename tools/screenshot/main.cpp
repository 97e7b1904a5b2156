// Opens the dialog with an example filled in, for screenshots of the real
// window: glyphwick-demo [--font-scale F] [--subject-file FILE] [--command ID]
// [--caret N] [PATTERN [SUBJECT]], then grab the screen. --command runs a menu
// command after the search; --caret puts the caret in the pattern box.
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

// Runs the dialog as a normal modal window and fills in its example after a short delay, so the
// real window can be captured.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Glyphwick"));
    QStringList args = QApplication::arguments().mid(1);
    QString subjectFile;
    int command = 0;
    int caret = -1;
    // Each "--option value" pair is handled and then removed along with its value. Anything else
    // is skipped and stays, to serve as PATTERN and SUBJECT. An option with no value after it is
    // left in place.
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] == QStringLiteral("--font-scale")) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * args[i + 1].toDouble());
            QApplication::setFont(font);
        } else if (args[i] == QStringLiteral("--subject-file")) {
            subjectFile = args[i + 1];
        } else if (args[i] == QStringLiteral("--command")) {
            command = args[i + 1].toInt();
        } else if (args[i] == QStringLiteral("--caret")) {
            caret = args[i + 1].toInt();
        } else {
            ++i;
            continue;
        }
        args.remove(i, 2);
    }
    const QString pattern = !args.isEmpty() ? args[0] : QStringLiteral("(\\w+)@(\\w+)\\.com");
    QString subject =
        args.size() > 1 ? args[1] : QStringLiteral("Write to ada@example.com or to\ngrace@navy.com, not bob@home.org.");
    // A subject file that can be opened replaces any subject given on the command line. One that
    // cannot be opened is ignored without a message.
    if (QFile file(subjectFile); !subjectFile.isEmpty() && file.open(QIODevice::ReadOnly))
        subject = QString::fromUtf8(file.readAll());
    CGlyphwickDlg dialog;
    // The timer is set before DoModal, so the lambda runs 200 ms into the dialog's own loop. It
    // turns on group highlighting, searches, steps to the next match, and runs any requested
    // command.
    QTimer::singleShot(200, &dialog, [&dialog, pattern, subject, command, caret] {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"))->setPlainText(pattern);
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SUBJECT_EDIT"))->setPlainText(subject);
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_HIGHLIGHT_GROUPS"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_SEARCH"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_MATCH_NEXT"))->click();
        // The command runs only when an action named "command" plus the number exists; otherwise
        // nothing happens.
        if (auto* action = dialog.findChild<QAction*>(QStringLiteral("command%1").arg(command)))
            action->trigger();
        if (caret >= 0) {
            auto* box = dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"));
            QTextCursor cursor = box->textCursor();
            // The caret position counts characters into the pattern text.
            cursor.setPosition(caret);
            box->setTextCursor(cursor);
            box->setFocus();
        }
    });
    return dialog.DoModal();
}
