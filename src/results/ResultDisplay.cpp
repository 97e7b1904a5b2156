/*
 * Derives the result panes' texts and the buttons' states from a MatchResultStore, and moves its
 * current match and group. The texts, the states and the steps all read the current indices
 * through CurrentOf, which drops any index that falls outside the stored matches or groups. The
 * steps change only m_currentMatch and m_currentGroup, and report whether they did.
 */
#include "ResultDisplay.h"

#include <string>

namespace {

using std::int32_t;

// Indices that point past the vectors are treated as absent rather than
// trusted, so a half-updated store can never index out of range here.
struct Current {
    int32_t m = -1;
    int32_t g = -1;
    int32_t matches = 0;
    int32_t groups = 0; // of match m
};

Current CurrentOf(const MatchResultStore& store)
{
    Current c;
    c.matches = store.MatchCount();
    // The group is taken only under a valid match, so g is -1 whenever m is.
    if (store.m_currentMatch < 0 || store.m_currentMatch >= c.matches)
        return c;
    c.m = store.m_currentMatch;
    c.groups = store.GroupCount(c.m);
    if (store.m_currentGroup >= 0 && store.m_currentGroup < c.groups)
        c.g = store.m_currentGroup;
    return c;
}

std::u16string Number(int32_t value)
{
    std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

std::u16string Counter(int32_t index, int32_t count)
{
    // The counter is one-based: index 0 of 3 reads 1 / 3.
    return Number(index + 1) + u" / " + Number(count);
}
std::u16string IndexText(int32_t position)
{
    return u"Index: " + Number(position);
}
std::u16string LengthText(int32_t length)
{
    return u"Length: " + Number(length);
}

void SelectMatch(MatchResultStore& store, int32_t m)
{
    store.m_currentMatch = m;
    // A match without groups leaves no current group, and so no group controls are shown.
    store.m_currentGroup = store.GroupCount(m) > 0 ? 0 : -1;
}

} // namespace

ResultTexts ComputeResultTexts(const MatchResultStore& store)
{
    ResultTexts t;
    const Current c = CurrentOf(store);
    // Both panes are emptied, while the index, length and group texts stay nullopt, left behind
    // labels that ComputeControlStates hides.
    if (c.m == -1) {
        t.matchPane = u"";
        t.groupPane = u"";
        t.matchCounter = store.m_exactMode ? u"No match" : u"No matches";
        return t;
    }

    const StoredSpan match = store.Match(c.m);
    t.matchPane = std::u16string(match.text);
    // In exact mode the counter names the mode instead of giving k / N.
    t.matchCounter = store.m_exactMode ? std::u16string(u"Exact match") : Counter(c.m, c.matches);
    t.matchIndex = IndexText(match.position);
    t.matchLength = LengthText(match.Length());

    if (c.g == -1) {
        t.groupPane = u"";
        return t;
    }
    t.groupCounter = Counter(c.g, c.groups);
    if (const StoredSpan group = store.Group(c.m, c.g); group.matched) {
        t.groupPane = std::u16string(group.text);
        t.groupIndex = IndexText(group.position);
        t.groupLength = LengthText(group.Length());
    } else {
        t.groupPane = std::u16string(kGroupNotMatchedText);
        t.groupIndex = u"";
        t.groupLength = u"";
    }
    return t;
}

ControlStates ComputeControlStates(const MatchResultStore& store)
{
    ControlStates s;
    const Current c = CurrentOf(store);
    // The match counter shows whenever the stored subject is non-empty, even with no current
    // match, so that No match(es) can be read.
    s.matchCounterVisible = !store.m_lastSubject.empty();
    if (c.m == -1)
        return s;

    s.matchIndexVisible = s.matchLengthVisible = true;
    // The buttons are visible whenever a match is current, and each is enabled only away from the
    // end it moves towards.
    s.matchNext = {true, c.m < c.matches - 1};
    s.matchPrev = {true, c.m > 0};
    if (c.g == -1)
        return s;

    s.groupCounterVisible = s.groupIndexVisible = s.groupLengthVisible = true;
    s.groupNext = {true, c.g < c.groups - 1};
    s.groupPrev = {true, c.g > 0};
    return s;
}

bool StepMatch(MatchResultStore& store, int direction)
{
    const Current c = CurrentOf(store);
    // With no current match c.m is -1, so a forward step selects match 0 if there is any, and a
    // backward step does nothing.
    if (direction > 0 && c.m < c.matches - 1) {
        SelectMatch(store, c.m + 1);
        return true;
    }
    if (direction < 0 && c.m > 0) {
        SelectMatch(store, c.m - 1);
        return true;
    }
    return false;
}

bool GoToMatch(MatchResultStore& store, int32_t index)
{
    if (index < 0 || index >= store.MatchCount())
        return false;
    const int32_t group = store.GroupCount(index) > 0 ? 0 : -1;
    // Going to the match already current with its first group reports no change.
    if (store.m_currentMatch == index && store.m_currentGroup == group)
        return false;
    SelectMatch(store, index);
    return true;
}

bool StepGroup(MatchResultStore& store, int direction)
{
    const Current c = CurrentOf(store);
    // Groups step only under a current match; with no current group, a forward step picks group 0.
    if (c.m == -1)
        return false;
    if (direction > 0 && c.g < c.groups - 1) {
        store.m_currentGroup = c.g + 1;
        return true;
    }
    if (direction < 0 && c.g > 0) {
        store.m_currentGroup = c.g - 1;
        return true;
    }
    return false;
}
