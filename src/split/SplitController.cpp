/*
 * Produces the rows of the Split window. After each evaluation, and whenever the submatch list
 * changes, Refresh splits the last request's subject again on the library that ran it. The split
 * is stopped after two seconds, and its tokens become rows whose positions count as the subject
 * box counts them. Open creates the window on first use and connects its listChanged and
 * tokenChosen signals back to Refresh and the select callback. m_list is the state the controller
 * and the window share: it exists without a window and is copied into one when that window is
 * created.
 */
#include "SplitController.h"

#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "eval/TokenSplit.h"
#include "library/LibraryRun.h"
#include "protocol/JsonReader.h"
#include "protocol/Request.h"
#include "split/SplitWindow.h"
#include "text/Utf8.h"

#include <algorithm>
#include <chrono>

namespace {

// Tokens are listed while the user types: a run that takes longer is stopped.
constexpr std::chrono::seconds kSplitTimeout{2};

// The tokens as the libc++ engine program gives them in its JSON.
SplitResult SplitOnLibcxx(EvaluationRequest request, const std::vector<int>& submatches, const CancelToken& token)
{
    // The result starts as an error so that every early return reports failure; only a parsed
    // "completed" outcome sets Completed.
    SplitResult result;
    result.outcome = EvaluationOutcome::RegexError;
    // The request is taken by value, so clearing exactMode changes only this copy and not the
    // stored request.
    request.exactMode = false; // the token iterator always searches
    std::vector<std::string> args = EngineArguments(request);
    // The submatch list travels as a --tokens argument after the usual engine arguments.
    args.insert(args.end(), {"--tokens", SubmatchListText(submatches)});
    const std::string program = LibcxxEngineProgram();
    ChildProcess process;
    // The arguments, pattern and subject go to the program together in the one request that
    // RequestJson builds.
    if (!process.Start(program, {"--request"}, RequestJson(args, request.pattern, request.subject))) {
        result.message = u"The libc++ engine program could not start.";
        return result;
    }
    // The token is the one Refresh arms with the timeout, so a slow program can be stopped while
    // it is waited on.
    const ProcessRun run = WaitUnlessCancelled(process, token);
    const JsonParse parsed = ParseJson(run.out.View());
    // A missing outcome covers both output that does not parse and JSON that has no outcome field.
    const JsonValue* outcome = parsed.value ? parsed.value->Find(u"outcome") : nullptr;
    if (!outcome) {
        // The program's error output becomes the message. Strict decoding cuts it at its first
        // ill-formed byte sequence.
        result.message = run.err.empty() ? u"The libc++ engine program gave no result" : DecodeUtf8(run.err).text;
        return result;
    }
    // Any other outcome keeps RegexError and takes the JSON message when there is one; otherwise
    // the message stays empty.
    if (outcome->string != u"completed") {
        if (const JsonValue* message = parsed.value->Find(u"message"))
            result.message = message->string;
        return result;
    }
    result.outcome = EvaluationOutcome::Completed;
    if (const JsonValue* tokens = parsed.value->Find(u"tokens"))
        for (const JsonValue& item : tokens->items) {
            Token& t = result.tokens.emplace_back();
            // A missing numeric field reads as 0 and a missing matched field reads as false.
            auto number = [&item](std::u16string_view key) {
                const JsonValue* v = item.Find(key);
                return v ? static_cast<std::int32_t>(v->number) : 0;
            };
            t.submatch = number(u"submatch");
            t.position = number(u"position");
            t.length = number(u"length");
            const JsonValue* matched = item.Find(u"matched");
            t.matched = matched && matched->boolean;
        }
    return result;
}

// The box counts a CR LF line break as one character.
std::int32_t BoxPosition(const std::u16string& subject, std::int32_t position)
{
    // Subtracts one for each CR LF pair whose LF lies before position. For example, with "a\r\nb"
    // and position 3 (the b), the pair at 1 and 2 counts, so the result is 2. With position 2 the
    // loop checks only index 0, so the result stays 2.
    std::int32_t box = position;
    for (std::int32_t i = 0; i + 1 < position; ++i)
        if (subject[static_cast<std::size_t>(i)] == u'\r' && subject[static_cast<std::size_t>(i) + 1] == u'\n')
            --box;
    return box;
}

} // namespace

SplitController::SplitController(QWidget* owner, std::function<void(std::int32_t, std::int32_t)> select)
    : m_owner(owner), m_select(std::move(select))
{}

SplitController::~SplitController() = default;

