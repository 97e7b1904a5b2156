#include "CompareWindow.h"

#include "platform/Controls.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "0 to 8  WXconcat": where, and the text there, on one line and cut short.
QString SpanCell(const ReportedSpan& span, std::u16string_view subject)
{
    if (!span.matched)
        return QStringLiteral("not matched");
    QString text = QStringLiteral("%1 to %2").arg(span.position).arg(span.position + span.length);
    const auto from = static_cast<std::size_t>(std::max(span.position, 0));
    if (from > subject.size())
        return text;
    const std::u16string_view part = subject.substr(from, static_cast<std::size_t>(std::max(span.length, 0)));
    constexpr std::size_t kShown = 40;
    QString shown = ToQString(std::u16string(part.substr(0, kShown)));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5")).replace(QLatin1Char('\n'), QChar(0x21b5));
    return text + QStringLiteral("   ") + shown + (part.size() > kShown ? QStringLiteral("\u2026") : QString());
}

} // namespace

CompareWindow::CompareWindow(const EngineReport& mine, const EngineReport& other,
                             const std::vector<std::string>& differences, std::u16string_view subject, QWidget* parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(QString::fromStdString(mine.engine + " and " + other.engine));
    auto* layout = new QVBoxLayout(this);
    QString words = QStringLiteral("The two libraries agree.");
    if (!differences.empty()) {
        const std::size_t count = differences.size();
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
    QColor tint = table->palette().color(QPalette::Highlight);
    tint.setAlpha(70);
    auto cell = [subject](const std::vector<ReportedMatch>& matches, std::size_t m, int group) -> QString {
        if (m >= matches.size())
            return QString();
        const auto g = static_cast<std::size_t>(group);
        if (group >= 0 && g >= matches[m].groups.size())
            return QString();
        return SpanCell(group < 0 ? matches[m].span : matches[m].groups[g], subject);
    };
    const std::size_t rows = std::min<std::size_t>(std::max(mine.matches.size(), other.matches.size()), 10000);
    for (std::size_t m = 0; m < rows; ++m) {
        const std::size_t groups = std::max(m < mine.matches.size() ? mine.matches[m].groups.size() : 0,
                                            m < other.matches.size() ? other.matches[m].groups.size() : 0);
        for (int g = -1; g < static_cast<int>(groups); ++g) {
            const QString a = cell(mine.matches, m, g), b = cell(other.matches, m, g);
            const int row = table->rowCount();
            table->insertRow(row);
            const QString name =
                g < 0 ? QStringLiteral("Match %1").arg(m + 1) : QStringLiteral("    group %1").arg(g + 1);
            const bool differs = a != b;
            table->setItem(row, 0, new QTableWidgetItem(differs ? QStringLiteral("\u2260 ") + name.trimmed() : name));
            table->setItem(row, 1, new QTableWidgetItem(a));
            table->setItem(row, 2, new QTableWidgetItem(b));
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
    table->resizeColumnsToContents();
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(table, 1);
    resize(560, 380);
}
