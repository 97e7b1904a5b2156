/*
 * Turns the program's arguments into a CliOptions value or a single error message, and builds the
 * help text. A Parser registers every flag and value option with CLI11. Run first rewrites empty
 * "--name=" arguments, reverses the list for CLI11 and parses it, then passes what CLI11 left over
 * to Check. Check goes through the results in a fixed order: unknown options, flag values, a
 * missing value, repeats, placing the positionals, then each option's own syntax and the option
 * pairs that clash. It stops at the first failure, whose text becomes the whole error.
 */
#include "CliOptions.h"

#include "eval/CallOptions.h"
#include "eval/RegexTables.h"
#include "eval/TokenSplit.h"
#include "protocol/Request.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>

namespace {

// Adds no escaping, so a quote inside s is printed as it is.
std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// Joins the names with ", " and puts " or " before the last one. For three names A, B, C: at i=1,
// 2 != 3 gives ", "; at i=2, 3 == 3 gives " or ". The result is "A, B or C". One name comes back
// alone, and no names give an empty string.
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
    // Empty text and "." pass this test but fail the end check below, since strtod reads nothing.
    // "1.2.3" also passes here, but strtod stops at the second point, so it is refused too.
    if (text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    // strtod rather than from_chars, which libc++ lacks for floating point;
    // only digits and points are left, so the C locale's point is the one.
    const std::string digits(text);
    char* end = nullptr;
    // strtod sets errno only on a range error, so it is cleared first to tell a fresh ERANGE from
    // an old one.
    errno = 0;
    double value = std::strtod(digits.c_str(), &end);
    // Refuses text of which strtod read nothing, or only a prefix.
    if (end == digits.c_str() || end != digits.c_str() + digits.size())
        return std::nullopt;
    // A value with hundreds of zeros after the point underflows to zero or a denormal. Raising it
    // to the smallest normal double keeps it positive, and the ceil below then gives 1 ns.
    if (errno == ERANGE && value < 1) // positive, yet too small for a double
        value = std::numeric_limits<double>::min();
    // Refuses zero, so "0" and "0.000" give nullopt rather than a zero timeout.
    if (!(value > 0))
        return std::nullopt;
    // The comparison is done in double seconds before converting, so the nanosecond count cannot
    // overflow. Anything at or past nanoseconds::max, about 292 years, is clamped to it.
    if (Seconds(value) >= Seconds(std::chrono::nanoseconds::max()))
        return std::chrono::nanoseconds::max();
    // Rounds up, so 1e-10 seconds becomes 1 ns instead of 0, while 0.25 becomes exactly 250000000
    // ns.
    return std::chrono::ceil<std::chrono::nanoseconds>(Seconds(value));
}

// CLI11 splits the arguments into options, values and the rest; the checks
// that give this tool's own messages follow in Check. Arguments it does not
// take are kept in its protected list of extras with their kind, which tells
// an unknown option from a PATTERN or SUBJECT.
class Parser : private CLI::App {
public:
    Parser()
    {
        // With no arguments this removes CLI11's own help flag, so -h and --help are ordinary
        // flags below, read in Run and never acted on by CLI11.
        set_help_flag();
        // Arguments CLI11 does not recognise go into its extras instead of raising an error; Check
        // then sorts them.
        allow_extras(true);
        // Each Option pointer is stored in its member for Check to read. Check refuses a flag
        // whose results include anything other than "true".
        for (auto [names, target] : {std::pair{"--icase", &m_icase},
                                     {"--ignore-whitespace", &m_ignoreWhitespace},
                                     {"--exact", &m_exact},
                                     {"--crlf", &m_crlf},
                                     {"--json", &m_json},
                                     {"--compare", &m_compare},
                                     {"--format-sed", &m_formatSed},
                                     {"--no-copy", &m_noCopy},
                                     {"--first-only", &m_firstOnly},
                                     {"--emit-cpp", &m_emitCpp},
                                     {"--request", &m_request},
                                     {"--explain", &m_explain},
                                     {"-h,--help", &m_help},
                                     {"--version", &m_version}})
            *target = add_flag(names);
        // TakeAll keeps every occurrence, so Check can report a repeated option instead of one
        // value silently winning.
        for (auto [name, target] : {std::pair{"--pattern-file", &m_patternFile},
                                    {"--subject-file", &m_subjectFile},
                                    {"--grammar", &m_grammar},
                                    {"--timeout", &m_timeout},
                                    {"--engine", &m_engine},
                                    {"--rule", &m_rule},
                                    {"--replace", &m_replace},
                                    {"--stack", &m_stack},
                                    {"--syntax", &m_syntax},
                                    {"--match-flags", &m_matchFlags},
                                    {"--locale", &m_locale},
                                    {"--tokens", &m_tokens}})
            *target = add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    // Returns with help set and no further checking when -h or --help appears. Otherwise the error
    // holds CLI11's message, Check's message, or nothing when the options are valid.
    ParsedArguments Run(const std::vector<std::string>& args)
    {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed;
        // The extra slot covers one split "--name=" argument; further splits just grow the vector.
        reversed.reserve(args.size() + 1);
        bool optionsEnded = false;
        for (const std::string& arg : args) {
            // Once "--" has been seen, later arguments are never split, so a PATTERN such as
            // "--x=" reaches the positionals unchanged.
            optionsEnded = optionsEnded || arg == "--";
            // CLI11 reads an empty "--name=" as no value and takes the next argument; split it so that the value is
            // the empty text it was.
            if (!optionsEnded && arg.starts_with("--") && arg.ends_with("=")) {
                // Only an option that takes a value is split. For example, "--replace=" becomes
                // "--replace" followed by "", so the replacement is the empty text. A flag or an
                // unknown name with "=" is pushed whole and handled in Check.
                if (const CLI::Option* option = get_option_no_throw(arg.substr(0, arg.size() - 1));
                    option && option->get_items_expected_max() > 0) {
                    reversed.push_back(arg.substr(0, arg.size() - 1));
                    reversed.emplace_back();
                    continue;
                }
            }
            reversed.push_back(arg);
        }
        std::reverse(reversed.begin(), reversed.end());

        // An empty optional means no value was missing. An engaged empty string can only come from
        // an empty argument list.
        std::optional<std::string> missingValue;
        std::string parseError;
        try {
            // ArgumentMismatch is a kind of ParseError, so it has to be caught first or the
            // general handler would take it.
            parse(reversed);
        } catch (const CLI::ArgumentMismatch&) {
            // A value is taken whatever it looks like, so only the last argument can lack one.
            missingValue = args.empty() ? std::string() : args.back();
        } catch (const CLI::ParseError& error) {
            parseError = error.what();
        }
        ParsedArguments result;
        // Help is checked before any error, so "-h --bogus" prints help rather than an
        // unknown-option message.
        result.options.help = m_help->count() > 0;
        if (result.options.help)
            return result;
        // A CLI11 parse error is used word for word and Check is skipped. Otherwise Check fills
        // result.options.
        result.error = parseError.empty() ? Check(result.options, missingValue) : parseError;
        return result;
    }

private:
    // Fills o as it goes and returns the first message it meets. On error, o may be partly filled.
    std::string Check(CliOptions& o, const std::optional<std::string>& missingValue)
    {
        for (const auto& [kind, extra] : missing_) {
            // An unknown option is named without any "=value", so "--colour=red" is reported as
            // "--colour". Plain arguments are collected in order as positionals, and extras of
            // other kinds are passed over.
            if (kind == CLI::detail::Classifier::LONG || kind == CLI::detail::Classifier::SHORT)
                return "unknown option " + Quoted(extra.substr(0, extra.find('='))) +
                       "; put -- before a PATTERN or SUBJECT that starts with -";
            if (kind == CLI::detail::Classifier::NONE)
                m_positionals.push_back(extra);
        }
        // For example, "--json=yes" leaves "yes" among the results and is refused. A flag given
        // with no value yields only "true" results, and count() > 0 then sets its bool.
        for (auto [flag, target] : {std::pair{m_icase, &o.ignoreCase},
                                    {m_ignoreWhitespace, &o.ignoreWhitespace},
                                    {m_exact, &o.exactMode},
                                    {m_crlf, &o.crlf},
                                    {m_json, &o.json},
                                    {m_compare, &o.compare},
                                    {m_formatSed, &o.formatSed},
                                    {m_noCopy, &o.noCopy},
                                    {m_firstOnly, &o.firstOnly},
                                    {m_emitCpp, &o.emitCpp},
                                    {m_request, &o.request},
                                    {m_explain, &o.explain},
                                    {m_version, &o.version}}) {
            for (const std::string& value : flag->results())
                if (value != "true")
                    return "option " + flag->get_name() + " takes no value";
            *target = flag->count() > 0;
        }
        // Reported only after the flags are checked, so a flag given a value is named before a
        // missing value.
        if (missingValue)
            return "option " + *missingValue + " needs a value";

        // Each file option may appear once. A value is stored even when empty, so
        // "--pattern-file=" still counts as given when the positionals are placed.
        for (auto [option, target] : {std::pair{m_patternFile, &o.pattern.file}, {m_subjectFile, &o.subject.file}}) {
            if (option->results().size() > 1)
                return "option " + option->get_name() + " given more than once";
            if (!option->results().empty())
                *target = option->results().front();
        }
        // These options are only checked for repeats here; their values are read further down.
        for (const CLI::Option* option :
             {m_grammar, m_timeout, m_engine, m_rule, m_replace, m_stack, m_syntax, m_matchFlags, m_locale, m_tokens})
            if (option->results().size() > 1)
                return "option " + option->get_name() + " given more than once";

        // Placing the positionals comes before the checks below that look at o.pattern.argument
        // and o.subject.argument.
        if (std::string error = PlacePositionals(o); !error.empty())
            return error;
        // Only one text can be read from standard input.
        if (o.pattern.file == "-" && o.subject.file == "-")
            return "only one of --pattern-file and --subject-file can read standard input";
        if (!m_grammar->results().empty()) {
            const std::string& name = m_grammar->results().front();
            if (auto index = FindGrammar(name))
                o.grammarIndex = *index;
            else
                return "unknown grammar " + Quoted(name) + "; choose " + GrammarList();
        }
        if (!m_timeout->results().empty()) {
            const std::string& seconds = m_timeout->results().front();
            // ParseSeconds refuses "0", "-1", "1e3", "inf" and anything else that is not a
            // positive plain decimal.
            o.timeout = ParseSeconds(seconds);
            if (!o.timeout)
                return "option --timeout needs a positive number of seconds such as 2 or 0.25, not " + Quoted(seconds);
        }
        if (!m_engine->results().empty()) {
            o.engine = m_engine->results().front();
            // An unknown name is reported before the clash with --compare.
            if (std::find(std::begin(kEngineNames), std::end(kEngineNames), *o.engine) == std::end(kEngineNames))
                return "unknown engine " + Quoted(*o.engine) + "; choose libstdc++ or libc++";
            if (o.compare)
                return "--compare runs both libraries: leave out --engine";
        }
        if (!m_rule->results().empty()) {
            const std::string& name = m_rule->results().front();
            // Only the two names in kRuleNames are accepted, and freshStart is set only for the
            // second.
            if (name != kRuleNames[0] && name != kRuleNames[1])
                return "unknown rule " + Quoted(name) + "; choose iterator or fresh-start";
            o.freshStart = name == kRuleNames[1];
        }
        // An empty FORMAT still engages o.replace, so "--replace=" together with --no-copy passes
        // the check below.
        if (!m_replace->results().empty())
            o.replace = m_replace->results().front();
        // The call options are checked before the option clashes that follow.
        if (std::string error = CheckCall(o); !error.empty())
            return error;
        for (auto [set, name] :
             {std::pair{o.formatSed, "--format-sed"}, {o.noCopy, "--no-copy"}, {o.firstOnly, "--first-only"}})
            if (set && !o.replace)
                return std::string("option ") + name + " shapes a replacement: it needs --replace FORMAT";
        if (o.emitCpp && o.compare)
            return "--emit-cpp writes the program for one library: leave out --compare";
        if (o.replace && o.compare)
            return "--compare compares the matches: leave out --replace";
        // --explain refuses every input and mode besides the pattern.
        if (o.explain && (o.subject.argument || o.subject.file || o.compare || o.replace || o.emitCpp || o.request))
            return "--explain reads the pattern alone: leave out SUBJECT, --subject-file, --compare, --replace, "
                   "--emit-cpp and --request";
        // This checks the raw positionals, since any PATTERN or SUBJECT argument clashes with
        // --request.
        if (o.request && (o.pattern.file || o.subject.file || !m_positionals.empty()))
            return "--request takes both texts from the request: leave out PATTERN, SUBJECT and the file options";
        return {};
    }

    // The options for the rest of the call: stack, flags, locale, split.
    std::string CheckCall(CliOptions& o)
    {
        // ParseStackSize decides what counts as a size; a refused text is quoted back.
        if (!m_stack->results().empty()) {
            const std::string& text = m_stack->results().front();
            std::optional<std::size_t> size = ParseStackSize(text);
            if (!size)
                return "option --stack needs a size such as 8M, 512K or 1G, or unlimited, not " + Quoted(text);
            o.stackLimit = *size;
        }
        // Syntax options and match flags share one loop: each tuple pairs the option with its
        // table of names and the field it fills. When it fails, ParseFlagList reports the name it
        // could not find through unknown.
        for (auto [option, names, target] :
             {std::tuple{m_syntax, std::span<const std::string_view>(kSyntaxOptionNames), &o.syntaxOptions},
              std::tuple{m_matchFlags, std::span<const std::string_view>(kMatchFlagNames), &o.matchFlags}}) {
            if (option->results().empty())
                continue;
            std::string unknown;
            std::optional<std::uint32_t> set = ParseFlagList(option->results().front(), names, unknown);
            if (!set) {
                std::string known;
                // Joins every known name with ", " for the message, so the user sees the full
                // choice.
                for (std::string_view name : names)
                    known += (known.empty() ? "" : ", ") + std::string(name);
                return "unknown flag " + Quoted(unknown) + " for " + option->get_name() + "; choose from " + known;
            }
            *target = *set;
        }
        if (!m_locale->results().empty()) {
            o.locale = m_locale->results().front();
            // An empty name comes from "--locale=" because Run splits empty values, and it is
            // refused here.
            if (o.locale->empty())
                return "option --locale needs a locale name such as C or C.UTF-8 (see locale -a)";
        }
        if (!m_tokens->results().empty()) {
            const std::string& list = m_tokens->results().front();
            o.tokens = ParseSubmatchList(list);
            if (!o.tokens)
                return "option --tokens needs a list of submatch numbers such as -1 or 1,2 or -1,0, not " +
                       Quoted(list);
            // --tokens is refused with --exact, --replace or --compare.
            if (o.exactMode || o.replace || o.compare)
                return "--tokens lists what std::regex_token_iterator gives: leave out --exact, --replace and "
                       "--compare";
        }
        return {};
    }

    // The arguments go to the texts that no file option supplies, so that
    // "--pattern-file F SUBJECT" reads naturally; when they do not fit, the
    // plain order PATTERN SUBJECT names the clash.
    std::string PlacePositionals(CliOptions& o)
    {
        // Holds the texts that no file option supplies, pattern before subject, so positionals
        // fill them in that order.
        std::vector<TextSource*> free;
        for (TextSource* source : {&o.pattern, &o.subject})
            if (!source->file)
                free.push_back(source);
        // A third positional is always an error, whatever file options are given, and it is named
        // in the message.
        if (m_positionals.size() > 2)
            return "too many arguments: " + Quoted(m_positionals[2]) + " follows PATTERN and SUBJECT";
        // For example, "--pattern-file F A B" leaves only the subject free, and 2 > 1 gives the
        // pattern message. With both file options and one positional, the pattern message is
        // chosen.
        if (m_positionals.size() > free.size())
            return o.pattern.file ? "PATTERN and --pattern-file both given" : "SUBJECT and --subject-file both given";
        // For example, "--subject-file S P" makes P the pattern, while "--pattern-file F S" makes
        // S the subject.
        for (std::size_t i = 0; i < m_positionals.size(); ++i)
            free[i]->argument = m_positionals[i];
        return {};
    }

    // Set in the constructor to options that the CLI::App base owns, and valid while this Parser
    // lives.
    CLI::Option *m_icase, *m_ignoreWhitespace, *m_exact, *m_crlf, *m_json, *m_compare, *m_request, *m_help, *m_version;
    CLI::Option *m_formatSed, *m_noCopy, *m_firstOnly, *m_emitCpp;
    CLI::Option* m_explain;
    CLI::Option *m_patternFile, *m_subjectFile, *m_grammar, *m_timeout, *m_engine, *m_rule, *m_replace;
    CLI::Option *m_stack, *m_syntax, *m_matchFlags, *m_locale, *m_tokens;
    // Filled by Check from the extras of kind NONE, in the order they were given.
    std::vector<std::string> m_positionals;
};

} // namespace

// Builds a fresh Parser for each call, so the positionals and CLI11's results start empty.
ParsedArguments ParseArguments(const std::vector<std::string>& args)
{
    return Parser().Run(args);
}

// Built on each call, so the --grammar line lists the same names, in the same order, as kGrammars.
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
           "  --rule RULE            how a search goes on after a match: iterator (default)\n"
           "                         gives what std::regex_iterator gives; fresh-start\n"
           "                         starts each search afresh at the previous match's end\n"
           "  --replace FORMAT       print the subject with std::regex_replace applied\n"
           "                         (with --json: add it as \"replacement\"); FORMAT uses\n"
           "                         $&, $1, $`, $', $$; exit status 0 when it replaced\n"
           "  --format-sed           FORMAT uses sed's & and \\1 instead (format_sed)\n"
           "  --no-copy              keep only the replacements (format_no_copy)\n"
           "  --first-only           replace the first match only (format_first_only)\n"
           "  --emit-cpp             print a C++17 program that runs the same regular\n"
           "                         expression over the same subject and prints what\n"
           "                         this tool would list, instead of running it; it\n"
           "                         names the build of the library the result is from\n"
           "  --explain              print how the library reads PATTERN instead of\n"
           "                         running it: one part a line, indented, with its\n"
           "                         span and meaning, or where and why it is refused\n"
           "                         (with --json: one object with \"valid\",\n"
           "                         \"markCount\", \"errorPosition\" and \"tree\");\n"
           "                         exit status 0 when valid, 1 when refused\n"
           "  --stack SIZE           the stack of the program the run models, such as 8M\n"
           "                         (default: Linux's main thread), 1M, 512K, or\n"
           "                         unlimited; a run that needs more is that program's\n"
           "                         crash: outcome stack-overflow, exit status 2. The\n"
           "                         figure is for a build with -O2 (JSON: stackBytes)\n"
           "  --syntax LIST          syntax options, comma-separated: nosubs, optimize,\n"
           "                         collate, multiline\n"
           "  --match-flags LIST     match flags, comma-separated, with or without match_:\n"
           "                         not_bol, not_eol, not_bow, not_eow, any, not_null,\n"
           "                         continuous, prev_avail. A flag the library lacks is\n"
           "                         refused, never dropped\n"
           "  --locale NAME          the locale the program sets with std::locale::global\n"
           "                         before it builds the expression: C (a program that\n"
           "                         sets none) or any of locale -a (default: the user's)\n"
           "  --tokens LIST          list std::regex_token_iterator's tokens for these\n"
           "                         submatches: -1 (the pieces between matches), 0,\n"
           "                         1,2, -1,0; exit status 0 when there is a token\n"
           "  --crlf                 turn each LF without a CR before it into CR LF in\n"
           "                         both texts, as the dialog's boxes give them\n"
           "  --json                 print one JSON object instead of the listing\n"
           "  --timeout SECONDS      stop the run once it has taken SECONDS (such as 2\n"
           "                         or 0.25); it then ends with the regular-expression\n"
           "                         error error_complexity (default: no limit)\n"
           "  --engine LIBRARY       run on libstdc++ (default) or libc++, the standard\n"
           "                         library of clang on macOS, Android and elsewhere;\n"
           "                         libc++ runs in glyphwick-engine-libc++, a program\n"
           "                         installed beside this one (or in the install\n"
           "                         folder; never taken from the current folder or PATH)\n"
           "  --compare              run on both libraries at once and show both results\n"
           "                         side by side with their differences; exit status\n"
           "                         0 when identical, 1 when they differ, 2 on trouble;\n"
           "                         with --timeout, a libc++ side still running 2\n"
           "                         seconds after it is stopped, and that is trouble\n"
           "  --request              read the arguments and both texts as one JSON object\n"
           "                         from standard input: {\"arguments\":[...],\n"
           "                         \"pattern\":\"...\",\"subject\":\"...\"} (for programs)\n"
           "  -h, --help             print this help and exit\n"
           "  --version              print the version and exit\n"
           "  --                     end of options: what follows is PATTERN and SUBJECT\n"
           "\n"
           "Exit status:\n"
           "  0  at least one match was found\n"
           "  1  the run completed without a match\n"
           "  2  anything else: empty pattern or subject, a regular-expression error\n"
           "     (a run stopped by --timeout included), a stack overflow, a flag or\n"
           "     locale refused, a usage error, a file that\n"
           "     cannot be read, text that is not UTF-8\n"
           "     (each also gets one line on standard error)\n";
}
