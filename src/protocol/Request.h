#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct EvaluationRequest;
struct ReplaceRequest;

// A request to the engine program: glyphwick-cli's arguments for one
// evaluation, with both texts beside them, as the one JSON object the
// program reads with --request:
//   {"arguments":[...],"pattern":"...","subject":"..."}
struct EngineRequest {
    std::vector<std::string> args; // UTF-8
    std::u16string pattern, subject;
};

inline constexpr const char* kRuleNames[] = {"iterator", "fresh-start"};

// Every option that changes what Evaluate is asked, with --json: the report
// is what the caller reads back.
std::vector<std::string> EngineArguments(const EvaluationRequest& request);
// For std::regex_replace, whose listing is the replaced text alone. Replacing
// always searches, so the mode is left out.
std::vector<std::string> ReplaceArguments(const EvaluationRequest& request, const ReplaceRequest& replace);
// Exact nanoseconds, so that the other side stops at the same moment.
std::string TimeoutArgument(std::chrono::nanoseconds timeout);

std::string RequestJson(const std::vector<std::string>& args, std::u16string_view pattern, std::u16string_view subject);
// problem says why when there is no request.
std::optional<EngineRequest> ReadRequestJson(std::string_view json, std::string& problem);
