// Compare with the Other Library: each run also goes to the libc++ engine
// program in the background, and the status bar says whether it agrees.
#include "engine/EngineProgram.h"
#include "eval/Cancellation.h"
#include "platform/Controls.h"
#include "protocol/EngineReport.h"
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

// Each byte becomes one UTF-16 code unit of the same value; no decoding is done.
std::u16string Widen(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

// "0 to 8  WXconcat": where, and the text there, on one line and cut short.
QString SpanCell(const ReportedSpan& span, std::u16string_view subject)
{
    // A side that did not take part in the match says so instead of giving a range.
    if (!span.matched)
        return QStringLiteral("not matched");
    QString text = QStringLiteral("%1 to %2").arg(span.position).arg(span.position + span.length);
    // A negative position counts as 0, and a span starting past the end of the subject shows its
    // range only. For example, position 3 and length 5 in "abcdefghij" give "3 to 8   defgh".
    const auto from = static_cast<std::size_t>(std::max(span.position, 0));
    if (from > subject.size())
        return text;
    const std::u16string_view part = subject.substr(from, static_cast<std::size_t>(std::max(span.length, 0)));
    // At most 40 code units are shown, with an ellipsis when there are more. CR LF is replaced
    // before a lone LF so that the pair becomes one arrow, not two.
    constexpr std::size_t kShown = 40;
    QString shown = ToQString(std::u16string(part.substr(0, kShown)));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5")).replace(QLatin1Char('\n'), QChar(0x21b5));
    return text + QStringLiteral("   ") + shown + (part.size() > kShown ? QStringLiteral("\u2026") : QString());
}

} // namespace

// The state of one background comparison. The dialog owns it through m_comparison, and the worker
// sees it only through a weak pointer. A newer comparison or StopComparison drops it.
struct CGlyphwickDlg::Comparison {
    CancelToken token;
    std::u16string subject;
    std::thread worker;
    EngineReport mine;
    std::optional<EngineReport> other;
    std::vector<std::string> differences;

    // The token is cancelled before the join. Joining first would wait out the whole run on the
    // other library.
    ~Comparison()
    {
        token.Cancel(); // kills the engine program, or stops this process's run
        if (worker.joinable())
            worker.join();
    }
};

// Dropping the last owner runs the destructor, which cancels the worker and waits for it on this
// thread.
void CGlyphwickDlg::StopComparison()
{
    m_comparison.reset();
}

