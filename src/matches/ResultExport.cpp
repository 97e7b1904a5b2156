/*
 * Keeps what the last completed run left, so that the result on show can be written either as CSV
 * from the store alone or as JSON for the same request. AfterRun must be called after every run:
 * it stores the request, result, engine name and the store's current match and group, or drops the
 * copy when the run did not complete. CanExport needs both that copy and a result still held by
 * the store. Export picks a path and a format and hands them to WriteTo, which writes through a
 * QSaveFile in pieces and returns any failure as text.
 */
#include "ResultExport.h"

#include "ResultTable.h"
#include "eval/Evaluation.h"
#include "files/FileChooser.h"
#include "platform/MessageBox.h"
#include "protocol/ResultJson.h"

#include <QSaveFile>

// What a JSON export needs beyond the store; the CSV export reads only the store, so it never
// looks at these fields.
struct ResultExport::Run {
    std::shared_ptr<const EvaluationRequest> request; // shared with whatever else follows the run
    EvaluationResult result;
    std::string engine;
    std::int32_t currentMatch = -1, currentGroup = -1; // as the run left them
};

ResultExport::ResultExport(QWidget* owner, const MatchResultStore& store) : m_owner(owner), m_store(store) {}

ResultExport::~ResultExport() = default;

void ResultExport::AfterRun(std::shared_ptr<const EvaluationRequest> request, const EvaluationResult& result,
                            std::string engine)
{
    // A run that did not complete drops any earlier run's copy too. Otherwise CanExport could
    // still answer true while the store shows something other than that earlier run's request.
    if (result.outcome != EvaluationOutcome::Completed) {
        m_run.reset();
        return;
    }
    m_run = std::make_unique<Run>();
    m_run->request = std::move(request);
    m_run->result = result;
    m_run->engine = std::move(engine);
    // Taken now rather than at export time, so a JSON export reports the match and group the run
    // ended on, even after the user has stepped elsewhere.
    m_run->currentMatch = m_store.m_currentMatch;
    m_run->currentGroup = m_store.m_currentGroup;
}

bool ResultExport::CanExport() const
{
    return m_run && m_store.HoldsResult();
}

namespace {

// Export compares the filter the chooser returns with these exact strings, so the text offered and
// the text compared must be the same.
const QString kCsvFilter = QStringLiteral("CSV, one row per match (*.csv)");
const QString kJsonFilter = QStringLiteral("JSON, as glyphwick-cli --json writes it (*.json)");

} // namespace

void ResultExport::Export()
{
    if (!CanExport())
        return;
    const FileChoice choice =
        ChooseFileToSave(m_owner, QStringLiteral("Export Results"), kCsvFilter + QStringLiteral(";;") + kJsonFilter,
                         QStringLiteral("matches.csv"));
    if (choice.path.isEmpty())
        return;
    // The name's extension decides where it says; else the filter chosen.
    const bool namedJson = choice.path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    const bool namedCsv = choice.path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    // For example, out.json with the CSV filter chosen writes JSON, out.txt with the JSON filter
    // writes JSON, and out.txt with the CSV filter writes CSV.
    const bool json = namedJson || (!namedCsv && choice.filter == kJsonFilter);
    const QString error = WriteTo(choice.path, json ? Format::Json : Format::Csv);
    // QString holds UTF-16, so its size() code units are copied into the message text as char16_t
    // unchanged.
    if (!error.isEmpty())
        ShowMessage(
            m_owner,
            std::u16string(reinterpret_cast<const char16_t*>(error.utf16()), static_cast<std::size_t>(error.size())),
            u"Export Results");
}

QString ResultExport::WriteTo(const QString& path, Format format) const
{
    if (!CanExport())
        return QStringLiteral("There is no result to export.");
    // QSaveFile writes to a temporary file and replaces path only on commit. A failure at any step
    // therefore leaves a file already at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    // Written in pieces as it grows, so that a large result never sits in memory twice.
    std::string text;
    // The writers call this with the text so far. Below 64 KiB (1 << 16 bytes) it keeps
    // collecting. At or above that it writes everything, clears the buffer, and returns false if
    // the write failed, which stops the writer.
    const auto spill = [&file](std::string& soFar) {
        if (soFar.size() < (std::size_t{1} << 16))
            return true;
        const bool written = file.write(soFar.data(), static_cast<qint64>(soFar.size())) >= 0;
        soFar.clear();
        return written;
    };
    if (format == Format::Json) {
        // As the tool writes it: the current match is the run's, whatever was stepped to since.
        const JsonRunDetails details{std::chrono::duration<double, std::milli>(m_run->result.runTime).count(),
                                     m_run->engine,
                                     false,
                                     nullptr,
                                     m_run->currentMatch,
                                     m_run->currentGroup};
        // The run's own request and result are used, while the matches come from the store, which
        // CanExport has just checked still holds a result.
        WriteResultJson(text, *m_run->request, m_run->result, m_store, details, spill);
        text += '\n';
    } else {
        result_table::WriteCsv(text, m_store, spill);
    }
    // Whatever stayed below the spill threshold is still in text, so it is written here before
    // commit moves the file into place.
    if (file.write(text.data(), static_cast<qint64>(text.size())) < 0 || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
    return {};
}