void SplitController::AfterEvaluation(std::shared_ptr<const EvaluationRequest> request, WindowOptions::Library library)
{
    // The shared request is kept so that the split can run again when the list changes, without
    // another evaluation.
    m_lastRequest = std::move(request);
    m_lastLibrary = library;
    Refresh();
}

void SplitController::Open()
{
    // QPointer clears itself when the window is destroyed, for example together with its owner, so
    // the next Open creates a new window.
    if (!m_window) {
        m_window = new SplitWindow(m_owner);
        // The list is set before the signals are connected, so the setText it triggers does not
        // start a Refresh too early.
        m_window->SetList(m_list);
        // Both connections use the window as their context, so they end with it. Each edit copies
        // the text back into m_list and splits again.
        QObject::connect(m_window, &SplitWindow::listChanged, m_window, [this] {
            m_list = m_window->List();
            Refresh();
        });
        QObject::connect(m_window, &SplitWindow::tokenChosen, m_window,
                         [this](std::int32_t position, std::int32_t length) { m_select(position, length); });
    }
    // Showing, raising and activating also bring an existing window to the front. The Refresh
    // after them does real work only because the window is now visible.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    Refresh();
}

void SplitController::SetList(const std::u16string& list)
{
    // Any text longer than 200 code units, or holding a character outside space through tilde, is
    // rejected whole and leaves m_list unchanged.
    constexpr std::size_t kLongest = 200;
    if (list.size() > kLongest ||
        std::any_of(list.begin(), list.end(), [](char16_t c) { return c < u' ' || c > 0x7E; }))
        return;
    m_list = list;
    if (m_window)
        m_window->SetList(list); // refreshes through listChanged
}

void SplitController::Refresh()
{
    // While the window is absent or hidden no split runs at all.
    if (!m_window || !m_window->isVisible())
        return;
    if (!m_lastRequest) {
        m_window->ShowNote(u"Press Search or Exact Match: the tokens of std::regex_token_iterator over the string "
                           u"show here, after each evaluation and as the submatches are typed.");
        return;
    }
    const std::u16string& list = m_list;
    // Each code unit is narrowed to a char, which is exact only for ASCII. That is why the test
    // below rejects any unit above 0x7F, since narrowing would mangle it.
    const std::optional<std::vector<int>> submatches = ParseSubmatchList(std::string(list.begin(), list.end()));
    if (!submatches || std::any_of(list.begin(), list.end(), [](char16_t c) { return c > 0x7F; })) {
        m_window->ShowNote(u"Type the submatches as numbers from -1 up, separated by commas: -1, 0, 1,2 or -1,0.");
        return;
    }
    // One token serves both paths: the libc++ path receives it directly, and the in-process Split
    // receives it through limits.cancel.
    CancelToken token;
    EngineLimits limits;
    limits.cancel = &token;
    SplitResult result;
    {
        // The timeout is held only within this block, which encloses nothing but the split.
        CancelAfter timeout(token, kSplitTimeout);
        result = m_lastLibrary == WindowOptions::Library::Libcxx ? SplitOnLibcxx(*m_lastRequest, *submatches, token)
                                                                 : Split(*m_lastRequest, *submatches, limits);
    }
    if (result.outcome != EvaluationOutcome::Completed) {
        // A cancelled token tells a timeout apart from the engine's own error message.
        m_window->ShowNote(token.IsCancelled() ? u"The split took too long and was stopped." : result.message);
        return;
    }
    const std::u16string& subject = m_lastRequest->subject;
    std::vector<SplitRow> rows;
    rows.reserve(result.tokens.size());
    // Every token gets a row. An unmatched token, with a negative position, keeps the row's
    // defaults: position -1, length 0 and empty text.
    for (const Token& t : result.tokens) {
        SplitRow& row = rows.emplace_back();
        row.submatch = t.submatch;
        if (t.position < 0)
            continue;
        row.position = BoxPosition(subject, t.position);
        // Both ends are converted so that a CR LF inside the token counts once. For example,
        // "x\r\ny" at position 0 with length 4 spans box positions 0 to 3, so the length is 3.
        row.length = BoxPosition(subject, t.position + t.length) - row.position;
        // Every CR is dropped, so each CR LF shows as a single line break in the token text.
        for (char16_t c : subject.substr(static_cast<std::size_t>(t.position), static_cast<std::size_t>(t.length)))
            if (c != u'\r')
                row.text.push_back(c);
    }
    m_window->ShowTokens(rows);
}
