/*
 * Turns an evaluation request into the engine program's command-line arguments, and packs those
 * arguments with the pattern and subject into one JSON request object, or reads such an object
 * back. Arguments builds the common part (grammar, case and whitespace switches, optional exact
 * mode, rule), and AddCallArguments appends the call options that differ from their defaults.
 * EngineArguments adds --json to that; ReplaceArguments leaves the mode out and adds the format
 * and its switches. RequestJson writes the JSON form and ReadRequestJson reads it.
 */
#include "Request.h"

#include "Json.h"
#include "JsonReader.h"
#include "eval/CallOptions.h"
#include "eval/Evaluation.h"
#include "eval/RegexTables.h"
#include "eval/Replacement.h"
#include "text/Utf8.h"

namespace {

// The rest of the call, each only when it is not the default.
void AddCallArguments(const EvaluationRequest& request, std::vector<std::string>& args)
{
    // A limit of 0 is written as "unlimited" and any other non-default limit as its count, e.g.
    // 65536 gives "--stack", "65536"; the default writes nothing.
    if (request.stackLimit != kDefaultStackLimit)
        args.insert(args.end(),
                    {"--stack", request.stackLimit == 0 ? "unlimited" : std::to_string(request.stackLimit)});
    // Each mask is turned into names by FlagListText with its own name table; a zero mask adds no
    // argument.
    if (request.syntaxOptions != 0)
        args.insert(args.end(), {"--syntax", FlagListText(request.syntaxOptions, kSyntaxOptionNames)});
    if (request.matchFlags != 0)
        args.insert(args.end(), {"--match-flags", FlagListText(request.matchFlags, kMatchFlagNames)});
    if (!request.locale.empty())
        args.insert(args.end(), {"--locale", request.locale});
}

// The exact switch is set from withMode && exactMode, so with withMode false --exact is never
// written, whatever the request says.
std::vector<std::string> Arguments(const EvaluationRequest& request, bool withMode)
{
    std::vector<std::string> args{"--grammar",
                                  std::string(kGrammars[static_cast<std::size_t>(request.grammarIndex)].name)};
    for (auto [set, name] : {std::pair{request.ignoreCase, "--icase"},
                             {request.ignoreWhitespace, "--ignore-whitespace"},
                             {withMode && request.exactMode, "--exact"}})
        if (set)
            args.push_back(name);
    // Only the fresh-start rule is written; the iterator rule adds nothing.
    if (request.rule == SearchRule::FreshStart)
        args.insert(args.end(), {"--rule", kRuleNames[1]});
    AddCallArguments(request, args);
    return args;
}

} // namespace

std::vector<std::string> EngineArguments(const EvaluationRequest& request)
{
    std::vector<std::string> args = Arguments(request, true);
    args.push_back("--json");
    return args;
}

std::vector<std::string> ReplaceArguments(const EvaluationRequest& request, const ReplaceRequest& replace)
{
    std::vector<std::string> args = Arguments(request, false);
    args.insert(args.end(), {"--replace", EncodeUtf8(replace.format)});
    // Each switch follows the format only when its field is set.
    for (auto [on, flag] : {std::pair{replace.sed, "--format-sed"}, std::pair{replace.noCopy, "--no-copy"},
                            std::pair{replace.firstOnly, "--first-only"}})
        if (on)
            args.push_back(flag);
    return args;
}

std::string TimeoutArgument(std::chrono::nanoseconds timeout)
{
    // For example, 1.5 s is 1500000000 ns: whole seconds 1, fraction "500000000", already nine
    // digits, giving "--timeout=1.500000000"; 5 ms gives fraction "5000000", padded with two zeros
    // to "--timeout=0.005000000".
    const auto count = timeout.count();
    const std::string fraction = std::to_string(count % 1000000000);
    return "--timeout=" + std::to_string(count / 1000000000) + "." + std::string(9 - fraction.size(), '0') + fraction;
}

std::string RequestJson(const std::vector<std::string>& args, std::u16string_view pattern, std::u16string_view subject)
{
    JsonWriter w;
    w.BeginObject().Key(u"arguments").BeginArray();
    // Arguments are held as UTF-8 and the writer takes UTF-16 text, so each is decoded first.
    for (const std::string& arg : args)
        w.String(std::u16string_view(DecodeUtf8(arg).text));
    w.EndArray();
    w.Key(u"pattern").String(pattern);
    w.Key(u"subject").String(subject);
    w.EndObject();
    return w.Text();
}

std::optional<EngineRequest> ReadRequestJson(std::string_view json, std::string& problem)
{
    JsonParse parsed = ParseJson(json);
    if (!parsed.value) {
        problem = parsed.error;
        return std::nullopt;
    }
    // Found in the tree rather than copied out of it: the subject can be large.
    auto find = [&](std::u16string_view key, JsonValue::Kind kind) -> JsonValue* {
        // Only top-level members are searched, and the first one with the name decides: if its
        // kind differs, the result is nullptr even when a later member of that name has the right
        // kind.
        for (JsonMember& member : parsed.value->members)
            if (member.name == key)
                return member.value.kind == kind ? &member.value : nullptr;
        return nullptr;
    };
    JsonValue* args = find(u"arguments", JsonValue::Kind::Array);
    JsonValue* pattern = find(u"pattern", JsonValue::Kind::String);
    JsonValue* subject = find(u"subject", JsonValue::Kind::String);
    if (!args || !pattern || !subject) {
        problem = "it needs \"arguments\" (an array), \"pattern\" and \"subject\" (strings)";
        return std::nullopt;
    }
    EngineRequest request;
    // Each item is taken through its string field and encoded back to UTF-8.
    for (const JsonValue& arg : args->items)
        request.args.push_back(EncodeUtf8(arg.string));
    // Moved out of the parsed tree, which is dropped on return.
    request.pattern = std::move(pattern->string);
    request.subject = std::move(subject->string);
    return request;
}
