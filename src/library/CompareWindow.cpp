/*
 * Builds a dialog that lays two engine reports side by side. A label gives the number of
 * differences and the first one; under it, a three-column table has one row per match and one per
 * group below it. Each cell's text comes from SpanCell through the cell lambda. A row is marked as
 * differing when its two texts, taken at tooltip length, are not equal. After filling, the columns
 * size to their text and the dialog widens to fit them, up to nine tenths of the screen and never
 * below 560 pixels.
 */
#include "CompareWindow.h"

#include "platform/Controls.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "0 to 8  WXconcat": where, and the text there, on one line and cut short
// after length characters (with a mark).
QString SpanCell(const ReportedSpan& span, std::u16string_view subject, std::size_t length)
{
    // An unmatched span shows only these words and no position, so two unmatched spans compare
    // equal.
    if (!span.matched)
        return QStringLiteral("not matched");
    QString text = QStringLiteral("%1 to %2").arg(span.position).arg(span.position + span.length);
    // Negative positions or lengths count as zero, so substr never gets a wrapped size. A position
    // past the subject's end shows just the range, e.g. "12 to 15" for a 10-unit subject.
    const auto from = static_cast<std::size_t>(std::max(span.position, 0));
    if (from > subject.size())
        return text;
    // substr shortens a count that runs past the end, so a span that overruns the subject shows
    // only up to its end.
    const std::u16string_view part = subject.substr(from, static_cast<std::size_t>(std::max(span.length, 0)));
    // The cut counts UTF-16 code units, not characters.
    QString shown = ToQString(std::u16string(part.substr(0, length)));
    // Line breaks become one ↵ sign each, so the cell stays on one line. CR LF is replaced first,
    // so it gives one sign and not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5")).replace(QLatin1Char('\n'), QChar(0x21b5));
    // The ellipsis depends on the uncut part's size: with length 40, a 41-unit span shows 40 units
    // and "…".
    return text + QStringLiteral("   ") + shown + (part.size() > length ? QStringLiteral("\u2026") : QString());
}

// What a cell shows, and in its tooltip much more of it.
constexpr std::size_t kShownLength = 40;
// kShownLength caps a cell's text. kTipLength caps both its tooltip and the texts that rows are
// compared by.
constexpr std::size_t kTipLength = 2000;

} // namespace

