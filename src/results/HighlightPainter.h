#pragma once

#include "platform/RichEdit.h"
#include "results/Highlighting.h"

#include <QColor>
#include <QPalette>
#include <QTextCharFormat>

#include <array>
#include <memory>
#include <optional>
#include <regex>
#include <utility>

struct MatchResultStore;

// The colours of the two kinds of colouring, as a light desktop shows them.
struct HighlightColours {
    QColor matchSelected;
    QColor matchOther;
    QColor groupSelected;
    QColor groupOther;
    QColor groupInactive;
};

struct HighlightOptions {
    bool matches = false;
    bool groups = false;
    // Of the run that made the result: read when a new result is first coloured.
    std::regex_constants::syntax_option_type grammar = std::regex_constants::ECMAScript;
    // As the box now says: a held result means the box, read this way, is what ran.
    bool ignoreWhitespace = false;
};

// A palette whose text is lighter than the boxes' background.
bool IsDarkPalette(const QPalette& palette);
// The colour to draw `text` with on `background`: itself on a light palette;
// on a dark one moved towards black or white until it reads at 4.5:1.
QColor TextColourOn(const QColor& text, const QColor& background, const QPalette& palette);
// Whatever the palette, a text colour that reads on `background` at 4.5:1.
QColor ReadableOn(const QColor& text, const QColor& background);

// Owns the colouring of the subject and pattern boxes for one held result.
// The boxes ask it for the lines that come into view, so the work follows
// what can be seen, not the size of the result.
class HighlightPainter {
public:
    HighlightPainter(CRichEditCtrl& pattern, CRichEditCtrl& subject, const HighlightColours& colours);
    ~HighlightPainter();
    HighlightPainter(const HighlightPainter&) = delete;
    HighlightPainter& operator=(const HighlightPainter&) = delete;

    // No colour in either box, and the result's ranges forgotten.
    void Reset();
    // As Reset, but the ranges are handed over instead of freed here.
    std::unique_ptr<SubjectHighlightLayout> Release();
    // The ranges of the result about to be shown, worked out elsewhere.
    void Adopt(std::unique_ptr<SubjectHighlightLayout> layout);
    // Colours the store's result with the kinds the options switch on.
    void Refresh(const MatchResultStore& store, const HighlightOptions& options);
    // Adds one kind to what is shown.
    void AddMatches(const MatchResultStore& store, const HighlightOptions& options);
    void AddGroups(const MatchResultStore& store, const HighlightOptions& options);
    // After a step: recolours what changed in view and scrolls the current
    // match and its group's parentheses into view; caret and selection stay.
    void Step(const MatchResultStore& store);
    // The pattern box's text changed under a held result: the parentheses follow.
    void PatternEdited(bool ignoreWhitespace);

private:
    class SubjectColouring;
    class PatternColouring;

    void Apply(const MatchResultStore& store, const HighlightOptions& options);
    void ColourPattern();
    std::optional<std::pair<int, int>> ParenthesesRange() const;

    CRichEditCtrl& m_pattern;
    CRichEditCtrl& m_subject;
    HighlightColours m_colours;
    std::unique_ptr<SubjectHighlightLayout> m_layout;
    std::regex_constants::syntax_option_type m_grammar = std::regex_constants::ECMAScript;
    bool m_grammarKnown = false;
    bool m_ignoreWhitespace = false;
    bool m_matches = false;
    bool m_groups = false;
    int m_match = -1;
    int m_group = -1;
    std::unique_ptr<SubjectColouring> m_subjectColouring;
    std::unique_ptr<PatternColouring> m_patternColouring;
};
