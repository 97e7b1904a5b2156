// Compares glyphwick-cli with direct programs over the corpus of public test
// cases: for each case, library and locale, the exact match and the
// iterator's matches (or the error) must be the same. Prints the counts and
// every disagreement; exits with 1 when there is one.
//
//   glyphwick-agreement [--corpus FILE] [--cli PATH] [--every N]
//                       [--library libstdc++|libc++] [--locale C|C.UTF-8]
#include "DirectBatch.h"
#include "Shell.h"

#include "protocol/JsonReader.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One corpus row. Only pattern and subject go through Decode. A syntax or match column of "-"
// means none (see ToolArguments), and source is only printed in a disagreement report.
struct Case {
    std::string grammar, syntax, match, pattern, subject, source; // the corpus's columns, decoded
};

struct Library {
    std::string name;     // as --engine takes it
    std::string compiler; // builds the direct program
};

// The corpus's field escapes: a field that starts with ~ reads ^X as the
// control character X and ^^ as ^.
std::string Decode(const std::string& field)
{
    // For example "~a^Jb" becomes 'a', newline ('J' is 0x4A, and 0x4A ^ 0x40 is 0x0A), 'b'. A
    // field without the leading ~ is returned as it is, ^ and all, and a final lone ^ is kept.
    if (!field.starts_with('~'))
        return field;
    std::string out;
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] == '^' && i + 1 < field.size()) {
            const char next = field[++i];
            out += next == '^' ? '^' : static_cast<char>(next ^ 0x40);
        } else {
            out += field[i];
        }
    }
    return out;
}

// Tab-separated rows. Blank and # lines are skipped and not counted, and short rows are padded
// with empty columns. An unreadable file gives no cases, which main reports.
std::vector<Case> ReadCorpus(const std::string& path, std::size_t every)
{
    std::vector<Case> cases;
    std::ifstream in(path, std::ios::binary);
    std::size_t row = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.starts_with('#'))
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string item; std::getline(fields, item, '\t');)
            f.push_back(item);
        while (f.size() < 6)
            f.emplace_back();
        // With every 3 the kept rows are 0, 3, 6 and so on. every must be at least 1, which
        // ParseOptions ensures.
        if (row++ % every == 0)
            cases.push_back({f[0], f[1], f[2], Decode(f[3]), Decode(f[4]), f[5]});
    }
    return cases;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each case's "EXACT\tSEARCH" from the direct program; "crash" or "timeout"
// for one that ended it, after which it goes on from the next case.
std::vector<std::string> RunDirect(const fs::path& binary, const fs::path& casesFile, std::size_t count,
                                   const std::string& locale)
{
    std::vector<std::string> answers;
    while (answers.size() < count) {
        const ShellOutput run = Shell("sh -c 'ulimit -s 8192 && exec " + binary.string() + " " + locale + " " +
                                      casesFile.string() + " " + std::to_string(answers.size()) + "' 2>/dev/null");
        for (const std::string& line : Lines(run.out))
            answers.push_back(line);
        if (answers.size() < count && run.status != 0) {
            // The shell reports a death by signal as 128 plus the signal number, so SIGALRM is
            // read as the direct program's timeout and any other failure as a crash.
            const std::string what = run.status == 128 + SIGALRM ? "timeout" : "crash";
            answers.push_back(what + "\t" + what);
        } else if (answers.size() < count) {
            std::cerr << binary.string() << " stopped early without a crash\n";
            break;
        }
    }
    // Pads a short list with "missing" (and trims a long one), so main can index direct[i] for
    // every case.
    answers.resize(count, "missing\tmissing");
    return answers;
}

std::string Utf8(const std::u16string& text)
{
    // ASCII code units are copied and every other unit becomes '?'. That is enough for the outcome
    // names and error codes compared here.
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "?";
    return out;
}

int Int(const JsonValue* v)
{
    // -1 stands for an absent field.
    return v ? static_cast<int>(v->number) : -1;
}

