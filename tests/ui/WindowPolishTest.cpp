#include "DialogDriver.h"

#include "platform/MessageBox.h"
#include "platform/StaticControls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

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
        m_profile = std::make_unique<QTemporaryDir>();
        QVERIFY(m_profile->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_profile->path());
        m_font = QApplication::font();
    }

    void cleanup()
    {
        QApplication::setFont(m_font);
        MessageBoxSeam::SetAnswerer({});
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
        QCOMPARE(d.Find<QListWidget>("IDC_RECENT_LIST")->count(), 1); // the close box answers No
    }

private:
    std::unique_ptr<QTemporaryDir> m_profile;
    QFont m_font;
};

QTEST_MAIN(WindowPolishTest)
#include "WindowPolishTest.moc"
