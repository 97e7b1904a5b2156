#include "CliApp.h"

#include "CliOptions.h"
#include "Compare.h"
#include "Explain.h"
#include "Listing.h"
#include "Output.h"
#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "eval/CppProgram.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"
#include "eval/TokenSplit.h"
#include "protocol/EngineReport.h"
#include "protocol/Request.h"
#include "protocol/ResultJson.h"
#include "text/Utf8.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::string_view kProgram = "glyphwick-cli: ";
static_assert(kOutOfMemoryLine.starts_with(kProgram));

std::string ByteNote(std::string_view bytes, std::size_t offset)
{
    char note[32];
    std::snprintf(note, sizeof note, " (byte 0x%02X)", static_cast<unsigned char>(bytes[offset]));
    return note;
}

// Reads all of fd; errno is kept on failure.
bool ReadAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The text of a pattern or subject source, or nothing with err filled in.
std::optional<std::u16string> Load(const TextSource& source, std::string_view role, std::string& err)
{
    if (source.argument)
        return DecodeUtf8(*source.argument).text; // checked with the other arguments
    if (!source.file)
        return std::u16string();

    const std::string& path = *source.file;
    bool fromStdin = path == "-";
    std::string where =
        fromStdin ? "standard input (" + std::string(role) + ")" : std::string(role) + " file \"" + path + "\"";
    std::string bytes;
    int fd = fromStdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ReadAll(fd, bytes);
    int error = errno;
    if (fd >= 0 && !fromStdin)
        ::close(fd);
    if (!ok) {
        err += std::string(kProgram) + "cannot read " + where + ": " + std::strerror(error) + "\n";
        return std::nullopt;
    }
    Utf8Decoded decoded = DecodeUtf8(bytes);
    if (decoded.errorOffset) {
        err += std::string(kProgram) + "invalid UTF-8 in " + where + " at byte offset " +
               std::to_string(*decoded.errorOffset) + ByteNote(bytes, *decoded.errorOffset) + "\n";
        return std::nullopt;
    }
    return std::move(decoded.text);
}

std::string EmptyTextNote(const TextSource& source, std::string_view role, std::string_view argument,
                          bool afterStripping)
{
    if (!source.argument && !source.file)
        return "no " + std::string(role) + " given: pass " + std::string(argument) + " or --" + std::string(role) +
               "-file (see --help)";
    return "the " + std::string(role) + " is empty" + (afterStripping ? " once white space is removed" : "");
}

std::string ProblemNote(const CliOptions& options, const EvaluationRequest& request, const EvaluationResult& result)
{
    switch (result.outcome) {
    case EvaluationOutcome::EmptySubject:
        return EmptyTextNote(options.subject, "subject", "SUBJECT", false);
    case EvaluationOutcome::EmptyPattern:
        return EmptyTextNote(options.pattern, "pattern", "PATTERN", !request.pattern.empty());
    case EvaluationOutcome::RegexError: {
        if (result.outOfMemory)
            return std::string(kOutOfMemoryLine.substr(kProgram.size())) + "running";
        namespace rc = std::regex_constants;
        rc::error_type code = *result.errorCode;
        bool whileMatching = code == rc::error_stack || code == rc::error_complexity;
        return std::string("regular expression error ") + (whileMatching ? "while matching" : "in the pattern") + " (" +
               RegexErrorCodeName(code) + "): " + EncodeUtf8(GetRegexErrorMessage(code));
    }
    case EvaluationOutcome::StackOverflow:
    case EvaluationOutcome::Refused: {
        // The pane's sentence, as one line that reads on after the program's name.
        std::string text = EncodeUtf8(result.matchPaneText);
        if (text.starts_with("Error: "))
            text.erase(0, 7);
        if (text.starts_with("Stack"))
            text[0] = 's';
        return text;
    }
    case EvaluationOutcome::Completed:
        break;
    }
    return {};
}

