#pragma once

#include "Evaluation.h"
#include "Replacement.h"

#include <string>
#include <string_view>
#include <vector>

// A complete C++17 program, UTF-8 source, that runs the request with the
// standard library and prints each match as "match POSITION LENGTH TEXT" (and
// its groups), positions and lengths in UTF-16 code units as the tool counts
// them, texts with anything but printable ASCII as \u{HEX} (one per code
// point); with a replacement, a last line
// "replacement TEXT". library names the library the tool's result came from.
// The rest of the call goes with it: the program sets the same locale
// globally before it builds the expression and passes the same flags. With
// tokens, it lists std::regex_token_iterator's tokens for those submatches
// as "token TEXT" lines. stackBytes, when measured, is what the run took on
// its stack, said in a comment with the stack the result assumes.
std::string CppProgram(const EvaluationRequest& request, const ReplaceRequest* replace, std::string_view library,
                       const std::vector<int>* tokens = nullptr, std::size_t stackBytes = 0);
