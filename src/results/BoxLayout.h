#pragma once

#include "options/WindowOptions.h"

#include <memory>

class SubjectHighlightLayout;
struct MatchResultStore;

// The colour layout of a result in the subject box. The layout counts every
// LF as the second half of a CR LF, which the box does not count; a subject
// run with lone LF line breaks is laid out as if it had none.
std::unique_ptr<SubjectHighlightLayout> LayoutForBox(MatchResultStore& store, WindowOptions::LineBreaks lineBreaks);
