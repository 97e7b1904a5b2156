#include "CliApp.h"

#include "CliOptions.h"
#include "Json.h"
#include "Listing.h"
#include "Output.h"
#include "Utf8.h"
#include "eval/Cancellation.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace {

constexpr std::string_view kProgram = "glyphwick-cli: ";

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
        namespace rc = std::regex_constants;
        rc::error_type code = *result.errorCode;
        bool whileMatching = code == rc::error_stack || code == rc::error_complexity;
        return std::string("regular expression error ") + (whileMatching ? "while matching" : "in the pattern") + " (" +
               RegexErrorCodeName(code) + "): " + EncodeUtf8(GetRegexErrorMessage(code));
    }
    case EvaluationOutcome::Completed:
        break;
    }
    return {};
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

// What the tool is doing, for the message when memory runs out.
struct Stage {
    std::string_view doing = "reading the arguments";
};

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
    const CliOptions& options = parsed.options;
    if (options.help) {
        out << HelpText();
        return kExitMatched;
    }
    if (options.version) {
        out << GLYPHWICK_VERSION "\n";
        return kExitMatched;
    }

    stage.doing = "reading the pattern";
    std::optional<std::u16string> pattern = Load(options.pattern, "pattern", err);
    if (!pattern)
        return kExitTrouble;
    stage.doing = "reading the subject";
    std::optional<std::u16string> subject = Load(options.subject, "subject", err);
    if (!subject)
        return kExitTrouble;

    stage.doing = "running";

    EvaluationRequest request;
    request.pattern = options.crlf ? ToCrLf(*pattern) : std::move(*pattern);
    request.subject = options.crlf ? ToCrLf(*subject) : std::move(*subject);
    request.grammarIndex = options.grammarIndex;
    request.ignoreCase = options.ignoreCase;
    request.ignoreWhitespace = options.ignoreWhitespace;
    request.exactMode = options.exactMode;

    // Deliberately never freed: the process ends right after, and freeing a
    // large result match by match would take longer than the exit.
    MatchResultStore& store = *new MatchResultStore;
    CancelToken cancel;
    EngineLimits limits;
    if (options.timeout)
        limits.cancel = &cancel;
    auto start = std::chrono::steady_clock::now();
    EvaluationResult result;
    {
        std::optional<CancelAfter> deadline;
        try {
            if (options.timeout)
                deadline.emplace(cancel, *options.timeout);
        } catch (const std::system_error& error) {
            err += std::string(kProgram) + "cannot start the --timeout timer: " + error.what() + "\n";
            return kExitTrouble;
        }
        result = Evaluate(request, store, limits);
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    stage.doing = "writing the output";
    if (options.json)
        WriteJson(out, options, result, store, elapsed.count() * 1000);
    else
        WriteListing(out, result, store);
    if (result.outcome != EvaluationOutcome::Completed) {
        err += std::string(kProgram) + ProblemNote(options, request, result);
        // Else the error reads as if the pattern were at fault.
        if (cancel.IsCancelled() && result.errorCode == std::regex_constants::error_complexity)
            err += " (the pattern is valid; the run was stopped by --timeout after " + Seconds(elapsed.count()) +
                   " seconds)";
        err += "\n";
        return kExitTrouble;
    }
    return store.MatchCount() > 0 ? kExitMatched : kExitNoMatch;
}

} // namespace

int RunCli(const std::vector<std::string>& args, OutputStream& out, std::string& err)
{
    Stage stage;
    int status = kExitTrouble;
    try {
        status = Run(args, out, err, stage);
    } catch (const std::bad_alloc&) {
        err += std::string(kProgram) + "out of memory while " + std::string(stage.doing) + "\n";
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
