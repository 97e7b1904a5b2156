// The result on show on its own: two bare boxes, no dialog.
#include "results/ShownResult.h"
#include "eval/Evaluation.h"
#include "platform/RichEdit.h"
#include "results/BoxLayout.h"
#include "results/HighlightPainter.h"
#include "results/Highlighting.h"

#include <QTest>

namespace {

// Only which member is which matters here: the tests compare painted backgrounds against
// matchSelected and matchOther by name, never against these values.
const HighlightColours kColours{QColor(192, 255, 144), QColor(186, 196, 254), QColor(255, 0, 0), QColor(0, 0, 255),
                                QColor(120, 120, 120)};

// Match and group highlighting are both on, so every Show in these tests paints both kinds of
// colour.
HighlightOptions Both()
{
    HighlightOptions options;
    options.matches = true;
    options.groups = true;
    return options;
}

} // namespace

class ShownResultTest : public QObject {
    Q_OBJECT

    // Boxes holding pattern and subject, and a run of them on show.
    struct Fixture {
        // The boxes are the widgets. The CRichEditCtrl wrappers attach to them, and ShownResult
        // reads and paints through the wrappers.
        RichEditBox patternBox, subjectBox;
        CRichEditCtrl pattern, subject;
        std::unique_ptr<ShownResult> shown;

        Fixture(const std::u16string& p, const std::u16string& s)
        {
            // Attach comes first because SetWindowText puts its text into whichever box the
            // wrapper is attached to.
            pattern.Attach(&patternBox);
            subject.Attach(&subjectBox);
            pattern.SetWindowText(p);
            subject.SetWindowText(s);
            // Colour goes where the boxes show.
            patternBox.show();
            subjectBox.show();
            QCoreApplication::processEvents();
            // ShownResult is built only once the text is in place, and Run then puts a first
            // result on show, so every test starts from a shown result.
            shown = std::make_unique<ShownResult>(pattern, subject, kColours);
            Run();
        }

        void Run()
        {
            // BeginRun hands out the store to fill. withdrawPutsBack… shows that meanwhile the
            // shown store has no matches but keeps its last subject.
            MatchResultStore working = shown->BeginRun();
            EvaluationRequest request;
            request.pattern = pattern.GetWindowText();
            request.subject = subject.GetWindowText();
            Evaluate(request, working);
            auto layout = LayoutForBox(working, WindowOptions::LineBreaks::CrLf);
            // SetRanWith follows Show. Later Edited calls compare the boxes against what this run
            // read.
            shown->Show(std::move(working), std::move(layout), Both());
            shown->SetRanWith(WindowOptions{});
        }
    };

private slots:
    void stepsAndGoToMoveTheCurrentMatchAndItsColour()
    {
        // The subject has three matches: "ab" at 0, "a" at 3 and "ab" at 5. So position 3 starts
        // match 1, and position 2 is the space between matches.
        Fixture f(u"(a)(b)?", u"ab a ab");
        const MatchResultStore& store = f.shown->Store();
        QCOMPARE(store.MatchCount(), 3);
        QCOMPARE(store.m_currentMatch, 0);
        QCOMPARE(f.subject.BackgroundAt(0), kColours.matchSelected);
        QCOMPARE(f.subject.BackgroundAt(3), kColours.matchOther);

        // StepMatch returns false at either end and leaves the current match where it was.
        QVERIFY(!f.shown->StepMatch(-1)); // nothing before the first
        QVERIFY(f.shown->StepMatch(+1));
        QCOMPARE(store.m_currentMatch, 1);
        QCOMPARE(f.subject.BackgroundAt(3), kColours.matchSelected);
        QCOMPARE(f.subject.BackgroundAt(0), kColours.matchOther);

        QVERIFY(f.shown->GoTo(2));
        QVERIFY(!f.shown->StepMatch(+1));
        // The current group is saved first, so only the step of one is checked, whatever group
        // GoTo chose.
        const std::int32_t group = store.m_currentGroup;
        QVERIFY(f.shown->StepGroup(+1));
        QCOMPARE(store.m_currentGroup, group + 1);

        QCOMPARE(f.shown->MatchAt(3), 1);
        // MatchAt gives -1 for a position that no match covers.
        QCOMPARE(f.shown->MatchAt(2), -1);
    }

    void anEditDiscardsTheResultUnlessTheBoxesStillHoldWhatRan()
    {
        Fixture f(u"a", u"aa");
        // With both boxes unchanged, Edited discards nothing and the result stays on show.
        QVERIFY(!f.shown->Edited(false)); // nothing changed
        QVERIFY(f.shown->Store().HoldsResult());

        f.pattern.SetWindowText(u" a ");
        QVERIFY(!f.shown->Edited(true)); // read without whitespace it is what ran
        QVERIFY(f.shown->Store().HoldsResult());

        f.subject.SetWindowText(u"aab");
        // Adding "b" changes the subject, so the edit no longer fits what ran. Edited reports the
        // discard, and the store is left empty.
        QVERIFY(f.shown->Edited(true));
        QVERIFY(!f.shown->Store().HoldsResult());
        QCOMPARE(f.shown->Store().MatchCount(), 0);
        QVERIFY(!f.shown->Edited(true)); // nothing left to discard
    }

    void withdrawPutsBackTheResultAndClearLeavesTheMode()
    {
        Fixture f(u"a", u"aa");
        MatchResultStore working = f.shown->BeginRun();
        QCOMPARE(f.shown->Store().MatchCount(), 0);
        QCOMPARE(f.shown->Store().m_lastSubject, std::u16string(u"aa")); // what a repaint meanwhile reads
        EvaluationRequest request{u"b", u"aa"};
        Evaluate(request, working);
        // With no layout, Show returns the store it replaced. That is the one BeginRun emptied,
        // hence no matches.
        MatchResultStore previous = f.shown->Show(std::move(working), nullptr, Both());
        QCOMPARE(previous.MatchCount(), 0);
        // Withdraw puts that store back, so the subject a repaint would read is again "aa".
        f.shown->Withdraw(std::move(previous));
        QCOMPARE(f.shown->Store().m_lastSubject, std::u16string(u"aa"));

        // The argument to Clear is what m_exactMode holds afterwards. The matches go, and the
        // current index drops to -1.
        f.shown->Clear(true);
        QVERIFY(f.shown->Store().m_exactMode);
        QCOMPARE(f.shown->Store().MatchCount(), 0);
        QCOMPARE(f.shown->Store().m_currentMatch, -1);
    }
};

QTEST_MAIN(ShownResultTest)
#include "ShownResultTest.moc"
