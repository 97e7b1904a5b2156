/*
 * Qt Test cases for the main dialog's layout. At the default size, controls sit where the dialog
 * template puts them, and a resize changes only the edit boxes and the two panes. The smallest
 * window must fit a small screen even with a larger font. Saved geometry comes back, and bad saved
 * values fall back to the default. Each slot builds a fresh DialogDriver on a profile that init()
 * empties, and cleanup() puts the application font back so one case's scaling never reaches the
 * next. VerifyTidy is the shared check on every layout.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "recent/ProfileFile.h"
#include "ui/MainDialogTemplate.h"
#include "ui/Resource.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include <functional>

namespace {

QWidget* Control(DialogDriver& d, int id)
{
    return d.dialog().GetDlgItem(id);
}

// The controls a user sees, but the frame, whose title sits over its contents by design.
QList<QWidget*> SeenControls(DialogDriver& d)
{
    // Goes through the template rows in order and picks, for each row, a direct child with a
    // matching dialogControlId that is visible and is not a group box. For IDC_STATIC the first
    // free match is kept, so labels sharing that id are each taken by a separate row. For other
    // ids the last match wins. A row with no visible control adds nothing.
    QList<QWidget*> seen;
    for (const ControlTemplate& row : MainDialogTemplate().controls) {
        QWidget* w = nullptr;
        for (QWidget* child : d.dialog().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->property("dialogControlId").toInt() == row.id && (row.id != IDC_STATIC || !w) &&
                child->isVisibleTo(&d.dialog()) && !qobject_cast<QGroupBox*>(child) && !seen.contains(child))
                w = child;
        if (w)
            seen.push_back(w);
    }
    return seen;
}

// Gives a label for failure messages: the object name, then the label text, then "?".
QString Name(QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return QStringLiteral("?");
}

// Every control inside the window between the bars, none over another.
void VerifyTidy(DialogDriver& d)
{
    // The band between the bars. With the menu bar's bottom at 20 and the status bar's top at 500,
    // y is 21 and the height is 500 - 20 - 1 = 479, covering rows 21 to 499.
    const QRect inside(0, d.Find<QMenuBar>("menuBar")->geometry().bottom() + 1, d.dialog().width(),
                       d.Find<QStatusBar>("statusBar")->geometry().top() -
                           d.Find<QMenuBar>("menuBar")->geometry().bottom() - 1);
    const QList<QWidget*> seen = SeenControls(d);
    for (QWidget* w : seen) {
        // The whole rectangle must lie in the band, not just its corner.
        QVERIFY2(inside.contains(w->geometry()), qPrintable(Name(w)));
        QVERIFY2(w->width() > 0 && w->height() > 0, qPrintable(Name(w)));
        // Every ordered pair is tested, so an overlap is reported from both sides.
        for (QWidget* other : seen)
            if (other != w)
                QVERIFY2(!w->geometry().intersects(other->geometry()),
                         qPrintable(Name(w) + QStringLiteral(" over ") + Name(other)));
    }
}

// Writes the raw string as the saved window geometry, for the next DialogDriver to start from.
void StoreGeometry(const QString& value)
{
    ChangeProfile([&](ProfileValues& values) { values.Set("Session", "window.geometry", value.toStdU16String()); });
}

// Controls whose size must not change when the window is resized in either direction.
constexpr int kKeepSize[] = {IDC_SEARCH,      IDC_EXACT_MATCH,      IDC_RECENT_USE,       IDC_RECENT_CLEAR_ALL,
                             IDC_LANGUAGE,    IDC_IGNORE_CASE,      IDC_MATCH_COUNTER,    IDC_GROUP_LENGTH,
                             IDC_MATCH_PREV,  IDC_GROUP_NEXT,       IDC_HIGHLIGHT_GROUPS, IDC_LEGEND_GROUP_INACTIVE,
                             IDC_LINK_DONATE, IDC_HIGHLIGHT_MATCHES};

} // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Without a valid temporary profile, no case can run.
    void initTestCase() { QVERIFY(m_profile.isValid()); }
    void init()
    {
        // Clears the profile so geometry saved by an earlier case does not change this one's
        // starting size.
        ChangeProfile([](ProfileValues& values) { values = ProfileValues(); });
        // Kept so cleanup() can undo the font scaling done by the font cases.
        m_font = QApplication::font();
    }
    void cleanup() { QApplication::setFont(m_font); }

    void atItsDefaultSizeTheWindowIsTheTemplate()
    {
        DialogDriver d;
        QCOMPARE(d.dialog().size(), d.dialog().TemplateSize());
        // The window can be maximised and can grow past its template width.
        QVERIFY(d.dialog().windowFlags() & Qt::WindowMaximizeButtonHint);
        QVERIFY(d.dialog().maximumSize().width() > d.dialog().TemplateSize().width());
        // Template coordinates start below the menu bar, so every expected rectangle is moved down
        // by its height.
        const int top = d.Find<QMenuBar>("menuBar")->height();
        for (const ControlTemplate& row : MainDialogTemplate().controls) {
            // The language box keeps clear of its frame's title; the legends make room for their box's words.
            if (row.id == IDC_STATIC || row.id == IDC_LANGUAGE || row.id == IDC_LEGEND_GROUP_SELECTED ||
                row.id == IDC_LEGEND_GROUP_OTHER)
                continue;
            // Converts template units to pixels, then applies the menu bar offset.
            const QRect expected = d.dialog().MapDialogRect(row.x, row.y, row.width, row.height).translated(0, top);
            const QRect r = Control(d, row.id)->geometry();
            QCOMPARE(r.topLeft(), expected.topLeft());
            // Only the position is compared for these styles, because their sizes are allowed to
            // differ from the template.
            if (row.style != ControlStyle::CheckBox && row.style != ControlStyle::DropList &&
                row.style != ControlStyle::LabelCentredVertically && row.style != ControlStyle::Field)
                QCOMPARE(r.size(), expected.size());
        }
        VerifyTidy(d);
    }

    void extraSizeGoesToTheBoxesAndPanes_data()
    {
        QTest::addColumn<int>("dw");
        QTest::addColumn<int>("dh");
        QTest::newRow("wider") << 301 << 0;
        QTest::newRow("taller") << 0 << 257;
        QTest::newRow("both") << 520 << 380;
        // Negative rows shrink the window, so the boxes must give up height.
        QTest::newRow("lower") << 0 << -60;
        QTest::newRow("wider and lower") << 200 << -60;
    }

    void extraSizeGoesToTheBoxesAndPanes()
    {
        QFETCH(int, dw);
        QFETCH(int, dh);
        DialogDriver d;
        const QSize base = d.dialog().size();
        // Records each control's size and place before the resize, for comparison afterwards.
        std::map<int, QRect> before;
        for (const ControlTemplate& row : MainDialogTemplate().controls)
            if (row.id != IDC_STATIC)
                before[row.id] = Control(d, row.id)->geometry();
        d.dialog().resize(base + QSize(dw, dh));
        d.Idle();
        QCOMPARE(d.dialog().size(), base + QSize(dw, dh));
        auto grown = [&](int id) { return Control(d, id)->size() - before[id].size(); };

        // The width goes to the boxes whole and to each pane half.
        QCOMPARE(grown(IDC_PATTERN_EDIT).width(), dw);
        QCOMPARE(grown(IDC_SUBJECT_EDIT).width(), dw);
        // The width growth splits between the panes. With dw = 301, the match pane gains 150 or
        // 151 and the group pane gains the rest.
        QVERIFY(std::abs(grown(IDC_MATCH_TEXT).width() - dw / 2) <= 1);
        QCOMPARE(grown(IDC_MATCH_TEXT).width() + grown(IDC_GROUP_TEXT).width(), dw);
        // The height: most to the subject box; a smaller window takes it from the boxes only.
        const int pattern = grown(IDC_PATTERN_EDIT).height();
        const int subject = grown(IDC_SUBJECT_EDIT).height();
        const int panes = grown(IDC_MATCH_TEXT).height();
        QCOMPARE(grown(IDC_GROUP_TEXT).height(), panes);
        // Height changes go only to the boxes and panes, so the three shares add up to dh exactly.
        // With dh = -60, the panes stay at 0 and both boxes shrink.
        QCOMPARE(pattern + subject + panes, dh);
        if (dh > 0) {
            QVERIFY(subject > pattern && subject > panes && pattern > 0 && panes > 0);
        } else if (dh < 0) {
            QCOMPARE(panes, 0);
            QVERIFY(pattern < 0 && subject < 0);
        }
        for (int id : kKeepSize)
            QCOMPARE(Control(d, id)->size(), before[id].size());
        // The right-hand column keeps its place beside the boxes.
        QCOMPARE(Control(d, IDC_SEARCH)->x() - Control(d, IDC_SUBJECT_EDIT)->geometry().right(),
                 before[IDC_SEARCH].x() - before[IDC_SUBJECT_EDIT].right());
        QCOMPARE(Control(d, IDC_SEARCH)->y() - Control(d, IDC_SUBJECT_EDIT)->geometry().bottom(),
                 before[IDC_SEARCH].y() - before[IDC_SUBJECT_EDIT].bottom());
        VerifyTidy(d);
    }

    void theSmallestWindowFitsASmallScreenAtALargeFont_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("one and a half times") << 1.5;
    }

    void theSmallestWindowFitsASmallScreenAtALargeFont()
    {
        QFETCH(qreal, scale);
        QFont font = m_font;
        // A scale of 1.5 makes the desktop point size half as large again.
        font.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(font);
        DialogDriver d;
        const QSize least = d.dialog().minimumSize();
        // The minimum height must be below the template height, so the window can shrink.
        QVERIFY(least.height() < d.dialog().TemplateSize().height());
        // A 1366x768 screen less a panel and the window's title and frame.
        QVERIFY2(least.width() <= 1366 - 16 && least.height() <= 768 - 32 - 40,
                 qPrintable(QStringLiteral("%1x%2").arg(least.width()).arg(least.height())));
        d.dialog().resize(least);
        d.Idle();
        QCOMPARE(d.dialog().size(), least);
        VerifyTidy(d);
        // The recent list still shows a line or two.
        QVERIFY(Control(d, IDC_RECENT_LIST)->height() >= 2 * d.dialog().fontMetrics().height());
    }

    void sizeAndPlaceComeBack()
    {
        QRect kept;
        {
            DialogDriver d;
            // Within the test screen, which is small.
            d.dialog().setGeometry(QRect(QPoint(0, 30), d.dialog().minimumSize() + QSize(0, 23)));
            d.Idle();
            kept = d.dialog().geometry();
            // Closing has to store the geometry, because the second driver is expected to come
            // back exactly at kept.
            d.dialog().close();
        }
        {
            DialogDriver d;
            QCOMPARE(d.dialog().geometry(), kept);
        }
        // The test screen is smaller than the window may be, so it is not
        // maximised here; what a maximised window keeps is its normal place.
        // What cannot be used leaves the default; a place off every screen comes back onto one.
        for (const char* junk : {"12,34", "a,b,c,d", "", "10,10,-5,-5"}) {
            StoreGeometry(QString::fromLatin1(junk));
            DialogDriver d;
            QCOMPARE(d.dialog().size(), d.dialog().TemplateSize());
        }
        // A place far off any screen and larger than it. The window must take the available screen
        // size, but no less than its minimum, and must overlap that screen.
        StoreGeometry(QStringLiteral("90000,90000,4000,3000"));
        DialogDriver d;
        const QRect screen = d.dialog().screen()->availableGeometry();
        QCOMPARE(d.dialog().size(), screen.size().expandedTo(d.dialog().minimumSize()));
        QVERIFY(screen.intersects(d.dialog().geometry()));
    }

    void boxesKeepTheWindowsFontAndStayInsideTheirFrame_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("one and a half times") << 1.5;
    }

    void boxesKeepTheWindowsFontAndStayInsideTheirFrame()
    {
        QFETCH(qreal, scale);
        QFont font = m_font;
        font.setPointSizeF(font.pointSizeF() * scale);
        QApplication::setFont(font);
        DialogDriver d;
        auto* groups = d.Find<QCheckBox>("IDC_HIGHLIGHT_GROUPS");
        // The checkbox must use the same font as its neighbour at every scale.
        QCOMPARE(groups->font(), d.Find("IDC_HIGHLIGHT_MATCHES")->font());
        // At least its preferred width, so its text is not clipped.
        QVERIFY(groups->width() >= groups->sizeHint().width());
        // Checking it shows the legends, which must then fit as well.
        groups->setChecked(true);
        d.Idle();
        VerifyTidy(d); // the legends beside it too
        // The language box lies inside the options frame, below its title.
        QGroupBox* frame = nullptr;
        // Takes the last group box found as the options frame.
        for (auto* group : d.dialog().findChildren<QGroupBox*>())
            frame = group;
        QVERIFY(frame);
        // The frame's contents rectangle is in its own coordinates, so it is moved by the frame's
        // position to compare with dialog-relative child geometry.
        const QRect inside = frame->contentsRect().translated(frame->pos());
        for (const char* name : {"IDC_LANGUAGE", "IDC_IGNORE_CASE", "IDC_IGNORE_WHITESPACE"})
            QVERIFY2(inside.contains(d.Find(name)->geometry()), name);
    }

    void statusBarFieldsStandApartAndOffTheEdge()
    {
        DialogDriver d;
        // A search fills every status field with text to measure.
        d.Search(QStringLiteral("a"), QStringLiteral("a"));
        auto* bar = d.Find<QStatusBar>("statusBar");
        // One em is the width of 'M' in the bar's font.
        const int em = bar->fontMetrics().horizontalAdvance(QLatin1Char('M'));
        // Where each field's text lies in the bar, left to right.
        std::vector<std::pair<int, int>> texts;
        for (const char* name : {"statusSummary", "statusRule", "statusLineBreaks", "statusLibrary"}) {
            auto* field = d.Find<QLabel>(name);
            const QRect inside = field->contentsRect();
            const int width = field->fontMetrics().horizontalAdvance(field->text());
            // The text is taken to start at the left of the label's contents, mapped into bar
            // coordinates, and to run for its advance width.
            const int left = field->mapTo(bar, inside.topLeft()).x();
            texts.emplace_back(left, left + width);
        }
        // Neighbouring texts must be at least two ems apart. The failure message gives the index
        // of the right-hand field.
        for (std::size_t i = 1; i < texts.size(); ++i)
            QVERIFY2(texts[i].first - texts[i - 1].second >= 2 * em, qPrintable(QString::number(i)));
        // The last text must end at least one em from the bar's right edge.
        QVERIFY(bar->width() - texts.back().second >= em);
    }

private:
    // Lives as long as the test object, so every case shares the one profile.
    TemporaryProfile m_profile;
    QFont m_font;
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowLayoutTest)
#include "WindowLayoutTest.moc"
