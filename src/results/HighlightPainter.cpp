/*
 * Paints match and group colours into the subject box and the current group's parentheses into the
 * pattern box. Apply copies the options and the store's current match and group into the painter
 * and into SubjectColouring. The subject box then calls SubjectColouring's SpansIn for only the
 * range it asks for. Step moves the current match and group and recolours, reusing the layout from
 * the first Apply. Reset clears both boxes and forgets the layout and grammar; Release hands the
 * layout out before resetting, and Adopt takes one in after resetting.
 */
#include "HighlightPainter.h"

#include "eval/MatchResultStore.h"
#include "results/Contrast.h"

#include <algorithm>
#include <limits>

namespace {

Rgb ToRgb(const QColor& c)
{
    return {static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
            static_cast<std::uint8_t>(c.blue())};
}

QColor ToQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// Indices into the table of looks: the text's role, then the background's.
enum TextLook { kTextPlain, kTextGroupSelected, kTextGroupOther, kTextGroupInactive, kTextLooks };
enum BackLook { kBackPlain, kBackMatchSelected, kBackMatchOther, kBackLooks };

int TextLookOf(HighlightRole role)
{
    switch (role) {
    case HighlightRole::GroupSelected:
        return kTextGroupSelected;
    case HighlightRole::GroupOther:
        return kTextGroupOther;
    case HighlightRole::GroupInactive:
        return kTextGroupInactive;
    default:
        return kTextPlain;
    }
}

int BackLookOf(HighlightRole role)
{
    return role == HighlightRole::MatchSelected ? kBackMatchSelected : kBackMatchOther;
}

} // namespace

bool IsDarkPalette(const QPalette& palette)
{
    // A palette counts as dark when its text is lighter than its base, as with white text on a
    // black base.
    return Luminance(ToRgb(palette.color(QPalette::Text))) > Luminance(ToRgb(palette.color(QPalette::Base)));
}

QColor ReadableOn(const QColor& text, const QColor& background)
{
    return ToQColor(Readable(ToRgb(text), ToRgb(background)));
}

QColor TextColourOn(const QColor& text, const QColor& background, const QPalette& palette)
{
    // On a light palette the colour is returned unchanged, whatever its contrast.
    return IsDarkPalette(palette) ? ReadableOn(text, background) : text;
}

class HighlightPainter::SubjectColouring : public BoxColouring {
public:
    // The few looks a span can have, built once per refresh and shared by every span.
    void BuildLooks(const HighlightColours& colours, const QPalette& palette)
    {
        // The black entry is used only over a match background, because the plain-on-plain look
        // gets no foreground at all.
        const QColor text[kTextLooks] = {QColor(Qt::black), colours.groupSelected, colours.groupOther,
                                         colours.groupInactive};
        const QColor back[kBackLooks] = {palette.color(QPalette::Base), colours.matchSelected, colours.matchOther};
        for (int t = 0; t < kTextLooks; ++t) {
            for (int b = 0; b < kBackLooks; ++b) {
                // Four text looks by three background looks gives twelve formats in all.
                QTextCharFormat& look = m_looks[static_cast<std::size_t>(t)][static_cast<std::size_t>(b)];
                // Cleared first, so a rebuild with other colours keeps nothing from the last one.
                look = QTextCharFormat();
                if (b != kBackPlain)
                    look.setBackground(back[b]);
                // Inside a match the text is black unless a group colours it.
                if (t != kTextPlain || b != kBackPlain)
                    look.setForeground(TextColourOn(text[t], back[b], palette));
            }
        }
    }

    void SpansIn(int from, int to, std::vector<FormatSpan>& out) const override
    {
        if (!layout)
            return;
        // Example: matches [2,8) and groups [4,6) from 0 give the spans 2–4 (match background),
        // 4–6 (group text on match background) and 6–8. The gap 0–2 gets no span.
        const SubjectHighlights h = layout->SpansIn(from, to, match, group, matches, groups);
        // Both lists are ascending and disjoint: walk them side by side.
        constexpr int kNone = std::numeric_limits<int>::max();
        const std::vector<HighlightRange>& a = h.matches;
        const std::vector<HighlightRange>& b = h.groups;
        std::size_t i = 0;
        std::size_t j = 0;
        int at = from;
        while (i < a.size() || j < b.size()) {
            const int aStart = i < a.size() ? std::max(a[i].start, at) : kNone;
            const int bStart = j < b.size() ? std::max(b[j].start, at) : kNone;
            const int start = std::min(aStart, bStart);
            const bool inA = aStart == start;
            const bool inB = bStart == start;
            int end = kNone;
            if (i < a.size())
                end = std::min(end, inA ? a[i].end : a[i].start);
            if (j < b.size())
                end = std::min(end, inB ? b[j].end : b[j].start);
            const int text = inB ? TextLookOf(b[j].role) : kTextPlain;
            const int back = inA ? BackLookOf(a[i].role) : kBackPlain;
            out.push_back({start, end, m_looks[static_cast<std::size_t>(text)][static_cast<std::size_t>(back)]});
            at = end;
            // Only a range that has ended is passed; a range cut short resumes on the next round
            // from the current position.
            if (inA && a[i].end == end)
                ++i;
            if (inB && b[j].end == end)
                ++j;
        }
    }

    // Set by Apply and Step before the box asks for spans; a null layout yields no spans.
    const SubjectHighlightLayout* layout = nullptr;
    int match = -1;
    int group = -1;
    bool matches = false;
    bool groups = false;

private:
    std::array<std::array<QTextCharFormat, kBackLooks>, kTextLooks> m_looks;
};