CompareWindow::CompareWindow(const EngineReport& mine, const EngineReport& other,
                             const std::vector<std::string>& differences, std::u16string_view subject, QWidget* parent)
    : QDialog(parent)
{
    // The dialog frees itself when closed, so closing an open window, as ShowWindow does, also
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // ShowWindow finds an already open window by this name and closes it before showing a new one.
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(QString::fromStdString(mine.engine + " and " + other.engine));
    auto* layout = new QVBoxLayout(this);
    QString words = QStringLiteral("The two libraries agree.");
    if (!differences.empty()) {
        const std::size_t count = differences.size();
        // The count is capped in words: 150 differences read "Over 100 differences; the first: …".
        // Only the first difference is spelled out.
        words =
            count == 1
                ? QStringLiteral("One difference: ")
                : QStringLiteral("%1 differences; the first: ").arg(count > 100 ? "Over 100" : QString::number(count));
        words += QString::fromStdString(differences.front()) + QLatin1Char('.');
    }
    auto* summary = new QLabel(words, this);
    summary->setObjectName(QStringLiteral("compareDifferences"));
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    // One row per match, its groups after it; a row that differs is marked
    // with a sign, bold type and a tint, and rows stay selectable as usual.
    auto* table = new QTableWidget(0, 3, this);
    table->setObjectName(QStringLiteral("compareTable"));
    table->setHorizontalHeaderLabels(
        {QString(), QString::fromStdString(mine.engine), QString::fromStdString(other.engine)});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    // The tint is the palette's highlight colour at alpha 70 of 255, so it follows the current
    // palette.
    QColor tint = table->palette().color(QPalette::Highlight);
    tint.setAlpha(70);
    // Gives empty text for a match or group that a report lacks. If one library found 3 matches
    // and the other 2, row 3's cell for the second is blank and the row differs. A group of -1
    // stands for the whole match.
    auto cell = [subject](const std::vector<ReportedMatch>& matches, std::size_t m, int group,
                          std::size_t length) -> QString {
        if (m >= matches.size())
            return QString();
        // The cast is read only when group is 0 or more; -1 would wrap to a huge size.
        const auto g = static_cast<std::size_t>(group);
        if (group >= 0 && g >= matches[m].groups.size())
            return QString();
        return SpanCell(group < 0 ? matches[m].span : matches[m].groups[g], subject, length);
    };
    // A cell cut short shows the rest in its tooltip.
    auto textItem = [&](const std::vector<ReportedMatch>& matches, std::size_t m, int group) {
        auto* item = new QTableWidgetItem(cell(matches, m, group, kShownLength));
        const QString whole = cell(matches, m, group, kTipLength);
        if (whole != item->text())
            item->setToolTip(whole);
        return item;
    };
    // Rows run to the longer report's match count, capped at 10000 matches; each match also adds
    // one row per group.
    const std::size_t rows = std::min<std::size_t>(std::max(mine.matches.size(), other.matches.size()), 10000);
    for (std::size_t m = 0; m < rows; ++m) {
        // The group rows follow whichever side has more groups, so a group that only one side has
        // still gets a row.
        const std::size_t groups = std::max(m < mine.matches.size() ? mine.matches[m].groups.size() : 0,
                                            m < other.matches.size() ? other.matches[m].groups.size() : 0);
        // g = -1 is the match's own row. From 0 on the rows are its groups, numbered from 1 on
        // screen.
        for (int g = -1; g < static_cast<int>(groups); ++g) {
            // Rows are compared at tooltip length, so texts that agree in their first 40 units but
            // differ later still mark the row.
            const QString a = cell(mine.matches, m, g, kTipLength), b = cell(other.matches, m, g, kTipLength);
            const int row = table->rowCount();
            table->insertRow(row);
            const QString name =
                g < 0 ? QStringLiteral("Match %1").arg(m + 1) : QStringLiteral("    group %1").arg(g + 1);
            const bool differs = a != b;
            // A differing row's label loses its indent so the ≠ sign leads, as in "≠ group 2".
            table->setItem(row, 0, new QTableWidgetItem(differs ? QStringLiteral("\u2260 ") + name.trimmed() : name));
            table->setItem(row, 1, textItem(mine.matches, m, g));
            table->setItem(row, 2, textItem(other.matches, m, g));
            if (differs)
                for (int column = 0; column < 3; ++column) {
                    QTableWidgetItem* item = table->item(row, column);
                    QFont bold = item->font();
                    bold.setBold(true);
                    item->setFont(bold);
                    item->setBackground(tint);
                }
        }
    }
    // Every text whole: the columns as wide as their texts, a scroll bar
    // where the window is narrower, and the window as wide as the screen allows.
    table->setTextElideMode(Qt::ElideNone);
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    // The width wanted is the frame on both sides, plus the layout margins, each column as sized
    // to its text, and room for the vertical scroll bar.
    int wanted = table->frameWidth() * 2 + layout->contentsMargins().left() + layout->contentsMargins().right();
    for (int column = 0; column < table->columnCount(); ++column)
        wanted += table->columnWidth(column);
    wanted += table->verticalScrollBar()->sizeHint().width();
    // Without a parent the primary screen is used. Without any screen, room equals wanted, so the
    // width is wanted but at least 560.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().width() * 9 / 10 : wanted;
    // With an available width of 1920, room is 1728: columns needing 1500 give 1500, needing 2000
    // give 1728, and needing 400 give 560. Height always starts at 380.
    resize(std::clamp(wanted, 560, std::max(560, room)), 380);
}