std::string Span(const JsonValue& s)
{
    // An unmatched group gives "-"; otherwise "position+length", such as 3+2.
    const JsonValue* matched = s.Find(u"matched");
    if (matched && !matched->boolean)
        return "-";
    return std::to_string(Int(s.Find(u"position"))) + "+" + std::to_string(Int(s.Find(u"length")));
}

// The tool's JSON in the direct program's words.
std::string ToolAnswer(const std::string& json)
{
    const JsonParse parse = ParseJson(json);
    if (!parse.value)
        return "tool: " + json.substr(0, 200);
    const JsonValue& result = *parse.value;
    const JsonValue* outcome = result.Find(u"outcome");
    const std::string what = outcome ? Utf8(outcome->string) : "?";
    if (what == "stack-overflow")
        return "crash";
    if (what == "regex-error") {
        const JsonValue* code = result.Find(u"errorCode");
        return "error:" + (code ? Utf8(code->string) : std::string("?"));
    }
    if (what != "completed")
        return "tool:" + what;
    std::string answer;
    if (const JsonValue* matches = result.Find(u"matches"))
        for (const JsonValue& m : matches->items) {
            answer += (answer.empty() ? "" : " ") + Span(m);
            if (const JsonValue* groups = m.Find(u"groups"))
                for (const JsonValue& g : groups->items)
                    answer += "(" + Span(g) + ")";
        }
    return answer.empty() ? "none" : answer;
}

// icase is a syntax name in the corpus but a flag of its own for the tool. So syntax
// "icase,nosubs" becomes " --icase --syntax nosubs", and "-" adds nothing.
std::string ToolArguments(const Case& c)
{
    std::string args = " --json --timeout 10 --grammar " + c.grammar;
    std::string syntax;
    std::stringstream list(c.syntax == "-" ? "" : c.syntax);
    for (std::string name; std::getline(list, name, ',');) {
        if (name == "icase")
            args += " --icase";
        else
            syntax += (syntax.empty() ? "" : ",") + name;
    }
    if (!syntax.empty())
        args += " --syntax " + syntax;
    if (c.match != "-")
        args += " --match-flags " + c.match;
    return args;
}

// Control characters are written as ^X, so a newline shows as ^J and a DISPLAYS on one report
// line.
std::string Shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            out += "^" + std::string(1, static_cast<char>(c ^ 0x40));
        else
            out += c;
    }
    return out;
}

struct Options {
    std::string corpus = GLYPHWICK_AGREEMENT_CORPUS;
    std::string cli = GLYPHWICK_CLI_PATH;
    std::size_t every = 1;
    std::vector<Library> libraries = {{"libstdc++", "g++ -std=c++17 -O2"},
                                      {"libc++", "clang++ -std=c++17 -O2 -stdlib=libc++"}};
    std::vector<std::string> locales = {"C", "C.UTF-8"};
};

