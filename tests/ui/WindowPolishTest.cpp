/*
 * Checks that the main dialog's small layout details hold up. These cover counter fields that show
 * long numbers whole at two font scales, FontToFit's shrinking, fields widening along their rows
 * and giving the room back, the frame of message boxes, and where the Web Help and Donate links
 * lead. init gives each test a fresh TemporaryProfile and records the desktop font. cleanup
 * restores that font and clears the message-box and browser seams, so no answerer or opener
 * carries over into the next test. The helpers above the class grab a label as an image and look
 * for its text's ink pixel by pixel, or compute how wide a label and its row may grow.
 */
#include "DialogDriver.h"
#include "TemporaryProfile.h"

#include "help/HelpPage.h"
#include "platform/MessageBox.h"
#include "platform/StaticControls.h"
#include "ui/MainDialogTemplate.h"
#include "ui/Resource.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

// The six count, index and length labels that VerifyWhole checks after each change of text.
const char* const kFields[] = {"IDC_MATCH_COUNTER", "IDC_MATCH_INDEX", "IDC_MATCH_LENGTH",
                               "IDC_GROUP_COUNTER", "IDC_GROUP_INDEX", "IDC_GROUP_LENGTH"};

// Whether a column of the field's inside holds nothing but its background.
bool ColumnIsBare(const QImage& image, const QRect& inside, int x, QRgb background)
{
    // Every pixel in column x is compared exactly with the background, so even a faint antialiased
    // edge of a glyph counts as ink.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        if (image.pixel(x, y) != background)
            return false;
    return true;
}

// A field shows its text whole: ink somewhere, none in the outer columns of its inside.
void VerifyWhole(DialogDriver& d, const char* name)
{
    auto* field = d.Find<QLabel>(name);
    // The grab is converted to RGB32 so that pixel() and the background sample taken below compare
    // values of one format.
    const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = field->devicePixelRatioF();
    // contentsRect is in logical pixels while the grab holds device pixels, so it is scaled by the
    // ratio. At ratio 2, an inside 100 wide spans 200 columns of the image.
    const QRect inside(field->contentsRect().topLeft() * ratio, field->contentsRect().size() * ratio);
    // The background is sampled at the inside's top-left corner, so the check relies on no glyph
    // reaching that pixel.
    const QRgb background = image.pixel(inside.left(), inside.top());
    bool ink = false;
    // The scan stops at the first column that holds ink.
    for (int x = inside.left(); x <= inside.right() && !ink; ++x)
        ink = !ColumnIsBare(image, inside, x, background);
    QVERIFY2(ink, qPrintable(QStringLiteral("%1 shows nothing of \"%2\"").arg(name, field->text())));
    // Two columns at each edge must be bare. Text cut off by a narrow field would leave ink in
    // them.
    for (int x : {inside.left(), inside.left() + 1, inside.right() - 1, inside.right()})
        QVERIFY2(ColumnIsBare(image, inside, x, background),
                 qPrintable(QStringLiteral("%1 cuts \"%2\" at column %3").arg(name, field->text()).arg(x)));
}

// The widgets come back in the order named. countersWidenBeforeTheirFontShrinks treats the front
// as the row's label, the back as its last button, and checks positions pairwise in this order.
QList<QWidget*> Row(DialogDriver& d, std::initializer_list<const char*> names)
{
    QList<QWidget*> row;
    for (const char* name : names)
        row.push_back(d.Find(name));
    return row;
}

// The width a field needs to show its text whole at its own font.
int Wanted(const QLabel* field)
{
    // The air is half the average character width, but never under 2 pixels. With an average width
    // of 7 it is 3. The same formula gives the room checked in
    // countersWidenBeforeTheirFontShrinks.
    const int air = std::max(2, field->fontMetrics().averageCharWidth() / 2);
    // Text advance, plus air on both sides, plus frame on both sides. For example 90 + 2×3 + 2×1 =
    // 98.
    return field->fontMetrics().horizontalAdvance(field->text()) + 2 * air + 2 * field->frameWidth();
}

