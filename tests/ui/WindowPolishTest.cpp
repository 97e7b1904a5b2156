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
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

const char* const kFields[] = {"IDC_MATCH_COUNTER", "IDC_MATCH_INDEX", "IDC_MATCH_LENGTH",
                               "IDC_GROUP_COUNTER", "IDC_GROUP_INDEX", "IDC_GROUP_LENGTH"};

// Whether a column of the field's inside holds nothing but its background.
bool ColumnIsBare(const QImage& image, const QRect& inside, int x, QRgb background)
{
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        if (image.pixel(x, y) != background)
            return false;
    return true;
}

// A field shows its text whole: ink somewhere, none in the outer columns of its inside.
void VerifyWhole(DialogDriver& d, const char* name)
{
    auto* field = d.Find<QLabel>(name);
    const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = field->devicePixelRatioF();
    const QRect inside(field->contentsRect().topLeft() * ratio, field->contentsRect().size() * ratio);
    const QRgb background = image.pixel(inside.left(), inside.top());
    bool ink = false;
    for (int x = inside.left(); x <= inside.right() && !ink; ++x)
        ink = !ColumnIsBare(image, inside, x, background);
    QVERIFY2(ink, qPrintable(QStringLiteral("%1 shows nothing of \"%2\"").arg(name, field->text())));
    for (int x : {inside.left(), inside.left() + 1, inside.right() - 1, inside.right()})
        QVERIFY2(ColumnIsBare(image, inside, x, background),
                 qPrintable(QStringLiteral("%1 cuts \"%2\" at column %3").arg(name, field->text()).arg(x)));
}

} // namespace

class WindowPolishTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_profile = std::make_unique<TemporaryProfile>();
        QVERIFY(m_profile->isValid());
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
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        d.Retype("IDC_PATTERN_EDIT", QStringLiteral("(a)(b)"));
        d.Click("IDC_GROUP_NEXT"); // nothing to step yet
        d.Click("IDC_SEARCH");
        d.Click("IDC_GROUP_NEXT");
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

    void fittingShrinksOnlyWhatDoesNotFit()
    {
        const QFont font = QApplication::font();
        const QString text = QStringLiteral("Index: 1009876");
        const int wide = QFontMetrics(font).horizontalAdvance(text);
        QCOMPARE(FontToFit(font, text, wide), font);
        const QFont fitted = FontToFit(font, text, wide * 2 / 3);
        QVERIFY(fitted.pointSizeF() < font.pointSizeF());
        QVERIFY(QFontMetrics(fitted).horizontalAdvance(text) <= wide * 2 / 3);
        // No room at all: the font stops shrinking where it would stop being readable.
        QVERIFY(FontToFit(font, text, 1).pointSizeF() >= font.pointSizeF() / 3 - 0.01);
    }

    // Questions and notices are dialogs: a title and a close box, nothing to minimise or maximise.
    void messageBoxesHaveADialogsFrame()
    {
        DialogDriver d;
        d.Search(QStringLiteral("a"), QStringLiteral("a"));
        Qt::WindowFlags flags;
        QTimer::singleShot(0, this, [&flags] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            flags = box->windowFlags();
            box->reject();
        });
        d.Click("IDC_RECENT_CLEAR_ALL");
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
        for (const char* part : {"The six grammars side by side", "egrep", "Back-references", "Index and length",
                                 "Ignore Whitespace", "glyphwick-cli", "<kbd>F1</kbd>"})
            QVERIFY2(html.contains(QLatin1String(part)), part);

        OpenHelpPage(&d.dialog()); // what F1 calls
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[1], opened[0]);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    void linksThatLeadNowhereSaySo()
    {
        BrowserSeam::SetOpener([](const QUrl&) { return false; });
        QStringList& messages = RecordMessages();
        DialogDriver d;
        ClickLink(d, "IDC_LINK_HELP");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("Web Help|")), qPrintable(messages[0]));
        QVERIFY2(messages[0].contains(QStringLiteral("/help/index.html")), qPrintable(messages[0]));

        // Donate has no page without a site, and says so without trying.
        bool tried = false;
        BrowserSeam::SetOpener([&tried](const QUrl&) { return tried = true; });
        ClickLink(d, "IDC_LINK_DONATE");
        QVERIFY(!tried);
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages[1].startsWith(QStringLiteral("Donate|No web site")), qPrintable(messages[1]));
        QVERIFY(d.dialog().isVisible());
    }

    void aConfiguredSiteTakesBothLinks()
    {
        const QString site = QStringLiteral("https://example.org");
        QCOMPARE(LinkAddress(kHelpLink, site),
                 QUrl(QStringLiteral("https://example.org/support/glyphwick/glyphwick_documentation.php")));
        QCOMPARE(LinkAddress(kDonateLink, site), QUrl(QStringLiteral("https://example.org/donate.php")));
        QVERIFY(LinkAddress(kDonateLink, QString()).isEmpty());
    }

    void anInstalledProgramFindsItsOwnPageElseTheBuildTreesOne()
    {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/glyphwick/help")));
        const QString installed = prefix.filePath(QStringLiteral("share/glyphwick/help/index.html"));
        QFile file(installed);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(FindHelpPage(prefix.filePath(QStringLiteral("bin"))), QFileInfo(installed).canonicalFilePath());

        QTemporaryDir elsewhere;
        const QString built = FindHelpPage(elsewhere.path());
        QVERIFY(!built.isEmpty());
        QVERIFY(built != QFileInfo(installed).canonicalFilePath());
    }

private:
    static QStringList& RecordMessages()
    {
        static QStringList messages;
        messages.clear();
        MessageBoxSeam::SetAnswerer([](const std::u16string& text, const std::u16string& caption) {
            messages << ToQString(caption) + QLatin1Char('|') + ToQString(text);
            return int(IDYES);
        });
        return messages;
    }

    static void ClickLink(DialogDriver& d, const char* name)
    {
        auto* link = d.Find<QLabel>(name);
        const int height = link->height();
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(std::min(6, link->width() / 2), height / 2));
        d.Idle();
    }

    std::unique_ptr<TemporaryProfile> m_profile;
    QFont m_font;
};

QTEST_MAIN(WindowPolishTest)
#include "WindowPolishTest.moc"