// Arguments come in name/value pairs. An unknown name fails, and --every with a non-number or
// anything below 1 becomes 1. --library keeps only the built-in libraries named, in their own
// order; --locale replaces the locale list.
bool ParseOptions(int argc, char** argv, Options& o)
{
    std::vector<std::string> libraries, locales;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--corpus")
            o.corpus = value;
        else if (name == "--cli")
            o.cli = value;
        else if (name == "--every")
            o.every = std::max(1, std::atoi(value.c_str()));
        else if (name == "--library")
            libraries.push_back(value);
        else if (name == "--locale")
            locales.push_back(value);
        else
            return false;
    }
    // An even argc means one argument had no value and the loop stopped before it.
    if (argc % 2 == 0)
        return false;
    if (!libraries.empty())
        std::erase_if(o.libraries,
                      [&](const Library& l) { return std::count(libraries.begin(), libraries.end(), l.name) == 0; });
    if (!locales.empty())
        o.locales = locales;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: glyphwick-agreement [--corpus FILE] [--cli PATH] [--every N] [--library NAME] "
                     "[--locale NAME]\n";
        return 2;
    }
    const std::vector<Case> cases = ReadCorpus(options.corpus, options.every);
    if (cases.empty()) {
        std::cerr << "no cases in " << options.corpus << "\n";
        return 2;
    }
    std::string dirName = (fs::temp_directory_path() / "glyphwick-agreement-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it writes into the string's own buffer.
    if (!::mkdtemp(dirName.data()))
        return 2;
    const fs::path dir = dirName;
    std::ofstream(dir / "direct.cpp") << DirectBatchProgram();
    {
        // Each of the five fields is written as its decimal length, a newline, then its raw bytes,
        // so fields may hold newlines and tabs.
        std::ofstream batch(dir / "cases", std::ios::binary);
        for (const Case& c : cases)
            for (const std::string* f : {&c.grammar, &c.syntax, &c.match, &c.pattern, &c.subject})
                batch << f->size() << '\n' << *f;
    }
    std::cout << cases.size() << " cases from " << options.corpus << ", each as an exact match and a search\n";
    int disagreements = 0;
    std::vector<std::string> summary;
    for (const Library& library : options.libraries) {
        const fs::path binary = dir / ("direct-" + library.name);
        // A library whose direct program does not build is reported and skipped. It adds no
        // disagreement, and the other libraries still run.
        if (Shell(library.compiler + " " + (dir / "direct.cpp").string() + " -o " + binary.string() + " 2>&1").status !=
            0) {
            std::cerr << "the direct program does not build for " << library.name << ": left out\n";
            continue;
        }
        for (const std::string& locale : options.locales) {
            const std::vector<std::string> direct =
                RunDirect(binary, dir / "cases", cases.size(), locale == "C" ? "-" : locale);
            std::size_t agreeing = 0, refused = 0;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                // Pattern and subject reach the tool through files rewritten for each case, so
                // their bytes need no shell quoting.
                std::ofstream(dir / "pattern", std::ios::binary) << c.pattern;
                std::ofstream(dir / "subject", std::ios::binary) << c.subject;
                const std::string common = options.cli + " --engine " + library.name + " --locale " + locale +
                                           ToolArguments(c) + " --pattern-file " + (dir / "pattern").string() +
                                           " --subject-file " + (dir / "subject").string() + " 2>/dev/null";
                // Two tool runs, exact and search, joined by a tab to have the same shape as the
                // direct program's line for the case.
                const std::string tool =
                    ToolAnswer(Shell(common + " --exact").out) + "\t" + ToolAnswer(Shell(common).out);
                // The tool refuses an empty pattern or subject as it is told to, before any call.
                if (tool.starts_with("tool:empty-")) {
                    ++refused;
                    continue;
                }
                if (tool == direct[i]) {
                    ++agreeing;
                    continue;
                }
                ++disagreements;
                std::cout << "DIFFERS " << library.name << " " << locale << " " << c.grammar << " syntax=" << c.syntax
                          << " match=" << c.match << " /" << Shown(c.pattern) << "/ on \"" << Shown(c.subject) << "\" ("
                          << c.source << ")\n  program: " << direct[i] << "\n  tool:    " << tool << "\n";
            }
            // Refused cases leave the count: 100 cases with 2 refused and 97 agreeing print "97 of
            // 98 agree".
            summary.push_back(library.name + " " + locale + ": " + std::to_string(agreeing) + " of " +
                              std::to_string(cases.size() - refused) + " agree (" + std::to_string(refused) +
                              " with an empty pattern or subject left out)");
        }
    }
    // The temporary directory is removed before the summary is printed, whatever the results.
    fs::remove_all(dir);
    for (const std::string& line : summary)
        std::cout << line << "\n";
    // A single disagreement in any library and locale makes the exit status 1.
    return disagreements == 0 ? 0 : 1;
}