// Where the next control on the row starts, or the window's inside ends.
int RightNeighbour(DialogDriver& d, const QList<QWidget*>& row)
{
    const QRect last = row.back()->geometry();
    // The limit starts at the dialog's width less a margin of 7 dialog units, converted to pixels
    // by MapDialogRect.
    int limit = d.dialog().width() - d.dialog().MapDialogRect(0, 0, 7, 0).width();
    // Only direct children that are visible, start at or past the last widget's right edge and
    // overlap it vertically can lower the limit. Group boxes are skipped because they are not
    // neighbours on the row. The smallest x wins.
    for (QWidget* other : d.dialog().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!row.contains(other) && other->isVisible() && other->x() >= last.right() && other->y() < last.bottom() &&
            other->y() + other->height() > last.top() && !qobject_cast<QGroupBox*>(other))
            limit = std::min(limit, other->x());
    return limit;
}

} // namespace

class WindowPolishTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // A fresh profile for each test keeps settings such as the recent list from leaking
        // between tests.
        m_profile = std::make_unique<TemporaryProfile>();
        QVERIFY(m_profile->isValid());
        // The font is saved because some tests change the application font; cleanup puts it back.
        m_font = QApplication::font();
    }

    void cleanup()
    {
        QApplication::setFont(m_font);
        MessageBoxSeam::SetAnswerer({});
        BrowserSeam::SetOpener({});
    }

    void sevenDigitNumbersShowWhole_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("desktop font") << 1.0;
        QTest::newRow("one and a half times") << 1.5;
    }

    // The dialog is built after the font is set, so its layout starts from the scaled font.
    void sevenDigitNumbersShowWhole()
    {
        QFETCH(qreal, scale);
        QFont font = m_font;
        font.setPointSizeF(m_font.pointSizeF() * scale);
        QApplication::setFont(font);
        DialogDriver d;

        // A subject of 16 MiB's order, pasted as a user would.
        const QString subject = QString(1009876, QChar(u'x')) + QStringLiteral("ab");
        QGuiApplication::clipboard()->setText(subject);
        auto* box = d.Find<QPlainTextEdit>("IDC_SUBJECT_EDIT");
        box->setFocus(Qt::MouseFocusReason);
        // Ctrl+V sends the text through the edit box's own paste handling instead of setPlainText.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a)(b)"));
        d.Click("IDC_GROUP_NEXT"); // nothing to step yet
        d.Click("IDC_SEARCH");
        d.Click("IDC_GROUP_NEXT");
        // The match starts at the 'a'. After one group step, the group index reads one further on,
        // where the 'b' of the second group sits.
        QCOMPARE(d.Text("IDC_MATCH_INDEX"), QStringLiteral("Index: 1009876"));
        QCOMPARE(d.Text("IDC_GROUP_INDEX"), QStringLiteral("Index: 1009877"));
        for (const char* field : kFields)
            VerifyWhole(d, field);

        // The widest texts the fields can get at 16 MiB.
        d.Find<QLabel>("IDC_MATCH_COUNTER")->setText(QStringLiteral("8888888 / 8888888"));
        d.Find<QLabel>("IDC_MATCH_INDEX")->setText(QStringLiteral("Index: 16777215"));
        d.Find<QLabel>("IDC_MATCH_LENGTH")->setText(QStringLiteral("Length: 16777216"));
        d.Find<QLabel>("IDC_GROUP_COUNTER")->setText(QStringLiteral("Exact match"));
        for (const char* field : kFields)
            VerifyWhole(d, field);
    }

    // FontToFit must return the font unchanged when the text exactly fills the width. With 90% of
    // that width it must return a smaller font whose text fits.
    void fittingShrinksOnlyWhatDoesNotFit()
    {
        const QFont font = QApplication::font();
        const QString text = QStringLiteral("Index: 1009876");
        const int wide = QFontMetrics(font).horizontalAdvance(text);
        QCOMPARE(FontToFit(font, text, wide), font);
        // The integer arithmetic truncates: a width of 105 gives 94.
        const QFont fitted = FontToFit(font, text, wide * 9 / 10);
        QVERIFY(fitted.pointSizeF() < font.pointSizeF());
        QVERIFY(QFontMetrics(fitted).horizontalAdvance(text) <= wide * 9 / 10);
        // No room at all: the font stops shrinking at the desktop's small font
        // (four fifths of the font where the desktop names none smaller).
        const int drawn = QFontInfo(font).pixelSize();
        const int small = QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pixelSize();
        // The floor is the smallest readable font's pixel size when that is below the drawn size.
        // Otherwise it is four fifths of the drawn size: drawn 15 with small 16 gives a floor of
        // 12.
        QVERIFY(QFontInfo(FontToFit(font, text, 1)).pixelSize() >= (small < drawn ? small : drawn * 4 / 5));
    }

    // Four rows: scales of 1 and 1.5, each with a seven-digit and an eight-digit number.
    void countersWidenBeforeTheirFontShrinks_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QString>("number");
        for (const qreal scale : {1.0, 1.5})
            for (const char* number : {"1234567", "12345678"})
                QTest::addRow("%s digits at %g times the font", number, scale) << scale << QString::fromLatin1(number);
    }

    // Long numbers widen their fields into the room beside the row of fields
    // (the step buttons move along) before any font shrinks; nothing on the
    // row comes over anything else or over a label's words; short numbers
    // give the room back.
    void countersWidenBeforeTheirFontShrinks()
    {
        QFETCH(qreal, scale);
        QFETCH(QString, number);
        QFont font = m_font;
        font.setPointSizeF(m_font.pointSizeF() * scale);
        QApplication::setFont(font);
        DialogDriver d;
        // A short search stepped once into the groups fills every field with short numbers. The
        // geometry recorded now is compared again at the end.
        d.Search(QStringLiteral("(a)"), QStringLiteral("aa"));
        d.Click("IDC_GROUP_NEXT");
        const QList<QWidget*> matchRow = Row(d, {"IDC_MATCHES_LABEL", "IDC_MATCH_PREV", "IDC_MATCH_COUNTER",
                                                 "IDC_MATCH_INDEX", "IDC_MATCH_LENGTH", "IDC_MATCH_NEXT"});
        const QList<QWidget*> groupRow = Row(d, {"IDC_GROUPS_LABEL", "IDC_GROUP_PREV", "IDC_GROUP_COUNTER",
                                                 "IDC_GROUP_INDEX", "IDC_GROUP_LENGTH", "IDC_GROUP_NEXT"});
        // before holds twelve rectangles, match row first, so index 3 is IDC_MATCH_INDEX.
        QList<QRect> before;
        for (QWidget* w : matchRow + groupRow)
            before.push_back(w->geometry());

        // A seven-digit index beside short neighbours shows whole: in a wider
        // field, and where the room runs out, in a font no smaller than allowed.
        for (const char* name : {"IDC_MATCH_INDEX", "IDC_GROUP_INDEX"})
            d.Find<QLabel>(name)->setText("Index: " + number);
        // Idle lets any pending relayout run before geometry is measured.
        d.Idle();
        // Only with seven digits must the match index field have grown. For each index field, the
        // font FontToFit gives at its current width must fit the text inside the air.
        if (number.size() == 7) {
            QVERIFY(d.Find("IDC_MATCH_INDEX")->width() > before[3].width());
            for (const char* name : {"IDC_MATCH_INDEX", "IDC_GROUP_INDEX"}) {
                auto* field = d.Find<QLabel>(name);
                const int air = std::max(2, field->fontMetrics().averageCharWidth() / 2);
                // The room is the contents width less the air on both sides, the same padding
                // Wanted adds.
                const int room = field->contentsRect().width() - 2 * air;
                QVERIFY2(QFontMetrics(FontToFit(field->font(), field->text(), room)).horizontalAdvance(field->text()) <=
                             room,
                         name);
            }
        }

        // Every field long: still in order and clear of each other.
        for (const char* prefix : {"IDC_MATCH", "IDC_GROUP"}) {
            d.Find<QLabel>(qPrintable(QStringLiteral("%1_COUNTER").arg(prefix)))->setText(number + " / " + number);
            d.Find<QLabel>(qPrintable(QStringLiteral("%1_INDEX").arg(prefix)))->setText("Index: " + number);
            d.Find<QLabel>(qPrintable(QStringLiteral("%1_LENGTH").arg(prefix)))->setText("Length: " + number);
        }
        d.Idle();
        // A gap of two dialog units in pixels. The +1 allowances below absorb rounding.
        const int gap = d.dialog().MapDialogRect(0, 0, 2, 0).width();
        const QList<QWidget*> rows[] = {matchRow, groupRow};
        for (const QList<QWidget*>& row : rows) {
            // The label's words, then the buttons and fields in their order, each clear of the next.
            auto* label = qobject_cast<QLabel*>(row.front());
            // The label ends where its words end: the smaller of its width and its size hint, so a
            // label stretched past its text leaves no false room.
            int end = label->x() + std::min(label->width(), label->sizeHint().width());
            bool short_ = false;
            for (QWidget* w : row.mid(1)) {
                // Each widget must start at or after the end of the one before it, so no two
                // overlap.
                QVERIFY2(w->x() >= end, qPrintable(w->objectName()));
                end = w->x() + w->width();
                // A ColouredStatic narrower than Wanted has too little width for its text at its
                // font, so it is short of room.
                if (auto* field = qobject_cast<ColouredStatic*>(w))
                    short_ = short_ || Wanted(field) > field->width();
            }
            QVERIFY2(end <= d.dialog().width(), qPrintable(row.back()->objectName()));
            // A field short of room: there was none left beside the row.
            if (short_) {
                // When a field is short, the row must have used up its room on both sides. At most
                // a gap may remain after the label's words, and the last button must reach within
                // a gap of RightNeighbour.
                const int roomLeft = row[1]->x() - (label->x() + std::min(label->width(), label->sizeHint().width()));
                QVERIFY2(roomLeft <= gap + 1, qPrintable(QString::number(roomLeft)));
                QVERIFY2(row.back()->x() + row.back()->width() + gap + 1 >= RightNeighbour(d, row),
                         qPrintable(row.back()->objectName()));
            }
        }
        // Searching again brings short numbers back, and every widget must return exactly to its
        // first geometry.
        d.Search(QStringLiteral("(a)"), QStringLiteral("aa"));
        d.Click("IDC_GROUP_NEXT");
        QList<QRect> after;
        for (QWidget* w : matchRow + groupRow)
            after.push_back(w->geometry());
        QCOMPARE(after, before);
    }

    // Questions and notices are dialogs: a title and a close box, nothing to minimise or maximise.
    void messageBoxesHaveADialogsFrame()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("a"));
        Qt::WindowFlags flags;
        // The zero-delay timer fires within the modal loop the click opens. It records the active
        // box's flags, then rejects the box so the click returns.
        QTimer::singleShot(0, this, [&flags] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            flags = box->windowFlags();
            box->reject();
        });
        d.Click("IDC_RECENT_CLEAR_ALL");
        // WindowType_Mask isolates the type bits from the hints.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(d.Find<QAbstractItemView>("IDC_RECENT_LIST")->model()->rowCount(), 1); // the close box answers No
    }

    // With no site configured (the tests' build), Web Help and F1 open the page shipped with the program.
    void webHelpOpensTheShippedPage()
    {
        QList<QUrl> opened;
        // The opener records each address and reports success, so no message is expected.
        BrowserSeam::SetOpener([&opened](const QUrl& address) {
            opened << address;
            return true;
        });
        QStringList& messages = RecordMessages();
        DialogDriver d;
        ClickLink(d, "IDC_LINK_HELP");
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened[0].isLocalFile());
        QFile page(opened[0].toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString html = QString::fromUtf8(page.readAll());
        // Phrases the shipped page must contain.
        for (const char* part : {"The six grammars side by side", "egrep", "Back-references", "Index and length",
                                 "Ignore Whitespace", "glyphwick-cli", "<kbd>F1</kbd>"})
            QVERIFY2(html.contains(QLatin1String(part)), part);

        OpenHelpPage(&d.dialog()); // what F1 calls
        QCOMPARE(opened.size(), 2);
        // F1 opens the very same address as the link.
        QCOMPARE(opened[1], opened[0]);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    void linksThatLeadNowhereSaySo()
    {
        // An opener that fails must lead to exactly one message: caption "Web Help", with text
        // naming the page's path.
        BrowserSeam::SetOpener([](const QUrl&) { return false; });
        QStringList& messages = RecordMessages();
        DialogDriver d;
        ClickLink(d, "IDC_LINK_HELP");
        QCOMPARE(messages.size(), 1);
        // Messages read "caption|text", as RecordMessages builds them.
        QVERIFY2(messages[0].startsWith(QStringLiteral("Web Help|")), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral("/help/index.html")), qPrintable(messages[0]));

        // Donate has no page without a site, and says so without trying.
        bool tried = false;
        // The assignment yields true, so a call would both succeed and set tried. The test expects
        // no call at all.
        BrowserSeam::SetOpener([&tried](const QUrl&) { return tried = true; });
        ClickLink(d, "IDC_LINK_DONATE");
        QVERIFY(!tried);
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[1].startsWith(QStringLiteral("Donate|No web site")), qPrintable(messages[1]));
        // The notice leaves the dialog open.
        QVERIFY(d.dialog().isVisible());
    }

    void aConfiguredSiteTakesBothLinks()
    {
        const QString site = QStringLiteral("https://example.org");
        // LinkAddress adds each link's path to the site. With no site, Donate gets an empty
        // address.
        QCOMPARE(LinkAddress(kHelpLink, site),
                 QUrl(QStringLiteral("https://example.org/support/glyphwick/glyphwick_documentation.php")));
        QCOMPARE(LinkAddress(kDonateLink, site), QUrl(QStringLiteral("https://example.org/donate.php")));
        QVERIFY(LinkAddress(kDonateLink, QString()).isEmpty());
    }

    void anInstalledProgramFindsItsOwnPageElseTheBuildTreesOne()
    {
        // A fake install prefix holds bin and share/glyphwick/help/index.html. Looked up from its
        // bin folder, FindHelpPage must return that page.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/glyphwick/help")));
        const QString installed = prefix.filePath(QStringLiteral("share/glyphwick/help/index.html"));
        QFile file(installed);
        // The page is created empty; only its presence at that path is tested.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Canonical paths are compared, so a temporary folder reached through a symbolic link
        // still compares equal.
        QCOMPARE(FindHelpPage(prefix.filePath(QStringLiteral("bin"))), QFileInfo(installed).canonicalFilePath());

        QTemporaryDir elsewhere;
        // From a folder with no share tree beside it, the lookup must still find a page, and one
        // other than the installed one.
        const QString built = FindHelpPage(elsewhere.path());
        QVERIFY(!built.isEmpty());
        QVERIFY(built != QFileInfo(installed).canonicalFilePath());
    }

private:
    static QStringList& RecordMessages()
    {
        // A static list lets the captureless answerer append to it and keeps the returned
        // reference valid. Each call clears it, so messages from earlier tests are dropped.
        static QStringList messages;
        messages.clear();
        MessageBoxSeam::SetAnswerer([](const std::u16string& text, const std::u16string& caption) {
            messages << ToQString(caption) + QLatin1Char('|') + ToQString(text);
            // Every message box is recorded and answered IDYES.
            return int(IDYES);
        });
        return messages;
    }

    static void ClickLink(DialogDriver& d, const char* name)
    {
        auto* link = d.Find<QLabel>(name);
        const int height = link->height();
        // The click lands 6 pixels in, or mid-width on a narrower label, at half height. Idle then
        // lets the link's handler run before the caller checks.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(std::min(6, link->width() / 2), height / 2));
        d.Idle();
    }

    std::unique_ptr<TemporaryProfile> m_profile;
    QFont m_font;
};

QTEST_MAIN(WindowPolishTest)
#include "WindowPolishTest.moc"
