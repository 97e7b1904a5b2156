/*
 * Tests Evaluate end to end on the search path. The tests cover input checks, whitespace
 * stripping, case folding, what the MatchResultStore records and keeps when it is reused or moved,
 * the error texts for each regex error code, and the grammar table. A run that completes writes
 * its pattern, subject, mode and matches into the store. A rejected run clears the matches but
 * keeps the previous pattern and subject. Search builds a request with grammar index 0 and all
 * three flags false.
 */
#include "eval/Evaluation.h"
#include "TestText.h"
#include "eval/RegexTables.h"

#include <gtest/gtest.h>

#include <array>

namespace rc = std::regex_constants;

namespace {

EvaluationRequest Search(std::u16string pattern, std::u16string subject)
{
    return {std::move(pattern), std::move(subject), 0, false, false, false};
}

TEST(Validation, SubjectIsTestedBeforePatternAndTheStoreKeepsTheLastRun)
{
    MatchResultStore store;
    Evaluate(Search(u"a", u"a"), store);
    ASSERT_EQ(store.MatchCount(), 1);

    // Each case pairs bad input with the message and the pattern offered back. An empty subject is
    // reported even when the pattern is also empty, so the subject is tested first. A pattern of
    // only white space counts as empty when whitespace is ignored.
    struct Case {
        std::u16string pattern, subject;
        bool ignoreWhitespace;
        std::u16string_view message;
        std::u16string offered;
    } cases[] = {
        {u"", u"", false, kEmptySubjectMessage, u""},
        {u"a", u"", false, kEmptySubjectMessage, u"a"},
        {u"", u"x", false, kEmptyPatternMessage, u""},
        {u" \t\r\n ", u"x", true, kEmptyPatternMessage, u""},
    };
    for (const Case& c : cases) {
        EvaluationRequest request = Search(c.pattern, c.subject);
        request.ignoreWhitespace = c.ignoreWhitespace;
        // Exact mode is set on every rejected request, so the store's mode flag staying false
        // shows the rejection never reached the record.
        request.exactMode = true;
        EvaluationResult r = Evaluate(request, store);
        EXPECT_EQ(r.matchPaneText, c.message);
        EXPECT_EQ(r.offeredPattern, c.offered);
        EXPECT_EQ(store.MatchCount(), 0);
        EXPECT_EQ(store.m_currentMatch, -1);
        // The record from the first search stays, while its matches and current match are cleared.
        EXPECT_EQ(store.m_lastPattern, u"a");
        EXPECT_EQ(store.m_lastSubject, u"a");
        EXPECT_FALSE(store.m_exactMode);
    }
}

TEST(Whitespace, RemovedEverywhereBeforeCompiling)
{
    MatchResultStore store;
    // Spaces, tabs, CR and LF are all removed, so the compiled and recorded pattern is "ab" and it
    // matches at position 1 of "xab".
    EvaluationRequest request = Search(u"a b\t\r\n", u"xab");
    request.ignoreWhitespace = true;
    EvaluationResult r = Evaluate(request, store);
    EXPECT_EQ(r.offeredPattern, u"ab");
    EXPECT_EQ(store.m_lastPattern, u"ab");
    EXPECT_EQ(MatchPositions(store), std::vector<int32_t>{1});

    // 'a\ b' becomes 'a\b': a word boundary between a and b never holds.
    request = Search(u"a\\ b", u"ab");
    request.ignoreWhitespace = true;
    Evaluate(request, store);
    EXPECT_EQ(store.MatchCount(), 0);
    // Other white space, such as a no-break space, stays.
    EXPECT_EQ(StripWhitespace(u"a\u00A0b"), u"a\u00A0b");
}

TEST(Options, IgnoreCaseFoldsNonAsciiLetters)
{
    MatchResultStore store;
    EvaluationRequest request = Search(u"A", u"aA");
    request.ignoreCase = true;
    Evaluate(request, store);
    EXPECT_EQ(store.MatchCount(), 2);

    // Folding covers the accented letters as well as ASCII, so three letters in the opposite cases
    // still make one match.
    request = Search(u"\u00C9t\u00E9", u"\u00E9T\u00C9");
    request.ignoreCase = true;
    Evaluate(request, store);
    EXPECT_EQ(store.MatchCount(), 1);

    // [[:alpha:]] takes the accented letter and the sharp s but not digits, so the one match lies
    // between the 1 and the 2.
    Evaluate(Search(u"[[:alpha:]]+", u"1\u00E9\u00DF2"), store);
    ASSERT_EQ(store.MatchCount(), 1);
    EXPECT_EQ(store.Match(0).text, u"\u00E9\u00DF");
}

TEST(Record, ModeIsSetOnlyOnceThePatternCompiles)
{
    MatchResultStore store;
    // A pattern that fails to compile leaves a fresh store untouched, with no mode and no pattern
    // recorded.
    EvaluationRequest exact = Search(u"(", u"a");
    exact.exactMode = true;
    EvaluationResult r = Evaluate(exact, store);
    EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
    EXPECT_FALSE(store.m_exactMode);
    EXPECT_TRUE(store.m_lastPattern.empty());

    exact.pattern = u"x";
    // Once the pattern compiles, mode, pattern and subject are recorded even though the exact
    // match of x against "a" fails, and the pane stays empty.
    r = Evaluate(exact, store);
    EXPECT_EQ(r.outcome, EvaluationOutcome::Completed);
    EXPECT_TRUE(store.m_exactMode);
    EXPECT_EQ(store.MatchCount(), 0);
    EXPECT_EQ(store.m_currentMatch, -1);
    EXPECT_EQ(store.m_lastPattern, u"x");
    EXPECT_EQ(store.m_lastSubject, u"a");
    EXPECT_EQ(r.matchPaneText, u"");
}

TEST(Record, SearchingTwiceGivesTheSameStore)
{
    MatchResultStore first, second;
    Evaluate(Search(u"(a)|b", u"abab"), first);
    // The copy starts with the same record, so a second identical search must replace it rather
    // than add to it, and must reset the current match and group to the first.
    second = first;
    Evaluate(Search(u"(a)|b", u"abab"), second);
    EXPECT_EQ(second.m_matchTexts, first.m_matchTexts);
    EXPECT_EQ(second.m_groupPositions, first.m_groupPositions);
    EXPECT_EQ(second.m_currentMatch, 0);
    EXPECT_EQ(second.m_currentGroup, 0);
}

// The texts are read from the recorded subject. A short subject lives inside
// the string object itself, so its characters move whenever the store does;
// every way of handing a record over must leave the texts readable.
TEST(Record, TextsFollowTheStoreWhereverItGoes)
{
    // The 26-letter word makes the second subject too long for the string's inline buffer, while
    // the first fits in it, so both storage cases are covered.
    const std::u16string word = u"abcdefghijklmnopqrstuvwxyz";
    const struct {
        std::u16string subject;
        std::vector<std::u16string> texts; // each match, then its two groups
    } cases[] = {
        {u"ab1 c2", {u"ab1", u"ab", u"1", u"c2", u"c", u"2"}},
        {word + u"1 " + word + u"2", {word + u"1", word, u"1", word + u"2", word, u"2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.subject));
        auto fresh = [&] {
            MatchResultStore s;
            Evaluate(Search(u"([a-z]+)([0-9])", c.subject), s);
            return s;
        };
        auto expect = [&](const MatchResultStore& s, const char* how) {
            SCOPED_TRACE(how);
            ASSERT_EQ(s.MatchCount(), 2);
            std::vector<std::u16string> texts;
            for (std::int32_t m = 0; m < 2; ++m)
                for (const StoredSpan& span : {s.Match(m), s.Group(m, 0), s.Group(m, 1)})
                    texts.emplace_back(span.text);
            EXPECT_EQ(texts, c.texts);
        };

        // The same record is moved, copied, move-assigned and swapped in turn. After each step the
        // test checks that the texts still read from the store that now holds them.
        MatchResultStore moved = fresh();
        MatchResultStore original = std::move(moved);
        expect(original, "moved");
        MatchResultStore copied = original;
        original = MatchResultStore();
        expect(copied, "copied, original gone");
        MatchResultStore assigned;
        assigned = std::move(copied);
        copied = fresh(); // a moved-from store is usable again
        expect(assigned, "move-assigned");
        expect(copied, "refilled");
        std::swap(assigned, original);
        expect(original, "swapped");

        // The window runs into a store of its own and takes it back afterwards.
        MatchResultStore window = fresh();
        // Between the two moves the window holds an empty store with only the last subject copied
        // in, while the run fills the working store.
        MatchResultStore working = std::move(window);
        window = MatchResultStore();
        window.m_lastSubject = working.m_lastSubject;
        Evaluate(Search(u"([a-z]+)([0-9])", c.subject), working);
        window = std::move(working);
        expect(window, "taken back by the window");

        // ClearVectors drops the matches and all the memory they held, so the footprint falls to
        // zero.
        window.ClearVectors();
        EXPECT_EQ(window.MatchCount(), 0);
        EXPECT_EQ(window.FootprintBytes(), 0u);
    }
}

TEST(Errors, ThreeLineTextForEveryCode)
{
    // Each standard code maps to a fixed sentence. RegexErrorText puts that sentence after two
    // fixed lines joined by CRLF.
    const std::pair<rc::error_type, std::u16string_view> table[] = {
        {rc::error_collate, u"The expression contained an invalid collating element name"},
        {rc::error_ctype, u"The expression contained an invalid character class name"},
        {rc::error_escape, u"The expression contained an invalid escape sequence"},
        {rc::error_backref, u"The expression contained an invalid back reference"},
        {rc::error_brack, u"The expression contained an unmatched '[' or ']'"},
        {rc::error_paren, u"The expression contained an unmatched '(' or ')'"},
        {rc::error_brace, u"The expression contained an unmatched '{' or '}'"},
        {rc::error_badbrace, u"The expression contained an invalid count in a { } expression"},
        {rc::error_range, u"The expression contained an invalid character range specifier"},
        {rc::error_space, u"Parsing a regular expression failed because there were not enough resources available"},
        {rc::error_badrepeat,
         u"A repeat expression (one of '*', '?', '+', '{' in most contexts) was not preceded by an expression"},
        {rc::error_complexity, u"An attempted match failed because it was too complex."},
        {rc::error_stack, u"An attempted match failed because there was not enough memory available"},
    };
    for (auto [code, message] : table) {
        EXPECT_EQ(GetRegexErrorMessage(code), message);
        EXPECT_EQ(RegexErrorText(code), u"Error:\r\nregular expression error\r\n" + std::u16string(message));
        EXPECT_TRUE(IsStandardErrorCode(code));
        // rfind from position 0 only tests whether the name starts with error_.
        EXPECT_EQ(RegexErrorCodeName(code).rfind("error_", 0), 0u);
    }
}

TEST(Errors, TheLibrarysOwnCodesGetItsOwnWordsAndANumber)
{
    // 13 lies past the standard codes, so its name is given by number.
    const auto beyond = static_cast<rc::error_type>(13);
    EXPECT_FALSE(IsStandardErrorCode(beyond));
    EXPECT_EQ(RegexErrorCodeName(beyond), "error_type(13)");
#if defined(__GLIBCXX__)
    EXPECT_EQ(GetRegexErrorMessage(beyond), u"Unexpected null character in regular expression");
    EXPECT_EQ(GetRegexErrorMessage(static_cast<rc::error_type>(14)), u"Conflicting regex grammar options");
#endif
    // 15 is the largest value the enumeration can hold; a code no table knows still gets words.
    EXPECT_FALSE(GetRegexErrorMessage(static_cast<rc::error_type>(15)).empty());
}

TEST(Errors, PatternsRejectedByTheFacility)
{
    // The codes are this platform's own: libstdc++ reports a leading '*' as a
    // parenthesis error and an unknown class name as a collating one.
    const std::pair<std::u16string, rc::error_type> table[] = {
        {u"(", rc::error_paren},         {u"[a", rc::error_brack},           {u"a{1", rc::error_brace},
        {u"a{2,1}", rc::error_badbrace}, {u"[b-a]", rc::error_range},        {u"*a", rc::error_paren},
        {u"(a)\\2", rc::error_backref},  {u"[[:nope:]]", rc::error_collate}, {u"[[.nope.]]", rc::error_collate},
        {u"a\\", rc::error_escape},      {u"x{99999}", rc::error_space},
    };
    // A fresh store for each pattern. Each failed compile offers the pattern back unchanged and
    // shows the three-line text for its code.
    for (const auto& [pattern, code] : table) {
        SCOPED_TRACE(Narrow(pattern));
        MatchResultStore store;
        EvaluationResult r = Evaluate(Search(pattern, u"abc"), store);
        EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
        ASSERT_TRUE(r.errorCode.has_value());
        EXPECT_EQ(*r.errorCode, code);
        EXPECT_EQ(r.matchPaneText, RegexErrorText(code));
        EXPECT_EQ(r.offeredPattern, pattern);
        EXPECT_EQ(store.MatchCount(), 0);
    }
}

TEST(Errors, ANulInAPosixPatternIsTheLibrarysOwnError)
{
    // Indexes 1 to 5 are BRE, ERE, awk, grep and egrep in the grammar table, and under libstdc++
    // each rejects the NUL with code 13.
    for (int grammar = 1; grammar < 6; ++grammar) {
        SCOPED_TRACE(grammar);
        MatchResultStore store;
        EvaluationRequest request = Search(std::u16string(u"a\0b", 3), u"abc");
        request.grammarIndex = grammar;
        EvaluationResult r = Evaluate(request, store);
        EXPECT_EQ(r.outcome, EvaluationOutcome::RegexError);
        ASSERT_TRUE(r.errorCode.has_value());
#if defined(__GLIBCXX__)
        EXPECT_EQ(RegexErrorCodeName(*r.errorCode), "error_type(13)");
        EXPECT_EQ(r.matchPaneText,
                  u"Error:\r\nregular expression error\r\nUnexpected null character in regular expression");
#endif
    }
}

TEST(Grammars, TableFollowsTheLanguageList)
{
    // The table follows the list's order. FindGrammar ignores case and gives nothing for an
    // unknown name.
    const char* names[] = {"ECMAScript", "BRE", "ERE", "awk", "grep", "egrep"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kGrammars[i].name, names[i]);
        EXPECT_EQ(FindGrammar(names[i]), i);
    }
    EXPECT_EQ(FindGrammar("ecmascript"), 0);
    EXPECT_EQ(FindGrammar("EGREP"), 5);
    EXPECT_FALSE(FindGrammar("perl").has_value());

    // A grep pattern splits alternatives at line feeds; BRE takes '+' literally.
    MatchResultStore store;
    Evaluate({u"a+", u"aa+", 1, false, false, false}, store);
    EXPECT_EQ(MatchTexts(store), std::vector<std::u16string>{u"a+"});
    // Under ERE, grammar 2, + repeats, so the same pattern matches "aa" and the trailing plus is
    // left unmatched.
    Evaluate({u"a+", u"aa+", 2, false, false, false}, store);
    EXPECT_EQ(MatchTexts(store), std::vector<std::u16string>{u"aa"});
}

} // namespace
