// The libraries, the comparison and the Replace window, as the dialog wires them.
#include "eval/Evaluation.h"
#include "library/LibraryComparison.h"
#include "library/LibraryRunner.h"
#include "matches/ResultExport.h"
#include "options/WindowOptions.h"
#include "replace/ReplaceController.h"
#include "results/ShownResult.h"
#include "split/SplitController.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/StatusBar.h"

// After each evaluation, the Replace window, the export and the Split window are told in this
// order, and then the comparison starts. The export gets the name "libc++" when that library is
// chosen and an empty name otherwise.
void CGlyphwickDlg::AfterEvaluation(const std::shared_ptr<const EvaluationRequest>& request,
                                    const EvaluationResult& result)
{
    m_replace->AfterEvaluation(request, m_options->library);
    m_export->AfterRun(request, result, m_options->library == WindowOptions::Library::Libcxx ? "libc++" : "");
    m_split->AfterEvaluation(request, m_options->library);
    StartComparison(*request, result);
}

void CGlyphwickDlg::StartComparison(const EvaluationRequest& request, const EvaluationResult& result)
{
    // With comparing off, the comparison is switched off and no second run is started.
    if (!m_options->compare) {
        m_comparison->Off();
        return;
    }
    // Holding the shared_ptr keeps the report alive for the whole call, so the raw pointer given
    // to Start points at a live object until Start returns.
    const std::shared_ptr<const EngineReport> ownReport = m_library->LastReport();
    m_comparison->Start(request, result, Store(), m_options->library, ownReport.get());
}

void CGlyphwickDlg::ShowComparison(const ComparisonStatus& status)
{
    // Without a status bar the status is not shown anywhere.
    if (m_statusBar)
        m_statusBar->ShowComparison(status.text, status.differs, status.detail);
}

void CGlyphwickDlg::OnComparisonClicked()
{
    m_comparison->ShowWindow(this);
}

void CGlyphwickDlg::OnToolsReplace()
{
    m_replace->Open();
}

void CGlyphwickDlg::OnToolsSplit()
{
    m_split->Open();
}

void CGlyphwickDlg::RefreshReplaceWindow()
{
    m_replace->Refresh();
}
