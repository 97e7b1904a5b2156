// Opens the dialog with an example filled in, for screenshots of the real
// window: glyphwick-demo, then grab the screen.
#include "ui/CGlyphwickDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Glyphwick"));
    CGlyphwickDlg dialog;
    QTimer::singleShot(200, &dialog, [&dialog] {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_PATTERN_EDIT"))
            ->setPlainText(QStringLiteral("(\\w+)@(\\w+)\\.com"));
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("IDC_SUBJECT_EDIT"))
            ->setPlainText(QStringLiteral("Write to ada@example.com or to\ngrace@navy.com, not bob@home.org."));
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_HIGHLIGHT_GROUPS"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_SEARCH"))->click();
        dialog.findChild<QAbstractButton*>(QStringLiteral("IDC_MATCH_NEXT"))->click();
    });
    return dialog.DoModal();
}
