#pragma once

#include "eval/MatchResultStore.h"
#include "options/WindowOptions.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>

class CRichEditCtrl;
class HighlightPainter;
class SubjectHighlightLayout;
struct HighlightColours;
struct HighlightOptions;

// The result on show: the store of the last completed run, its colouring in
// the pattern and subject boxes, the current match and group, and the options
// it ran with. Every change of it goes through here; the window only reads
// it back into its counters and panes.
class ShownResult {
public:
    ShownResult(CRichEditCtrl& pattern, CRichEditCtrl& subject, const HighlightColours& colours);
    ~ShownResult();
    ShownResult(const ShownResult&) = delete;
    ShownResult& operator=(const ShownResult&) = delete;

    const MatchResultStore& Store() const { return m_store; }
    // The options the result on show ran with; nothing before the first run.
    const std::optional<WindowOptions>& RanWith() const { return m_ranWith; }
    void SetRanWith(const WindowOptions& options) { m_ranWith = options; }
    void ForgetRanWith() { m_ranWith.reset(); }

    // A run starts: the result on show and its colours go. The store the run
    // fills is returned; the one left on show keeps only the last pattern,
    // subject and mode, which a repaint meanwhile may read.
    MatchResultStore BeginRun();
    // A completed run's store, with its colour layout worked out elsewhere,
    // goes on show coloured as options say. Returns the store it replaced.
    MatchResultStore Show(MatchResultStore&& working, std::unique_ptr<SubjectHighlightLayout> layout,
                          const HighlightOptions& options);
    // Takes back what Show did, the colours too.
    void Withdraw(MatchResultStore&& previous);
    // Nothing shown but the mode: what a cancelled run leaves.
    void Clear(bool exactMode);

    // Each false when nothing changed; a change recolours what is in view and
    // scrolls the current match and its group's parentheses into view.
    bool StepMatch(int direction);
    bool StepGroup(int direction);
    bool GoTo(std::int32_t index);
    // The match at a position of the subject (line breaks as the run counted them), or -1.
    std::int32_t MatchAt(std::int32_t position) const;

    // Colouring
    void ResetColours();
    void AddMatchColours(const HighlightOptions& options);
    void AddGroupColours(const HighlightOptions& options);
    // Colours only what the boxes show, so it never starts from a reset.
    void Recolour(const HighlightOptions& options);

    // The pattern or subject box changed. True when that discarded the
    // result (the mode stays); while the boxes still hold what ran, the
    // pattern's parentheses follow its text instead.
    bool Edited(bool ignoreWhitespace);

private:
    CRichEditCtrl& m_patternBox;
    CRichEditCtrl& m_subjectBox;
    MatchResultStore m_store;
    std::optional<WindowOptions> m_ranWith;
    // Declared after the store it colours.
    std::unique_ptr<HighlightPainter> m_painter;
    // The last discarded result, being freed off the window thread.
    std::future<void> m_freeing;
};
