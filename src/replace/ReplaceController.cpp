/*
 * Drives the replace window. It keeps the last evaluation request and the library that ran it, and
 * recomputes the replacement when an evaluation finishes, when the window opens and when its
 * choices change. The window is made on the first Open; its choices start from WindowOptions and
 * are written back to them on every change. Refresh runs the replacement under a cancel token that
 * fires after kReplaceTimeout. It shows either the result or a note saying why there is none, and
 * every text shown has its line breaks turned into LF.
 */
#include "ReplaceController.h"

#include "eval/Cancellation.h"
#include "eval/Replacement.h"
#include "library/LibraryRun.h"
#include "replace/ReplaceWindow.h"
#include "replace/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <chrono>

namespace {

// A replacement runs while the user types: one that takes longer than this
// is stopped and said so, rather than freeze the window.
constexpr std::chrono::seconds kReplaceTimeout{2};

// CR LF and a lone CR each become one LF, so "a\r\nb\rc" becomes "a\nb\nc".
std::u16string WithLineFeeds(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

ReplaceController::ReplaceController(QWidget* owner, WindowOptions& options) : m_owner(owner), m_options(options) {}

ReplaceController::~ReplaceController() = default;

void ReplaceController::AfterEvaluation(std::shared_ptr<const EvaluationRequest> request,
                                        WindowOptions::Library library)
{
    // The request is kept even while the window is hidden, so a later Open can show its result.
    m_lastRequest = std::move(request);
    m_lastLibrary = library;
    Refresh();
}

ReplaceRequest ReplaceController::Request() const
{
    // Built from the options, which the choiceChanged handler keeps in step with the window.
    return {m_options.replaceFormat, m_options.replaceSed, m_options.replaceNoCopy, m_options.replaceFirstOnly};
}

bool ReplaceController::Showing() const
{
    // False before the window has been made.
    return m_window && m_window->isVisible();
}

void ReplaceController::Open()
{
    if (!m_window) {
        m_window = new ReplaceWindow(m_owner);
        m_window->SetChoice(
            {m_options.replaceFormat, m_options.replaceSed, m_options.replaceNoCopy, m_options.replaceFirstOnly});
        // Connected with m_window as context, so the connection ends when the window is destroyed.
        QObject::connect(m_window, &ReplaceWindow::choiceChanged, m_window, [this] {
            const ReplaceChoice choice = m_window->Choice();
            m_options.replaceFormat = choice.format;
            m_options.replaceSed = choice.sed;
            m_options.replaceNoCopy = choice.noCopy;
            m_options.replaceFirstOnly = choice.firstOnly;
            Refresh();
        });
    }
    // The window is placed only when hidden, so a visible window the user moved stays where it is.
    if (!m_window->isVisible())
        PlaceBesideOwner();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    Refresh();
}

void ReplaceController::PlaceBesideOwner()
{
    // The window's frame is known only once it has been shown; until then the owner's stands in for it.
    QWidget* owner = m_owner->window();
    // Frame and client geometry differ only once the window has a frame. Before that, adjustSize
    // gives its content size, which is then grown by the owner's frame margins.
    const bool shownBefore = m_window->frameGeometry() != m_window->geometry();
    if (!shownBefore)
        m_window->adjustSize();
    // Each margin is the gap between the owner's frame and its client area on that side.
    const QMargins frame(owner->geometry().left() - owner->frameGeometry().left(),
                         owner->geometry().top() - owner->frameGeometry().top(),
                         owner->frameGeometry().right() - owner->geometry().right(),
                         owner->frameGeometry().bottom() - owner->geometry().bottom());
    const QSize size = shownBefore ? m_window->frameGeometry().size() : m_window->size().grownBy(frame);
    const QScreen* screen = owner->screen();
    // With no screen, the owner's own frame is the area to place within.
    const QRect available = screen ? screen->availableGeometry() : QRect(owner->frameGeometry());
    m_window->move(PlaceBeside(owner->frameGeometry(), size, available));
}

void ReplaceController::Refresh()
{
    if (!Showing())
        return;
    if (!m_lastRequest) {
        m_window->ShowNote(u"Press Search or Exact Match: the string with every match replaced shows here, "
                           u"after each evaluation and as the format is typed.");
        return;
    }
    const ReplaceChoice choice = m_window->Choice();
    CancelToken token;
    EngineLimits limits;
    limits.cancel = &token;
    ReplaceResult result;
    {
        // This scope limits the CancelAfter object to the replacement call.
        CancelAfter timeout(token, kReplaceTimeout);
        const ReplaceRequest replace{choice.format, choice.sed, choice.noCopy, choice.firstOnly};
        // The Libcxx path takes the token directly; the other path gets it through limits.cancel.
        result = m_lastLibrary == WindowOptions::Library::Libcxx ? ReplaceOnLibcxx(*m_lastRequest, replace, token)
                                                                 : Replace(*m_lastRequest, replace, limits);
    }
    if (result.outcome != EvaluationOutcome::Completed) {
        // Cancellation is checked first, so a run that was stopped shows the timeout note whatever
        // else the result holds.
        if (token.IsCancelled())
            m_window->ShowNote(u"The replacement took too long and was stopped.");
        else if (result.outOfMemory)
            m_window->ShowNote(u"Memory ran out: the replacement needs more memory than there is. "
                               u"The pattern is not at fault.");
        else
            m_window->ShowNote(WithLineFeeds(result.message));
        return;
    }
    m_window->ShowResult(WithLineFeeds(result.text));
}
