// The recent list on its own: a bare list box and a profile in memory.
#include "recent/RecentList.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "recent/ProfileFile.h"

#include <QFile>
#include <QListView>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Gives the entries' texts in list order, so one comparison checks both content and order.
QStringList Texts(const RecentList& recent)
{
    QStringList texts;
    for (std::size_t i = 0; i < recent.Entries().Size(); ++i)
        texts << ToQString(recent.Entries()[i].Text());
    return texts;
}

// This process's resident memory, in bytes.
qint64 ResidentBytes()
{
    // Reads the VmRSS line of /proc/self/status, which Linux gives in kB, hence the times 1024;
    // with no such file or line it returns 0, so the growth measured between two calls is then 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

class RecentListTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are built in declaration order, so the view exists before the constructor
        // attaches the box to it, and destroyed in reverse, so the recent list and the box go
        // before the view.
        std::unique_ptr<QListView> widget{NewListBoxWidget(nullptr)};
        CListBox box;
        RecentList recent{box};
        Fixture() { box.Attach(widget.get()); }
        // Counts rows in the view's model, which is what the box shows, as against the entries the
        // list holds.
        int Rows() const { return widget->model()->rowCount(); }
        void Pick(int row) { widget->setCurrentIndex(widget->model()->index(row, 0)); }
    };

private slots:
    // Runs after every test function, so an answerer set by one test never answers for the next.
    void cleanup() { MessageBoxSeam::SetAnswerer({}); }

    void addKeepsEachPatternOnceInFirstOrder()
    {
        Fixture f;
        // The second "b" is dropped and the first keeps its place; "B" differs only in case and
        // stays as its own entry, and the CR LF survives inside its entry.
        for (const char16_t* pattern : {u"b", u"a", u"b", u"B", u"line\r\nbreak"})
            f.recent.Add(pattern);
        QCOMPARE(Texts(f.recent), (QStringList{"b", "a", "B", "line\r\nbreak"}));
        QCOMPARE(f.Rows(), 4);
        QVERIFY(!f.recent.Selected());
    }

    void removeAndClearActOnYesOnly()
    {
        Fixture f;
        for (const char16_t* pattern : {u"a", u"b", u"c"})
            f.recent.Add(pattern);
        // The answerer captures answer by reference, so setting answer later changes the reply
        // without a new answerer; asked records each question's text.
        int answer = IDNO;
        QStringList asked;
        MessageBoxSeam::SetAnswerer([&](const std::u16string& text, const std::u16string&) {
            asked << ToQString(text);
            return answer;
        });
        f.recent.RemoveSelected(nullptr); // nothing selected: nothing asked
        QVERIFY(asked.isEmpty());

        // Row 1 is "b"; with IDNO the list stays whole, and only once the answer becomes IDYES
        // does "b" go.
        f.Pick(1);
        QCOMPARE(ToQString(f.recent.Selected()->Text()), QStringLiteral("b"));
        f.recent.RemoveSelected(nullptr);
        QCOMPARE(Texts(f.recent), (QStringList{"a", "b", "c"}));
        answer = IDYES;
        f.recent.RemoveSelected(nullptr);
        QCOMPARE(Texts(f.recent), (QStringList{"a", "c"}));
        QCOMPARE(f.Rows(), 2);
        QVERIFY2(asked.last().endsWith(QStringLiteral("b")), qPrintable(asked.last()));

        // ClearAll still meets the IDYES answer, so it empties both the list and the box.
        f.recent.ClearAll(nullptr);
        QVERIFY(f.recent.Empty());
        QCOMPARE(f.Rows(), 0);
    }

    // What one copy stores, the next one loads; entries another copy added
    // meanwhile stay, and an entry this copy removed goes.
    void storeMergesWithTheProfileAndLoadReadsItBack()
    {
        ProfileValues profile;
        {
            // Each copy lives in its own scope, so only the profile carries entries from one copy
            // to the next.
            Fixture first;
            first.recent.Add(u"kept");
            first.recent.Add(u"multi\r\nline");
            first.recent.Store(profile);
        }
        Fixture second;
        second.recent.Load(profile);
        QCOMPARE(Texts(second.recent), (QStringList{"kept", "multi\r\nline"}));
        QCOMPARE(second.Rows(), 2);

        {
            Fixture other; // another copy saves an entry of its own meanwhile
            other.recent.Load(profile);
            other.recent.Add(u"theirs");
            other.recent.Store(profile);
        }
        // Row 0 of second is "kept"; storing after its removal drops it from the profile, while
        // "theirs", stored by the other copy after second loaded, stays.
        MessageBoxSeam::SetAnswerer([](const std::u16string&, const std::u16string&) { return int(IDYES); });
        second.Pick(0);
        second.recent.RemoveSelected(nullptr);
        second.recent.Store(profile);

        Fixture third;
        third.recent.Load(profile);
        QCOMPARE(Texts(third.recent), (QStringList{"multi\r\nline", "theirs"}));
    }

    void anUnreadableValueLoadsNothing()
    {
        // A value that does not read as a list of entries leaves the list empty instead of failing
        // the load.
        ProfileValues profile = ProfileValues::Parse(std::string("[AppData]\nRecentExpressions=@Variant(\\0\\0)\n"));
        Fixture f;
        f.recent.Load(profile);
        QVERIFY(f.recent.Empty());
    }

    // Rows without a copy cost the list box nothing each: ten million of
    // them open at once. Shown, a row asks for its start only.
    void rowsWithoutCopyHoldNothing()
    {
        Fixture f;
        std::vector<std::size_t> asked;
        // The row text callback records the length limit of each call; row r gives "row " plus (r
        // % 10) + 1 x's, so row 999999 gives ten x's and row 3 gives four.
        f.box.SetRowText([&asked](int row, std::size_t maxLength) {
            asked.push_back(maxLength);
            return std::u16string(u"row ") + std::u16string(std::size_t(row % 10) + 1, u'x');
        });
        const qint64 before = ResidentBytes();
        // Adding a million rows must grow resident memory by under 16 MiB and must not call the
        // callback at all.
        f.box.AddRows(1'000'000);
        const qint64 grown = ResidentBytes() - before;
        QCOMPARE(f.Rows(), 1'000'000);
        QVERIFY2(grown < 16 * 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY(asked.empty());

        // Reading a row through the model asks for a bounded start, under 1000 units; GetText asks
        // with npos for the whole text.
        QCOMPARE(f.widget->model()->index(999'999, 0).data().toString(), QStringLiteral("row xxxxxxxxxx"));
        QVERIFY(!asked.empty() && asked.back() < 1000); // the start, not the whole entry
        QCOMPARE(ToQString(f.box.GetText(3)), QStringLiteral("row xxxx"));
        QCOMPARE(asked.back(), std::u16string::npos); // the whole, when asked for it
    }
};

QTEST_MAIN(RecentListTest)
#include "RecentListTest.moc"
