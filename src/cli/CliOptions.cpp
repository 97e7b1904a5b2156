#include "CliOptions.h"

#include "eval/RegexTables.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace {

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

std::string GrammarList()
{
    std::string list;
    for (std::size_t i = 0; i < kGrammars.size(); ++i) {
        if (i > 0)
            list += i + 1 == kGrammars.size() ? " or " : ", ";
        list += kGrammars[i].name;
    }
    return list;
}

// Plain decimal seconds such as 2 or 0.25: no sign, exponent, inf or nan.
// A positive value never rounds down to no time at all.
std::optional<std::chrono::nanoseconds> ParseSeconds(std::string_view text)
{
    using Seconds = std::chrono::duration<double>;
    if (text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return std::nullopt;
    if (ec == std::errc::result_out_of_range) // beyond a double: a digit before the point makes it huge
        value = text.find_first_of("123456789") < text.find('.') ? std::numeric_limits<double>::infinity()
                                                                 : std::numeric_limits<double>::min();
    if (!(value > 0))
        return std::nullopt;
    if (Seconds(value) >= Seconds(std::chrono::nanoseconds::max()))
        return std::chrono::nanoseconds::max();
    return std::chrono::ceil<std::chrono::nanoseconds>(Seconds(value));
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : m_args(args) {}

    ParsedArguments Run()
    {
        bool optionsEnded = false;
        for (m_next = 0; m_next < m_args.size();) {
            const std::string& arg = m_args[m_next++];
            if (!optionsEnded && arg == "--")
                optionsEnded = true;
            else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
                Option(arg);
            else
                m_positionals.push_back(arg);
        }
        Check();
        if (m_result.options.help)
            m_result.error.clear();
        return std::move(m_result);
    }

private:
    void Fail(std::string message)
    {
        if (m_result.error.empty())
            m_result.error = std::move(message);
    }

    void Option(const std::string& arg)
    {
        CliOptions& o = m_result.options;
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        if (auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
        }

        const std::pair<std::string_view, bool*> flags[] = {
            {"--icase", &o.ignoreCase},
            {"--ignore-whitespace", &o.ignoreWhitespace},
            {"--exact", &o.exactMode},
            {"--crlf", &o.crlf},
            {"--json", &o.json},
            {"--help", &o.help},
            {"-h", &o.help},
            {"--version", &o.version},
        };
        for (auto [flag, target] : flags) {
            if (name != flag)
                continue;
            if (inlineValue)
                Fail("option " + std::string(flag) + " takes no value");
            *target = true;
            return;
        }

        std::optional<std::string>* target = nullptr;
        if (name == "--pattern-file")
            target = &o.pattern.file;
        else if (name == "--subject-file")
            target = &o.subject.file;
        else if (name == "--grammar")
            target = &m_grammar;
        else if (name == "--timeout")
            target = &m_timeout;
        if (!target) {
            Fail("unknown option " + Quoted(name) + "; put -- before a PATTERN or SUBJECT that starts with -");
            return;
        }
        if (!inlineValue && m_next == m_args.size()) {
            Fail("option " + std::string(name) + " needs a value");
            return;
        }
        if (target->has_value())
            Fail("option " + std::string(name) + " given more than once");
        *target = inlineValue ? *inlineValue : m_args[m_next++];
    }

    void Check()
    {
        CliOptions& o = m_result.options;
        PlacePositionals();
        if (o.pattern.file == "-" && o.subject.file == "-")
            Fail("only one of --pattern-file and --subject-file can read standard input");
        if (m_grammar) {
            if (auto index = FindGrammar(*m_grammar))
                o.grammarIndex = *index;
            else
                Fail("unknown grammar " + Quoted(*m_grammar) + "; choose " + GrammarList());
        }
        if (m_timeout) {
            o.timeout = ParseSeconds(*m_timeout);
            if (!o.timeout)
                Fail("option --timeout needs a positive number of seconds such as 2 or 0.25, not " +
                     Quoted(*m_timeout));
        }
    }

    // The arguments go to the texts that no file option supplies, so that
    // "--pattern-file F SUBJECT" reads naturally; when they do not fit, the
    // plain order PATTERN SUBJECT names the clash.
    void PlacePositionals()
    {
        CliOptions& o = m_result.options;
        std::vector<TextSource*> free;
        for (TextSource* source : {&o.pattern, &o.subject})
            if (!source->file)
                free.push_back(source);
        if (m_positionals.size() > 2)
            Fail("too many arguments: " + Quoted(m_positionals[2]) + " follows PATTERN and SUBJECT");
        else if (m_positionals.size() > free.size())
            Fail(o.pattern.file ? "PATTERN and --pattern-file both given" : "SUBJECT and --subject-file both given");
        else
            for (std::size_t i = 0; i < m_positionals.size(); ++i)
                free[i]->argument = m_positionals[i];
    }

    const std::vector<std::string>& m_args;
    std::vector<std::string> m_positionals;
    std::size_t m_next = 0;
    std::optional<std::string> m_grammar;
    std::optional<std::string> m_timeout;
    ParsedArguments m_result;
};

} // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args)
{
    return Parser(args).Run();
}

std::string HelpText()
{
    return "Usage: glyphwick-cli [options] [PATTERN [SUBJECT]]\n"
           "\n"
           "Runs a C++ standard-library regular expression (std::wregex) over a subject\n"
           "and lists every match and capture group. Positions and lengths count UTF-16\n"
           "code units, so a character outside the Basic Multilingual Plane counts two.\n"
           "All texts, arguments included, must be UTF-8; files are taken verbatim.\n"
           "A missing PATTERN or SUBJECT counts as empty. With one of the file options,\n"
           "a single argument stands for the other text.\n"
           "\n"
           "Options:\n"
           "  --pattern-file F       read the pattern from file F instead of PATTERN\n"
           "  --subject-file F       read the subject from file F instead of SUBJECT\n"
           "                         (F = - reads standard input, for one of the two only)\n"
           "  --grammar NAME         " +
           GrammarList() +
           ";\n"
           "                         case does not matter (default: ECMAScript)\n"
           "  --icase                ignore case\n"
           "  --ignore-whitespace    remove spaces, tabs, CRs and LFs from the pattern\n"
           "  --exact                Exact Match: the whole subject must match\n"
           "                         (default: Search, which lists every match)\n"
           "  --crlf                 turn each LF without a CR before it into CR LF in\n"
           "                         both texts, as the dialog's boxes give them\n"
           "  --json                 print one JSON object instead of the listing\n"
           "  --timeout SECONDS      stop the run once it has taken SECONDS (such as 2\n"
           "                         or 0.25); it then ends with the regular-expression\n"
           "                         error error_complexity (default: no limit)\n"
           "  -h, --help             print this help and exit\n"
           "  --version              print the version and exit\n"
           "  --                     end of options: what follows is PATTERN and SUBJECT\n"
           "\n"
           "Exit status:\n"
           "  0  at least one match was found\n"
           "  1  the run completed without a match\n"
           "  2  anything else: empty pattern or subject, a regular-expression error\n"
           "     (a run stopped by --timeout included), a usage error, a file that\n"
           "     cannot be read, text that is not UTF-8\n"
           "     (each also gets one line on standard error)\n";
}