class HighlightPainter::PatternColouring : public BoxColouring {
public:
    void SpansIn(int from, int to, std::vector<FormatSpan>& out) const override
    {
        // Clamps the parentheses to the window the box asks for; if they lie outside it, nothing
        // is added.
        const int start = std::max(from, range.first);
        const int end = std::min(to, range.second);
        if (start < end)
            out.push_back({start, end, look});
    }

    std::pair<int, int> range;
    QTextCharFormat look;
};

// Both colourings live as long as the painter; the boxes get only pointers to them through
// SetColouring.
HighlightPainter::HighlightPainter(CRichEditCtrl& pattern, CRichEditCtrl& subject, const HighlightColours& colours)
    : m_pattern(pattern), m_subject(subject), m_colours(colours),
      m_subjectColouring(std::make_unique<SubjectColouring>()), m_patternColouring(std::make_unique<PatternColouring>())
{}

HighlightPainter::~HighlightPainter()
{
    // Clears both boxes before the colourings they point at are destroyed along with the painter.
    m_pattern.ClearColours();
    m_subject.ClearColours();
}

void HighlightPainter::Reset()
{
    m_pattern.ClearColours();
    m_subject.ClearColours();
    // The colouring drops its pointer before the layout it points at is freed.
    m_subjectColouring->layout = nullptr;
    m_layout.reset();
    // The next Apply takes the grammar afresh from its options.
    m_grammarKnown = false;
    m_matches = m_groups = false;
    m_match = m_group = -1;
}

std::unique_ptr<SubjectHighlightLayout> HighlightPainter::Release()
{
    // Moved out first, because Reset would otherwise free it.
    std::unique_ptr<SubjectHighlightLayout> layout = std::move(m_layout);
    Reset();
    return layout;
}

void HighlightPainter::Adopt(std::unique_ptr<SubjectHighlightLayout> layout)
{
    Reset();
    m_layout = std::move(layout);
}

void HighlightPainter::Refresh(const MatchResultStore& store, const HighlightOptions& options)
{
    Apply(store, options);
}

void HighlightPainter::AddMatches(const MatchResultStore& store, const HighlightOptions& options)
{
    HighlightOptions more = options;
    more.matches = true;
    // Group colouring stays as last applied, whatever the options say; AddGroups does the same for
    // matches.
    more.groups = m_groups;
    Apply(store, more);
}

void HighlightPainter::AddGroups(const MatchResultStore& store, const HighlightOptions& options)
{
    HighlightOptions more = options;
    more.matches = m_matches;
    more.groups = true;
    Apply(store, more);
}

void HighlightPainter::Apply(const MatchResultStore& store, const HighlightOptions& options)
{
    // A result without matches clears everything, the layout included.
    if (store.MatchCount() == 0) {
        Reset();
        return;
    }
    // Built once per result and kept across later Applies until Reset, Release or Adopt.
    if (!m_layout)
        m_layout = std::make_unique<SubjectHighlightLayout>(store);
    // Later Applies keep the first grammar until a Reset.
    if (!m_grammarKnown) {
        m_grammar = options.grammar;
        m_grammarKnown = true;
    }
    m_matches = options.matches;
    m_groups = options.groups;
    m_ignoreWhitespace = options.ignoreWhitespace;
    m_match = store.m_currentMatch;
    m_group = store.m_currentGroup;

    SubjectColouring& subject = *m_subjectColouring;
    subject.layout = m_layout.get();
    subject.match = m_match;
    subject.group = m_group;
    subject.matches = m_matches;
    subject.groups = m_groups;
    // Without a box the looks from the previous build stay in use.
    if (m_subject.box())
        subject.BuildLooks(m_colours, m_subject.box()->palette());
    if (m_matches || m_groups)
        m_subject.SetColouring(&subject);
    else
        m_subject.ClearColours();
    ColourPattern();
}

void HighlightPainter::Step(const MatchResultStore& store)
{
    // With no layout since the last Reset, there is nothing to step through.
    if (!m_layout) {
        Reset();
        return;
    }
    m_match = m_subjectColouring->match = store.m_currentMatch;
    m_group = m_subjectColouring->group = store.m_currentGroup;
    const auto [start, end] = m_layout->MatchRange(m_match);
    // MatchRange runs even for match -1; its range is used only when a match is current.
    if (m_match >= 0)
        m_subject.ShowRange(start, end);
    if (m_matches || m_groups)
        m_subject.Recolour();
    ColourPattern();
    if (auto range = ParenthesesRange())
        m_pattern.ShowRange(range->first, range->second);
}

void HighlightPainter::PatternEdited(bool ignoreWhitespace)
{
    // Nothing has been painted since the last Reset, so there is nothing to put back.
    if (!m_layout)
        return;
    m_ignoreWhitespace = ignoreWhitespace;
    ColourPattern();
}

std::optional<std::pair<int, int>> HighlightPainter::ParenthesesRange() const
{
    // Parentheses are coloured only while groups are highlighted and a group is current.
    if (!m_layout || !m_groups || m_group < 0)
        return std::nullopt;
    return CurrentGroupParentheses(m_pattern.GetWindowText(), m_group, m_grammar, m_ignoreWhitespace);
}

void HighlightPainter::ColourPattern()
{
    const auto range = ParenthesesRange();
    // With no parentheses to show, or no pattern box, old pattern colours are removed.
    if (!range || !m_pattern.box()) {
        m_pattern.ClearColours();
        return;
    }
    m_patternColouring->range = *range;
    const QPalette palette = m_pattern.box()->palette();
    m_patternColouring->look = QTextCharFormat();
    m_patternColouring->look.setForeground(
        TextColourOn(m_colours.groupSelected, palette.color(QPalette::Base), palette));
    m_pattern.SetColouring(m_patternColouring.get());
}
