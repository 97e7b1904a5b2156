// The recent list on its own: a bare list box and a profile in memory.
#include "recent/RecentList.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"

#include <QListWidget>
#include <QTest>

namespace {

QStringList Texts(const RecentList& recent)
{
    QStringList texts;
    for (const RecentEntry& entry : recent.Entries())
        texts << ToQString(entry.Text());
    return texts;
}

} // namespace

class RecentListTest : public QObject {
    Q_OBJECT

    struct Fixture {
        QListWidget widget;
        CListBox box;
        RecentList recent{box};
        Fixture() { box.Attach(&widget); }
    };

private slots:
    void cleanup() { MessageBoxSeam::SetAnswerer({}); }

    void addKeepsEachPatternOnceInFirstOrder()
    {
        Fixture f;
        for (const char16_t* pattern : {u"b", u"a", u"b", u"B", u"line\r\nbreak"})
            f.recent.Add(pattern);
        QCOMPARE(Texts(f.recent), (QStringList{"b", "a", "B", "line\r\nbreak"}));
        QCOMPARE(f.widget.count(), 4);
        QVERIFY(!f.recent.Selected());
    }

    void removeAndClearActOnYesOnly()
    {
        Fixture f;
        for (const char16_t* pattern : {u"a", u"b", u"c"})
            f.recent.Add(pattern);
        int answer = IDNO;
        QStringList asked;
        MessageBoxSeam::SetAnswerer([&](const std::u16string& text, const std::u16string&) {
            asked << ToQString(text);
            return answer;
        });
        f.recent.RemoveSelected(nullptr); // nothing selected: nothing asked
        QVERIFY(asked.isEmpty());

        f.widget.setCurrentRow(1);
        QCOMPARE(ToQString(f.recent.Selected()->Text()), QStringLiteral("b"));
        f.recent.RemoveSelected(nullptr);
        QCOMPARE(Texts(f.recent), (QStringList{"a", "b", "c"}));
        answer = IDYES;
        f.recent.RemoveSelected(nullptr);
        QCOMPARE(Texts(f.recent), (QStringList{"a", "c"}));
        QCOMPARE(f.widget.count(), 2);
        QVERIFY2(asked.last().endsWith(QStringLiteral("b")), qPrintable(asked.last()));

        f.recent.ClearAll(nullptr);
        QVERIFY(f.recent.Empty());
        QCOMPARE(f.widget.count(), 0);
    }

    // What one copy stores, the next one loads; entries another copy added
    // meanwhile stay, and an entry this copy removed goes.
    void storeMergesWithTheProfileAndLoadReadsItBack()
    {
        ProfileValues profile;
        {
            Fixture first;
            first.recent.Add(u"kept");
            first.recent.Add(u"multi\r\nline");
            first.recent.Store(profile);
        }
        Fixture second;
        second.recent.Load(profile);
        QCOMPARE(Texts(second.recent), (QStringList{"kept", "multi\r\nline"}));
        QCOMPARE(second.widget.count(), 2);

        {
            Fixture other; // another copy saves an entry of its own meanwhile
            other.recent.Load(profile);
            other.recent.Add(u"theirs");
            other.recent.Store(profile);
        }
        MessageBoxSeam::SetAnswerer([](const std::u16string&, const std::u16string&) { return int(IDYES); });
        second.widget.setCurrentRow(0);
        second.recent.RemoveSelected(nullptr);
        second.recent.Store(profile);

        Fixture third;
        third.recent.Load(profile);
        QCOMPARE(Texts(third.recent), (QStringList{"multi\r\nline", "theirs"}));
    }

    void anUnreadableValueLoadsNothing()
    {
        ProfileValues profile = ProfileValues::Parse(std::string("[AppData]\nRecentExpressions=@Variant(\\0\\0)\n"));
        Fixture f;
        f.recent.Load(profile);
        QVERIFY(f.recent.Empty());
    }
};

QTEST_MAIN(RecentListTest)
#include "RecentListTest.moc"
