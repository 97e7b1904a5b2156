#include "ShownResult.h"

#include "eval/Evaluation.h"
#include "results/HighlightPainter.h"
#include "results/MatchLookup.h"
#include "results/ResultDisplay.h"

#include <system_error>
#include <utility>

ShownResult::ShownResult(CRichEditCtrl& pattern, CRichEditCtrl& subject, const HighlightColours& colours)
    : m_patternBox(pattern), m_subjectBox(subject),
      m_painter(std::make_unique<HighlightPainter>(pattern, subject, colours))
{
    m_store.m_currentMatch = -1;
}

ShownResult::~ShownResult() = default;

MatchResultStore ShownResult::BeginRun()
{
    m_painter->Reset();
    MatchResultStore working = std::move(m_store);
    m_store = MatchResultStore();
    m_store.m_lastPattern = working.m_lastPattern;
    m_store.m_lastSubject = working.m_lastSubject;
    m_store.m_exactMode = working.m_exactMode;
    return working;
}

MatchResultStore ShownResult::Show(MatchResultStore&& working, std::unique_ptr<SubjectHighlightLayout> layout,
                                   const HighlightOptions& options)
{
    MatchResultStore previous = std::exchange(m_store, std::move(working));
    m_painter->Adopt(std::move(layout));
    if (m_store.MatchCount() > 0)
        Recolour(options);
    // The current match is shown as a step shows it, wherever the caret was.
    if (m_store.m_currentMatch >= 0)
        m_painter->Step(m_store);
    return previous;
}

void ShownResult::Withdraw(MatchResultStore&& previous)
{
    m_painter->Reset();
    m_store = std::move(previous);
}

void ShownResult::Clear(bool exactMode)
{
    m_store.ClearVectors();
    m_store.ClearIndices();
    m_store.m_exactMode = exactMode;
}

bool ShownResult::StepMatch(int direction)
{
    if (!::StepMatch(m_store, direction))
        return false;
    m_painter->Step(m_store);
    return true;
}

bool ShownResult::StepGroup(int direction)
{
    if (!::StepGroup(m_store, direction))
        return false;
    m_painter->Step(m_store);
    return true;
}

bool ShownResult::GoTo(std::int32_t index)
{
    if (!GoToMatch(m_store, index))
        return false;
    m_painter->Step(m_store);
    return true;
}

std::int32_t ShownResult::MatchAt(std::int32_t position) const
{
    return MatchAtPosition(m_store, position);
}

void ShownResult::ResetColours()
{
    m_painter->Reset();
}

void ShownResult::AddMatchColours(const HighlightOptions& options)
{
    m_painter->AddMatches(m_store, options);
}

void ShownResult::AddGroupColours(const HighlightOptions& options)
{
    m_painter->AddGroups(m_store, options);
}

void ShownResult::Recolour(const HighlightOptions& options)
{
    m_painter->Refresh(m_store, options);
}

bool ShownResult::Edited(bool ignoreWhitespace)
{
    if (!m_store.HoldsResult())
        return false;
    // With CR LF line breaks the box is compared without building its text.
    const auto lineBreaks = m_ranWith ? m_ranWith->lineBreaks : WindowOptions::LineBreaks::CrLf;
    const std::u16string pattern =
        EvaluatedPattern(SubjectWithLineBreaks(m_patternBox.GetWindowText(), lineBreaks), ignoreWhitespace);
    auto sameSubject = [&] {
        return lineBreaks == WindowOptions::LineBreaks::CrLf
                   ? m_subjectBox.TextEquals(m_store.m_lastSubject)
                   : SubjectWithLineBreaks(m_subjectBox.GetWindowText(), lineBreaks) == m_store.m_lastSubject;
    };
    if (pattern == m_store.m_lastPattern && sameSubject()) {
        // Colours sit in the layout and do not move with the text: put the
        // parentheses back on their characters.
        m_painter->PatternEdited(ignoreWhitespace);
        return false;
    }
    // A large result and its colour ranges take a while to free: give them to
    // another thread, so the keystroke that discarded them answers at once.
    std::unique_ptr<SubjectHighlightLayout> ranges = m_painter->Release();
    MatchResultStore discarded = std::exchange(m_store, MatchResultStore());
    m_store.m_exactMode = discarded.m_exactMode;
    try {
        m_freeing = std::async(std::launch::async, [gone = std::move(discarded), ranges = std::move(ranges)]() mutable {
            MatchResultStore freed = std::move(gone);
            ranges.reset();
        });
    } catch (const std::system_error&) {
        // No thread to be had: they are freed here instead.
    }
    return true;
}
