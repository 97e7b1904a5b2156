// Compare with the Other Library: each run also goes to the libc++ engine
// program in the background, and the status bar says whether it agrees.
#include "engine/EngineProgram.h"
#include "engine/EngineReport.h"
#include "eval/Cancellation.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/LibraryRun.h"
#include "ui/StatusBar.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::string SpanText(const ReportedSpan& span)
{
    if (!span.matched)
        return "not matched";
    return std::to_string(span.position) + " to " + std::to_string(span.position + span.length);
}

} // namespace

struct CGlyphwickDlg::Comparison {
    CancelToken token;
    std::thread worker;
    EngineReport mine;
    std::optional<EngineReport> other;
    std::vector<std::string> differences;

    ~Comparison()
    {
        token.Cancel(); // kills the engine program, or stops this process's run
        if (worker.joinable())
            worker.join();
    }
};

void CGlyphwickDlg::StopComparison()
{
    m_comparison.reset();
}

void CGlyphwickDlg::StartComparison(const EvaluationRequest& request, const EvaluationResult& result)
{
    StopComparison();
    if (!m_options.compare || !m_statusBar) {
        if (m_statusBar)
            m_statusBar->ShowComparison({}, false);
        return;
    }
    const bool otherIsLibcxx = m_options.library == WindowOptions::Library::Libstdcxx;
    const std::u16string other = otherIsLibcxx ? u"libc++" : u"libstdc++";
    if (otherIsLibcxx && !IsExecutable(LibcxxEngineProgram())) {
        m_statusBar->ShowComparison(u"libc++ engine program missing", true);
        return;
    }

    auto comparison = std::make_shared<Comparison>();
    comparison->mine = MakeEngineReport(result, m_store);
    if (!otherIsLibcxx) {
        // The engine program's own report keeps libc++'s words for its own error codes.
        comparison->mine.engine = "libc++";
        if (m_mainReport && m_mainReport->outcome == comparison->mine.outcome)
            comparison->mine = *m_mainReport;
    }
    m_statusBar->ShowComparison(other + u": comparing\u2026", false);
    m_comparison = comparison;
    QPointer<CGlyphwickDlg> self(this);
    std::weak_ptr<Comparison> weak = comparison;
    comparison->worker = std::thread([self, weak, request, otherIsLibcxx, token = &comparison->token] {
        LibraryAnswer answer = otherIsLibcxx ? RunOnLibcxx(request, *token) : RunOnLibstdcxx(request, *token);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, weak, answer = std::move(answer)]() mutable {
                auto comparison = weak.lock();
                if (self && comparison && self->m_comparison == comparison)
                    self->FinishComparison(std::move(answer));
            },
            Qt::QueuedConnection);
    });
}

void CGlyphwickDlg::FinishComparison(LibraryAnswer answer)
{
    Comparison& c = *m_comparison;
    if (!answer.report) {
        m_statusBar->ShowComparison(answer.cancelled ? u"Comparison stopped" : answer.trouble, true);
        return;
    }
    c.other = std::move(answer.report);
    c.differences = CompareReports(c.mine, *c.other);
    const std::u16string other = Widen(c.other->engine);
    if (c.differences.empty()) {
        m_statusBar->ShowComparison(other + u" agrees", false);
        return;
    }
    const std::size_t theirs = c.other->matches.size(), ours = c.mine.matches.size();
    if (theirs != ours)
        m_statusBar->ShowComparison(other + u" differs: " + Widen(std::to_string(theirs)) + u" matches against " +
                                        Widen(std::to_string(ours)),
                                    true);
    else
        m_statusBar->ShowComparison(other + u" differs: " + Widen(c.differences.front()), true);
}

void CGlyphwickDlg::OnComparisonClicked()
{
    if (!m_comparison || !m_comparison->other)
        return;
    const Comparison& c = *m_comparison;
    auto* window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("compareWindow"));
    window->setWindowTitle(QString::fromStdString(c.mine.engine + " and " + c.other->engine));
    auto* layout = new QVBoxLayout(window);
    QStringList words;
    for (const std::string& difference : c.differences)
        words << QString::fromStdString(difference);
    auto* summary = new QLabel(words.isEmpty() ? QStringLiteral("The two libraries agree.")
                                               : QStringLiteral("Differences: ") + words.join(QStringLiteral("; ")),
                               window);
    summary->setObjectName(QStringLiteral("compareDifferences"));
    summary->setWordWrap(true);
    layout->addWidget(summary);

    // One row per match, its groups after it; a row that differs is marked.
    auto* table = new QTableWidget(0, 3, window);
    table->setObjectName(QStringLiteral("compareTable"));
    table->setHorizontalHeaderLabels(
        {QString(), QString::fromStdString(c.mine.engine), QString::fromStdString(c.other->engine)});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::size_t rows = std::min<std::size_t>(std::max(c.mine.matches.size(), c.other->matches.size()), 10000);
    auto cell = [](const std::vector<ReportedMatch>& matches, std::size_t m, int group) -> std::string {
        if (m >= matches.size())
            return "";
        if (group < 0)
            return SpanText(matches[m].span);
        const auto g = static_cast<std::size_t>(group);
        return g < matches[m].groups.size() ? SpanText(matches[m].groups[g]) : "";
    };
    for (std::size_t m = 0; m < rows; ++m) {
        const std::size_t groups = std::max(m < c.mine.matches.size() ? c.mine.matches[m].groups.size() : 0,
                                            m < c.other->matches.size() ? c.other->matches[m].groups.size() : 0);
        for (int g = -1; g < static_cast<int>(groups); ++g) {
            const std::string a = cell(c.mine.matches, m, g), b = cell(c.other->matches, m, g);
            const int row = table->rowCount();
            table->insertRow(row);
            const QString name =
                g < 0 ? QStringLiteral("Match %1").arg(m + 1) : QStringLiteral("  group %1").arg(g + 1);
            const bool differs = a != b;
            table->setItem(row, 0, new QTableWidgetItem(differs ? QStringLiteral("\u2260 ") + name : name));
            table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(a)));
            table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(b)));
            if (differs)
                for (int column = 0; column < 3; ++column) {
                    QFont bold = table->item(row, column)->font();
                    bold.setBold(true);
                    table->item(row, column)->setFont(bold);
                    table->item(row, column)->setBackground(table->palette().color(QPalette::Highlight));
                    table->item(row, column)->setForeground(table->palette().color(QPalette::HighlightedText));
                }
        }
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);
    window->resize(520, 360);
    window->show();
}
