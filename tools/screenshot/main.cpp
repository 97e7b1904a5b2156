// Opens the dialog with an example filled in, for screenshots of the real
// window: glyphwick-demo [PATTERN SUBJECT], then grab the screen.
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Glyphwick"));
    const QStringList args = app.arguments();
    const QString pattern = args.size() > 2 ? args[1] : QStringLiteral("(\\w+)@(\\w+)\\.com");
    const QString subject =
        args.size() > 2 ? args[2] : QStringLiteral("Write to ada@example.com or to\ngrace@navy.com, not bob@home.org.");
    CGlyphwickDlg dialog;
    QTimer::singleShot(200, &dialog, [&dialog, pattern, subject] {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"))->setPlainText(pattern);
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SUBJECT_EDIT"))->setPlainText(subject);
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_HIGHLIGHT_GROUPS"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_SEARCH"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_MATCH_NEXT"))->click();
    });
    return dialog.DoModal();
}