void CGlyphwickDlg::StartComparison(const EvaluationRequest& request, const EvaluationResult& result)
{
    // At most one comparison is alive, so any result still on its way from an earlier one is
    // ignored.
    StopComparison();
    if (!m_options.compare || !m_statusBar) {
        if (m_statusBar)
            m_statusBar->ShowComparison({}, false);
        return;
    }
    // The other library is always the one the options did not choose.
    const bool otherIsLibcxx = m_options.library == WindowOptions::Library::Libstdcxx;
    const std::u16string other = otherIsLibcxx ? u"libc++" : u"libstdc++";
    // Without an executable libc++ engine program, nothing runs and the status bar says why.
    if (otherIsLibcxx && !IsExecutable(LibcxxEngineProgram())) {
        m_statusBar->ShowComparison(u"libc++ engine program missing", true);
        return;
    }

    auto comparison = std::make_shared<Comparison>();
    // Our side's report is built now on this thread, from the result and the store, before the
    // worker starts.
    comparison->mine = MakeEngineReport(result, m_store);
    comparison->subject = request.subject;
    if (!otherIsLibcxx) {
        // The engine program's own report keeps libc++'s words for its own error codes.
        comparison->mine.engine = "libc++";
        // When our run was on libc++, its own report is used instead, but only if it ended the
        // same way.
        if (m_mainReport && m_mainReport->outcome == comparison->mine.outcome)
            comparison->mine = *m_mainReport;
    }
    m_statusBar->ShowComparison(other + u": comparing\u2026", false);
    m_comparison = comparison;
    // The answer reaches the dialog only while the dialog exists and this comparison is still the
    // current one; otherwise it is dropped.
    QPointer<CGlyphwickDlg> self(this);
    std::weak_ptr<Comparison> weak = comparison;
    // The raw token pointer stays valid because ~Comparison joins the worker before its members
    // go.
    comparison->worker = std::thread([self, weak, request, otherIsLibcxx, token = &comparison->token] {
        LibraryAnswer answer = otherIsLibcxx ? RunOnLibcxx(request, *token) : RunOnLibstdcxx(request, *token);
        // A queued call on the application object runs the lambda on the main thread, where the
        // widgets may be touched.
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
    // m_comparison is non-null here, because the queued call checks it against the comparison that
    // produced the answer.
    Comparison& c = *m_comparison;
    // With no report, a cancel and a failure get different texts; for a failure, the trouble text
    // goes along as the third argument.
    if (!answer.report) {
        if (answer.cancelled)
            m_statusBar->ShowComparison(u"Comparison stopped", true);
        else
            m_statusBar->ShowComparison(Widen(c.mine.engine == "libc++" ? "libstdc++" : "libc++") + u" gave no result",
                                        true, answer.trouble);
        return;
    }
    c.other = std::move(answer.report);
    c.differences = CompareReports(c.mine, *c.other);
    const std::u16string other = Widen(c.other->engine);
    if (c.differences.empty()) {
        m_statusBar->ShowComparison(other + u" agrees", false);
        return;
    }
    // The field names where the first difference is ("match 2, group 1"); its tooltip says what it is.
    const std::string& first = c.differences.front();
    const std::u16string detail = other + u" differs: " + Widen(first);
    const std::size_t theirs = c.other->matches.size(), ours = c.mine.matches.size();
    std::u16string shortText;
    if (theirs != ours)
        shortText = Widen(std::to_string(theirs)) + u" matches against " + Widen(std::to_string(ours));
    else if (first.rfind("outcome", 0) == 0)
        shortText = Widen(c.other->errorCode.empty() ? c.other->outcome : c.other->errorCode);
    else
        shortText = Widen(first.substr(0, first.find(": ")));
    m_statusBar->ShowComparison(other + u" differs: " + shortText, true, detail);
}

void CGlyphwickDlg::OnComparisonClicked()
{
    // There is nothing to show until the other library has reported.
    if (!m_comparison || !m_comparison->other)
        return;
    const Comparison& c = *m_comparison;
    // The old window deletes itself on close because of WA_DeleteOnClose, so only the newest one
    // stays.
    if (auto* open = findChild<QDialog*>(QStringLiteral("compareWindow")))
        open->close(); // one window, with the latest comparison
    auto* window = new QDialog(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("compareWindow"));
    window->setWindowTitle(QString::fromStdString(c.mine.engine + " and " + c.other->engine));
    auto* layout = new QVBoxLayout(window);
    QString words = QStringLiteral("The two libraries agree.");
    if (!c.differences.empty()) {
        // Counts above 100 are written as "Over 100".
        const std::size_t count = c.differences.size();
        words =
            count == 1
                ? QStringLiteral("One difference: ")
                : QStringLiteral("%1 differences; the first: ").arg(count > 100 ? "Over 100" : QString::number(count));
        words += QString::fromStdString(c.differences.front()) + QLatin1Char('.');
    }
    auto* summary = new QLabel(words, window);
    summary->setObjectName(QStringLiteral("compareDifferences"));
    summary->setWordWrap(true);
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary);

    // One row per match, its groups after it; a row that differs is marked
    // with a sign, bold type and a tint, and rows stay selectable as usual.
    auto* table = new QTableWidget(0, 3, window);
    table->setObjectName(QStringLiteral("compareTable"));
    table->setHorizontalHeaderLabels(
        {QString(), QString::fromStdString(c.mine.engine), QString::fromStdString(c.other->engine)});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    QColor tint = table->palette().color(QPalette::Highlight);
    tint.setAlpha(70);
    const std::u16string_view subject = c.subject;
    // Group -1 stands for the whole match. A side without that match or group gives an empty cell,
    // so a missing row shows as a difference.
    auto cell = [subject](const std::vector<ReportedMatch>& matches, std::size_t m, int group) -> QString {
        if (m >= matches.size())
            return QString();
        const auto g = static_cast<std::size_t>(group);
        if (group >= 0 && g >= matches[m].groups.size())
            return QString();
        return SpanCell(group < 0 ? matches[m].span : matches[m].groups[g], subject);
    };
    // The table lists at most 10000 matches. Each match is followed by as many group rows as the
    // side with more groups has.
    const std::size_t rows = std::min<std::size_t>(std::max(c.mine.matches.size(), c.other->matches.size()), 10000);
    for (std::size_t m = 0; m < rows; ++m) {
        const std::size_t groups = std::max(m < c.mine.matches.size() ? c.mine.matches[m].groups.size() : 0,
                                            m < c.other->matches.size() ? c.other->matches[m].groups.size() : 0);
        for (int g = -1; g < static_cast<int>(groups); ++g) {
            const QString a = cell(c.mine.matches, m, g), b = cell(c.other->matches, m, g);
            const int row = table->rowCount();
            table->insertRow(row);
            const QString name =
                g < 0 ? QStringLiteral("Match %1").arg(m + 1) : QStringLiteral("    group %1").arg(g + 1);
            // Rows are compared by their shown text, which holds the range and up to the first 40
            // units of the matched text.
            const bool differs = a != b;
            // The group name's indent is trimmed when the sign takes its place.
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
    // The name column fits its text, and the two library columns share the rest of the width.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(table, 1);
    window->resize(560, 380);
    window->show();
}
