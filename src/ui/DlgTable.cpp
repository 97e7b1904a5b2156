// All matches in a table, the export of a result, files as the subject and
// C++ literals: each a forwarder to its feature object.
#include "files/StringFiles.h"
#include "literal/CppLiteral.h"
#include "matches/MatchesWindow.h"
#include "matches/ResultExport.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "ui/CGlyphwickDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>

void CGlyphwickDlg::OnFileOpenString()
{
    m_files->Open();
}

void CGlyphwickDlg::OnFileSaveStringAs()
{
    m_files->SaveAs();
}

void CGlyphwickDlg::OnFileExportResults()
{
    m_export->Export();
}

void CGlyphwickDlg::OnUpdateFileExportResults(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_export->CanExport());
}

void CGlyphwickDlg::OnEditPasteCppLiteral()
{
    // Into the box that has the focus; the pattern box when neither has.
    RichEditBox* target = m_patternEdit.box();
    if (QApplication::focusWidget() == m_subjectEdit.box())
        target = m_subjectEdit.box();
    // The whole clipboard text is read as one literal.
    const LiteralReading reading = ReadCppLiteral(ToU16(QGuiApplication::clipboard()->text()));
    if (!reading.Ok()) {
        // stopsAt is zero-based, so one is added for the message: a problem at index 4 is reported
        // as character 5.
        const std::string where = std::to_string(reading.stopsAt + 1);
        ShowMessage(this,
                    u"The clipboard holds no C++ string literal: at character " +
                        std::u16string(where.begin(), where.end()) + u", " +
                        ToU16(QString::fromStdString(reading.problem)) + u".",
                    u"Paste C++ Literal");
        return;
    }
    // Focus is set first so the text goes in at that box's cursor, replacing any selection there.
    target->setFocus(Qt::OtherFocusReason);
    target->insertPlainText(ToQString(reading.value));
}

namespace {

void PutOnClipboard(const std::u16string& text)
{
    // The clipboard takes ownership of the mime data, which is why it is allocated with new and
    // never deleted here.
    auto* data = new QMimeData;
    data->setText(ToQString(text));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

void CGlyphwickDlg::OnEditCopyPatternLiteral()
{
    // The raw form keeps backslashes and quotes as typed, while the ordinary form below escapes
    // them.
    PutOnClipboard(RawCppLiteral(m_patternEdit.GetWindowText()));
}

void CGlyphwickDlg::OnEditCopyPatternOrdinaryLiteral()
{
    PutOnClipboard(OrdinaryCppLiteral(m_patternEdit.GetWindowText()));
}

void CGlyphwickDlg::OnViewAllMatches()
{
    m_matches->Show();
}

void CGlyphwickDlg::KeepMatchesWindow()
{
    // The matches window's state is stored as text under this key. A stored value that fails to
    // parse is ignored, and the window keeps its current state.
    KeepInSession(
        "matches.window", [this] { return FormatMatchesWindowState(m_matches->State()); },
        [this](const std::u16string& stored) {
            if (const auto state = ParseMatchesWindowState(stored))
                m_matches->Restore(*state);
        });
}