// libc++ classifies characters through the C library's locale, which a
// program sets with std::locale::global; imbuing the expression is not
// enough there. libstdc++ reads the imbued locale only. A locale that is not
// installed is left to the run, which refuses it.
void SetProgramLocale(const EvaluationRequest& request)
{
    if (kThisLibrary != "libc++")
        return;
    try {
        std::locale::global(RequestLocale(request.locale));
    } catch (const std::runtime_error&) {
    }
}

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

} // namespace

std::u16string ToCrLf(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

namespace {

constexpr std::chrono::nanoseconds kForever = std::chrono::hours(24 * 365 * 100);
// How long the engine program may take beyond the timeout it was given
// before it counts as hung: its own deadline ends it well within this.
constexpr std::chrono::nanoseconds kEngineGrace = std::chrono::seconds(2);

// What the tool is doing, for the message when memory runs out.
struct Stage {
    std::string_view doing = "reading the arguments";
};

// One evaluation in this process, with what its output needs.
struct LocalRun {
    EvaluationResult result; // with --replace alone, the replacement's outcome
    MatchResultStore* store = nullptr;
    std::optional<ReplaceResult> replacement; // with --replace
    std::optional<SplitResult> split;         // with --tokens
    double seconds = 0;
    bool stoppedByTimeout = false;
};

// The output of a finished run, and its status.
int WriteResult(OutputStream& out, std::string& err, const CliOptions& options, const EvaluationRequest& request,
                const LocalRun& run)
{
    const ReplaceResult* replacement = run.replacement ? &*run.replacement : nullptr;
    if (options.json) {
        const JsonRunDetails details{run.seconds * 1000,
                                     {},
                                     options.replace.has_value(),
                                     replacement,
                                     {},
                                     {},
                                     options.tokens.has_value(),
                                     run.split ? &*run.split : nullptr};
        WriteResultJson(out.Buffer(), request, run.result, *run.store, details, [&out](std::string&) {
            out.Spill();
            return !out.Failed();
        });
        out << "\n";
    } else if (options.tokens) {
        if (run.split && run.split->outcome == EvaluationOutcome::Completed)
            WriteTokenListing(out, *run.split, run.store->m_lastSubject);
        else
            WriteListing(out, run.result, *run.store);
    } else if (options.replace) {
        if (replacement && replacement->outcome == EvaluationOutcome::Completed)
            out << EncodeUtf8(replacement->text);
    } else {
        WriteListing(out, run.result, *run.store);
    }
    // A replacement that failed where the matches did not (a timeout) is as much a failure.
    EvaluationResult problem = run.result;
    if (problem.outcome == EvaluationOutcome::Completed && replacement &&
        replacement->outcome != EvaluationOutcome::Completed) {
        problem.outcome = replacement->outcome;
        problem.errorCode = replacement->errorCode;
        problem.outOfMemory = replacement->outOfMemory;
    }
    if (problem.outcome != EvaluationOutcome::Completed) {
        err += std::string(kProgram) + ProblemNote(options, request, problem);
        // Else the error reads as if the pattern were at fault.
        if (run.stoppedByTimeout)
            err +=
                " (the pattern is valid; the run was stopped by --timeout after " + Seconds(run.seconds) + " seconds)";
        err += "\n";
        return kExitTrouble;
    }
    if (options.replace)
        return replacement && replacement->matched ? kExitMatched : kExitNoMatch;
    if (options.tokens)
        return run.split && !run.split->tokens.empty() ? kExitMatched : kExitNoMatch;
    return run.store->MatchCount() > 0 ? kExitMatched : kExitNoMatch;
}

ReplaceRequest ReplaceRequestOf(const CliOptions& options)
{
    ReplaceRequest replace;
    replace.format = DecodeUtf8(*options.replace).text; // checked with the other arguments
    replace.sed = options.formatSed;
    replace.noCopy = options.noCopy;
    replace.firstOnly = options.firstOnly;
    return replace;
}

void WriteAll(int fd, std::string_view text)
{
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR)
            return;
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// Where the engine cannot be stopped within a search (libc++), a timeout
// ends the whole process instead, with the output of a stopped run: this
// program is a process of its own for that reason among others.
class ProcessDeadline {
public:
    ProcessDeadline(std::chrono::nanoseconds timeout, OutputStream& out, const CliOptions& options,
                    const EvaluationRequest& request)
    {
        auto start = std::chrono::steady_clock::now();
        // A century is for ever here; a longer wait overflows libc++'s clock arithmetic and ends at once.
        timeout = std::min<std::chrono::nanoseconds>(timeout, kForever);
        m_thread = std::thread([this, timeout, start, &out, &options, &request] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, timeout, [this] { return m_done; }) || m_claimed.exchange(true))
                return;
            LocalRun stopped;
            stopped.result.outcome = EvaluationOutcome::RegexError;
            stopped.result.errorCode = std::regex_constants::error_complexity;
            stopped.result.matchPaneText = RegexErrorText(std::regex_constants::error_complexity);
            stopped.result.offeredPattern = EvaluatedPattern(request.pattern, request.ignoreWhitespace);
            stopped.store = new MatchResultStore; // the process ends below
            stopped.store->m_exactMode = request.exactMode;
            stopped.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            stopped.stoppedByTimeout = true;
            std::string err;
            WriteResult(out, err, options, request, stopped);
            if (!out.Flush())
                err = std::string(kProgram) + "cannot write the output: " + std::strerror(out.Error()) + "\n";
            WriteAll(STDERR_FILENO, err);
            ::_exit(kExitTrouble);
        });
    }
    ~ProcessDeadline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // The run's end: false when the deadline came first and is ending the process.
    bool Claim() { return !m_claimed.exchange(true); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_claimed{false};
    std::thread m_thread;
};

