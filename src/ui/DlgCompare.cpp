// Compare with the Other Library: each run also goes to the libc++ engine
// program in the background, and the status bar says whether it agrees.
#include "cli/Compare.h"
#include "engine/EngineProgram.h"
#include "engine/EngineReport.h"
#include "eval/RegexTables.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/StatusBar.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#ifndef GLYPHWICK_BUILD_ENGINE
#define GLYPHWICK_BUILD_ENGINE ""
#endif

namespace {

std::string OtherEngineProgram()
{
    std::string program = EngineProgramPath();
    if (!IsExecutable(program) && IsExecutable(GLYPHWICK_BUILD_ENGINE))
        program = GLYPHWICK_BUILD_ENGINE; // a window run from the build tree
    return program;
}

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
    std::shared_ptr<ChildProcess> process;
    std::thread waiter;
    EngineReport mine;
    std::optional<EngineReport> other;
    std::vector<std::string> differences;

    ~Comparison()
    {
        if (process)
            process->Kill();
        if (waiter.joinable())
            waiter.join();
    }
};

void CGlyphwickDlg::StopComparison()
{
    m_comparison.reset(); // kills the other engine's process and waits for its reader
}

void CGlyphwickDlg::StartComparison(const EvaluationRequest& request, const EvaluationResult& result)
{
    StopComparison();
    if (!m_options.compare || !m_statusBar) {
        if (m_statusBar)
            m_statusBar->ShowComparison({}, false);
        return;
    }
    if (m_options.rule != SearchRule::Iterator) {
        m_statusBar->ShowComparison(u"libc++: compares the regex_iterator rule only", false);
        return;
    }
    const std::string program = OtherEngineProgram();
    if (!IsExecutable(program)) {
        m_statusBar->ShowComparison(u"libc++ engine program missing", true);
        return;
    }
    std::vector<std::string> args{
        "--grammar", std::string(kGrammars[static_cast<std::size_t>(request.grammarIndex)].name), "--json"};
    if (request.ignoreCase)
        args.push_back("--icase");
    if (request.ignoreWhitespace)
        args.push_back("--ignore-whitespace");
    if (request.exactMode)
        args.push_back("--exact");

    auto comparison = std::make_shared<Comparison>();
    comparison->mine = MakeEngineReport(result, m_store);
    comparison->process = std::make_shared<ChildProcess>();
    if (!comparison->process->Start(program, {"--request"}, RequestJson(args, request.pattern, request.subject))) {
        m_statusBar->ShowComparison(u"libc++ engine program could not start", true);
        return;
    }
    m_statusBar->ShowComparison(u"libc++: comparing\u2026", false);
    m_comparison = comparison;
    QPointer<CGlyphwickDlg> self(this);
    std::weak_ptr<Comparison> weak = comparison;
    comparison->waiter = std::thread([self, weak, process = comparison->process] {
        ProcessRun run = process->Wait();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, weak, run = std::move(run)] {
                auto comparison = weak.lock();
                if (self && comparison && self->m_comparison == comparison)
                    self->FinishComparison(run);
            },
            Qt::QueuedConnection);
    });
}

void CGlyphwickDlg::FinishComparison(const ProcessRun& run)
{
    Comparison& c = *m_comparison;
    std::string error;
    c.other = ReadEngineReport(run.out, error);
    if (!c.other) {
        m_statusBar->ShowComparison(run.exitStatus == -1 ? u"libc++: stopped" : u"libc++ gave no result", true);
        return;
    }
    c.differences = CompareReports(c.mine, *c.other);
    if (c.differences.empty()) {
        m_statusBar->ShowComparison(u"libc++ agrees", false);
        return;
    }
    const std::size_t theirs = c.other->matches.size(), ours = c.mine.matches.size();
    if (theirs != ours)
        m_statusBar->ShowComparison(u"libc++ differs: " + Widen(std::to_string(theirs)) + u" matches against " +
                                        Widen(std::to_string(ours)),
                                    true);
    else
        m_statusBar->ShowComparison(u"libc++ differs: " + Widen(c.differences.front()), true);
}

void CGlyphwickDlg::OnComparisonClicked()
{
    if (!m_comparison || !m_comparison->other)
        return;
    const Comparison& c = *m_comparison;
    auto* window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("compareWindow"));
    window->setWindowTitle(QStringLiteral("libstdc++ and libc++"));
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
    table->setHorizontalHeaderLabels({QStringLiteral(""),
                                      QString::fromStdString(c.mine.engine.empty() ? "libstdc++" : c.mine.engine),
                                      QStringLiteral("libc++")});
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
