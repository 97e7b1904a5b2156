// The Replace window: std::regex_replace over the last evaluation's pattern
// and string, after each run and as the format is typed.
#include "eval/Cancellation.h"
#include "eval/Replacement.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/LibraryRun.h"
#include "ui/ReplaceWindow.h"

#include <chrono>

namespace {

// A replacement runs while the user types: one that takes longer than this
// is stopped and said so, rather than freeze the window.
constexpr std::chrono::seconds kReplaceTimeout{2};

// Turns each CR LF pair and each lone CR into a single LF and leaves other characters alone. For
// example, u"a\r\nb\rc" (six characters) becomes u"a\nb\nc" (five). The output is never longer
// than the input, so the reserve is enough.
std::u16string WithLineFeeds(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            // The bounds check keeps a CR at the very end from reading past the text. Skipping the
            // LF that follows makes the pair a single break.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

void CGlyphwickDlg::AfterEvaluation(const EvaluationRequest& request, const EvaluationResult& result)
{
    // The request and the library it ran on are kept together. Later refreshes, including those
    // triggered by typing the format, then replace with that same library even if the option has
    // changed since.
    m_lastRequest = request;
    m_lastRequestLibrary = m_options.library;
    RefreshReplaceWindow();
    StartComparison(request, result);
}

void CGlyphwickDlg::OnToolsReplace()
{
    // The window is created once and kept; later calls only bring it forward. Its choice is seeded
    // from the options, and each change is written back to them before refreshing.
    if (!m_replaceWindow) {
        m_replaceWindow = new ReplaceWindow(this);
        m_replaceWindow->SetChoice(
            {m_options.replaceFormat, m_options.replaceSed, m_options.replaceNoCopy, m_options.replaceFirstOnly});
        connect(m_replaceWindow, &ReplaceWindow::choiceChanged, this, [this] {
            const ReplaceChoice choice = m_replaceWindow->Choice();
            m_options.replaceFormat = choice.format;
            m_options.replaceSed = choice.sed;
            m_options.replaceNoCopy = choice.noCopy;
            m_options.replaceFirstOnly = choice.firstOnly;
            RefreshReplaceWindow();
        });
    }
    m_replaceWindow->show();
    m_replaceWindow->raise();
    m_replaceWindow->activateWindow();
    RefreshReplaceWindow();
}

void CGlyphwickDlg::RefreshReplaceWindow()
{
    // Nothing is computed while the window is absent or hidden, so evaluations cost nothing extra
    // then.
    if (!m_replaceWindow || !m_replaceWindow->isVisible())
        return;
    if (!m_lastRequest) {
        m_replaceWindow->ShowNote(u"Press Search or Exact Match: the string with every match replaced shows here, "
                                  u"after each evaluation and as the format is typed.");
        return;
    }
    const ReplaceChoice choice = m_replaceWindow->Choice();
    CancelToken token;
    EngineLimits limits;
    limits.cancel = &token;
    ReplaceResult result;
    {
        // The timer lives only for this scope, so it ends before the result is read. The libc++
        // path takes the token directly, and the other path receives it through limits.
        CancelAfter timeout(token, kReplaceTimeout);
        const ReplaceRequest replace{choice.format, choice.sed, choice.noCopy, choice.firstOnly};
        result = m_lastRequestLibrary == WindowOptions::Library::Libcxx
                     ? ReplaceOnLibcxx(*m_lastRequest, replace, token)
                     : Replace(*m_lastRequest, replace, limits);
    }
    if (result.outcome != EvaluationOutcome::Completed) {
        // A cancelled token separates the timeout from other failures, whose message is shown with
        // its line breaks normalised.
        m_replaceWindow->ShowNote(token.IsCancelled() ? u"The replacement took too long and was stopped."
                                                      : WithLineFeeds(result.message));
        return;
    }
    m_replaceWindow->ShowResult(WithLineFeeds(result.text));
}