// Runs the evaluation here; a timeout that ends the process never returns.
std::optional<LocalRun> RunLocally(const CliOptions& options, const EvaluationRequest& request, OutputStream& out,
                                   std::string& err)
{
    LocalRun run;
    // Deliberately never freed: the process ends right after, and freeing a
    // large result match by match would take longer than the exit.
    run.store = new MatchResultStore;
    CancelToken cancel;
    EngineLimits limits;
    if (options.timeout && kCancelWithinSearch)
        limits.cancel = &cancel;
    auto start = std::chrono::steady_clock::now();
    {
        std::optional<CancelAfter> deadline;
        std::optional<ProcessDeadline> processDeadline;
        try {
            if (options.timeout && kCancelWithinSearch)
                deadline.emplace(cancel, *options.timeout);
            else if (options.timeout)
                processDeadline.emplace(*options.timeout, out, options, request);
        } catch (const std::system_error& error) {
            err += std::string(kProgram) + "cannot start the --timeout timer: " + error.what() + "\n";
            return std::nullopt;
        }
        if (!options.replace || options.json) {
            run.result = Evaluate(request, *run.store, limits);
            AddRefusalDetail(request, run.result);
        }
        if (options.tokens && run.result.outcome == EvaluationOutcome::Completed) {
            run.split = Split(request, *options.tokens, limits);
            if (run.split->outcome != EvaluationOutcome::Completed) {
                run.result.outcome = run.split->outcome;
                run.result.errorCode = run.split->errorCode;
                run.result.matchPaneText = run.split->message;
                run.result.outOfMemory = run.split->outOfMemory;
            }
        }
        if (options.replace && run.result.outcome == EvaluationOutcome::Completed) {
            run.replacement = Replace(request, ReplaceRequestOf(options), limits);
            if (!options.json) {
                run.result.outcome = run.replacement->outcome;
                run.result.errorCode = run.replacement->errorCode;
                run.result.matchPaneText = run.replacement->message;
                run.result.outOfMemory = run.replacement->outOfMemory;
            }
        }
        if (processDeadline && !processDeadline->Claim())
            for (;;)
                ::pause(); // the deadline writes the output and ends the process
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.stoppedByTimeout = cancel.IsCancelled() && run.result.errorCode == std::regex_constants::error_complexity;
    return run;
}

// glyphwick-cli --engine libc++: the engine program takes the same arguments.
int RunOtherEngine(const std::vector<std::string>& args, std::string& err)
{
    std::string program = EngineProgramPath();
    if (IsExecutable(program))
        ExecProgram(program, args);
    err += std::string(kProgram) + MissingEngineNote(program) + "\n";
    return kExitTrouble;
}

std::optional<EngineRequest> ReadRequest(std::string& err)
{
    std::string bytes;
    if (!ReadAll(STDIN_FILENO, bytes)) {
        err += std::string(kProgram) + "cannot read the request from standard input: " + std::strerror(errno) + "\n";
        return std::nullopt;
    }
    std::string problem;
    std::optional<EngineRequest> request = ReadRequestJson(bytes, problem);
    if (!request)
        err += std::string(kProgram) + "invalid request on standard input: " + problem + "\n";
    return request;
}

int Run(const std::vector<std::string>& args, OutputStream& out, std::string& err, Stage& stage)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (auto offset = DecodeUtf8(args[i]).errorOffset) {
            err += std::string(kProgram) + "invalid UTF-8 in argument " + std::to_string(i + 1) + " at byte offset " +
                   std::to_string(*offset) + ByteNote(args[i], *offset) + "\n";
            return kExitTrouble;
        }
    }

    ParsedArguments parsed = ParseArguments(args);
    if (!parsed.error.empty()) {
        err += std::string(kProgram) + parsed.error + " (see --help)\n";
        return kExitTrouble;
    }
    if (parsed.options.help) {
        out << HelpText();
        return kExitMatched;
    }
    if (parsed.options.version) {
        out << GLYPHWICK_VERSION "\n";
        return kExitMatched;
    }
    if (parsed.options.engine && *parsed.options.engine != ThisEngine()) {
        if (ThisEngine() == "libstdc++")
            return RunOtherEngine(args, err);
        err += std::string(kProgram) + "this program runs " + std::string(ThisEngine()) +
               " only: run glyphwick-cli for the other library\n";
        return kExitTrouble;
    }
    if (parsed.options.compare && ThisEngine() != "libstdc++") {
        err += std::string(kProgram) + "this program runs " + std::string(ThisEngine()) +
               " only: run glyphwick-cli --compare\n";
        return kExitTrouble;
    }

    std::optional<std::u16string> pattern, subject;
    if (parsed.options.request) {
        stage.doing = "reading the request";
        std::optional<EngineRequest> request = ReadRequest(err);
        if (!request)
            return kExitTrouble;
        ParsedArguments inner = ParseArguments(request->args);
        if (inner.error.empty() && (inner.options.request || inner.options.compare || inner.options.engine ||
                                    inner.options.help || inner.options.version))
            inner.error =
                "its arguments are for one evaluation: no --request, --compare, --engine, --help or --version";
        if (!inner.error.empty()) {
            err += std::string(kProgram) + "invalid request on standard input: " + inner.error + "\n";
            return kExitTrouble;
        }
        parsed = std::move(inner);
        // Given, even when empty: the notes then say "empty", not "no pattern given".
        parsed.options.pattern.argument = parsed.options.subject.argument = "";
        pattern = std::move(request->pattern);
        subject = std::move(request->subject);
    } else {
        stage.doing = "reading the pattern";
        pattern = Load(parsed.options.pattern, "pattern", err);
        if (!pattern)
            return kExitTrouble;
        stage.doing = "reading the subject";
        subject = Load(parsed.options.subject, "subject", err);
        if (!subject)
            return kExitTrouble;
    }
    const CliOptions& options = parsed.options;

    stage.doing = "running";
    EvaluationRequest request;
    request.pattern = options.crlf ? ToCrLf(*pattern) : std::move(*pattern);
    request.subject = options.crlf ? ToCrLf(*subject) : std::move(*subject);
    request.grammarIndex = options.grammarIndex;
    request.ignoreCase = options.ignoreCase;
    request.ignoreWhitespace = options.ignoreWhitespace;
    request.exactMode = options.exactMode;
    request.rule = options.freshStart ? SearchRule::FreshStart : SearchRule::Iterator;
    request.stackLimit = options.stackLimit;
    request.syntaxOptions = options.syntaxOptions;
    request.matchFlags = options.matchFlags;
    request.locale = options.locale.value_or("");
    SetProgramLocale(request);

    if (options.explain)
        return WriteExplanation(out, options, request);

    if (options.emitCpp) {
        std::optional<ReplaceRequest> replace;
        if (options.replace)
            replace = ReplaceRequestOf(options);
        // Run once for the stack it takes, which the program's comment gives.
        MatchResultStore measured;
        const std::size_t stackBytes = Evaluate(request, measured).stackBytes;
        out << CppProgram(request, replace ? &*replace : nullptr, ThisEngine(),
                          options.tokens ? &*options.tokens : nullptr, stackBytes);
        return kExitMatched;
    }

    if (options.compare) {
        std::string program = EngineProgramPath();
        if (!IsExecutable(program)) {
            err += std::string(kProgram) + MissingEngineNote(program) + "\n";
            return kExitTrouble;
        }
        // The other library starts first and runs alongside this one.
        // Whatever this side prints, the comparison reads JSON.
        std::vector<std::string> otherArgs = EngineArguments(request);
        if (options.timeout)
            otherArgs.push_back(TimeoutArgument(*options.timeout));
        ChildProcess other;
        const auto otherStart = std::chrono::steady_clock::now();
        if (!other.Start(program, {"--request"}, RequestJson(otherArgs, request.pattern, request.subject))) {
            err += std::string(kProgram) + "cannot start " + program + ": " + std::strerror(other.Wait().spawnError) +
                   "\n";
            return kExitTrouble;
        }
        std::optional<LocalRun> run = RunLocally(options, request, out, err);
        if (!run)
            return kExitTrouble;
        // No text to compare on is a usage error, as without --compare, not a result both sides share.
        if (run->result.outcome == EvaluationOutcome::EmptySubject ||
            run->result.outcome == EvaluationOutcome::EmptyPattern) {
            other.Kill();
            other.Wait();
            return WriteResult(out, err, options, request, *run);
        }
        // This side's part of the output is written while the other side runs.
        stage.doing = "writing the output";
        Comparison comparison(out, options, request, run->result, *run->store, run->seconds);
        stage.doing = "comparing";
        // Its own --timeout ends it; one that does not end (or never reads its request) is ended here.
        std::function<bool()> hung;
        if (options.timeout)
            hung = [deadline = otherStart + std::min(*options.timeout, kForever) + kEngineGrace] {
                return std::chrono::steady_clock::now() > deadline;
            };
        ProcessRun otherRun = other.Wait(hung);
        stage.doing = "writing the output";
        return comparison.Finish(err, request, otherRun);
    }

    std::optional<LocalRun> run = RunLocally(options, request, out, err);
    if (!run)
        return kExitTrouble;
    stage.doing = "writing the output";
    return WriteResult(out, err, options, request, *run);
}

} // namespace
int RunCli(const std::vector<std::string>& args, OutputStream& out, std::string& err)
{
    Stage stage;
    int status = kExitTrouble;
    try {
        status = Run(args, out, err, stage);
    } catch (const std::bad_alloc&) {
        err += std::string(kOutOfMemoryLine) + std::string(stage.doing) + "\n";
        status = kExitTrouble;
    }
    // Output that did not arrive is a failure whatever the run found, and the
    // only one worth saying: the rest was said to a reader who did not get it.
    if (!out.Flush()) {
        err = std::string(kProgram) + "cannot write the output: " + std::strerror(out.Error()) + "\n";
        status = kExitTrouble;
    }
    return status;
}
