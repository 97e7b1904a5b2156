#pragma once

#include "Evaluation.h"
#include "Replacement.h"

#include <string>
#include <string_view>

// A complete C++17 program, UTF-8 source, that runs the request with the
// standard library and prints each match as "match POSITION LENGTH TEXT" (and
// its groups), positions and lengths in UTF-16 code units as the tool counts
// them, texts with anything but printable ASCII as \u{HEX} (one per code
// point); with a replacement, a last line
// "replacement TEXT". library names the library the tool's result came from.
std::string CppProgram(const EvaluationRequest& request, const ReplaceRequest* replace, std::string_view library);
