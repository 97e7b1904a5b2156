#pragma once

#include "CTabRichEditCtrl.h"
#include "eval/MatchResultStore.h"
#include "platform/Dialog.h"
#include "platform/RichEdit.h"
#include "recent/RecentExpressions.h"
#include "results/ResultDisplay.h"
#include "options/WindowOptions.h"

#include <QColor>
#include <QFont>
#include <QIcon>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CancelToken;
class RunProgress;
struct EvaluationResult;
class ProfileValues;
struct ProfileRead;
struct Session;
class HighlightPainter;
class QMenuBar;
class QMouseEvent;
class ReplaceWindow;
struct EngineReport;
struct LibraryAnswer;
class StatusBar;
class SubjectHighlightLayout;
struct HighlightOptions;

class CGlyphwickDlg : public CDialogEx {
    Q_OBJECT
public:
    explicit CGlyphwickDlg(QWidget* parent = nullptr);
    ~CGlyphwickDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    ControlColours OnCtlColor(int id) override;

    // Reads the profile once at start: the recent list now, the session once
    // the controls have their defaults (RestoreSession).
    void LoadProfile();
    // Writes the recent list and the session; every way the dialog ends comes here.
    void SaveProfile();

    // Keeps a further setting with the session under key (letters, digits,
    // '.', '_', '-'): restore gets the stored text once (at once when the
    // profile has been read already; never when nothing usable is stored),
    // and save gives the text to store on every way out.
    void KeepInSession(std::string key, std::function<std::u16string()> save,
                       std::function<void(const std::u16string&)> restore);

    // Evaluation
    void OnBnClickedExactMatch();
    void OnBnClickedSearch();
    void Evaluate(bool exactMode);
    // What the controls and the window's options ask for, as a run would take it.
    EvaluationRequest RequestFromControls(bool exactMode);
    // Ending the dialog while a run is on (a signal, the session ending)
    // cancels the run and ends the dialog once it has stopped.
    bool EndAfterEvaluation(int result);

    // Result panes and counters
    void UpdateCounters();
    void UpdateResultPanes();
    // Counters, index and length fields, the step buttons and the legends share
    // one table from control identifier to state.
    ButtonState ResultControlState(int id) const;
    void OnUpdateResultControl(CCmdUI* cmdUI);

    // Navigation
    void OnBnClickedMatchNext();
    void OnBnClickedMatchPrev();
    void OnBnClickedGroupNext();
    void OnBnClickedGroupPrev();

    // Highlighting and legends
    void ResetHighlighting();
    void HighlightMatches();
    void HighlightGroups();
    void RefreshHighlighting();
    // The redraw of a step: what changed in view, and the current match shown.
    void StepHighlighting();
    void OnBnClickedHighlight();

    // Reaction to edits
    void OnEnChangeInput();

    // Recent expressions
    void AddRecentExpression(const std::u16string& pattern);
    void OnBnClickedRecentUse();
    void OnBnClickedRecentCopy();
    void OnBnClickedRecentRemove();
    void OnBnClickedRecentClearAll();
    void OnUpdateRecentCommands(CCmdUI* cmdUI);
    void LoadRecentExpressions(const ProfileValues& profile);
    void StoreRecentExpressions(ProfileValues& profile, const std::vector<RecentEntry>& entries) const;
    void ShowRecentRows(int count);

    // Session
    void RestoreSession();
    Session CurrentSession() const;

    // Menu bar, status bar and keyboard
    void OnFileQuit();
    void OnEditCopyMatch();
    void OnUpdateEditCopyMatch(CCmdUI* cmdUI);
    void OnEditCopyCpp();
    void OnUpdateEditCopyCpp(CCmdUI* cmdUI);
    void OnEvaluateGoToMatch();
    void OnUpdateEvaluateGoToMatch(CCmdUI* cmdUI);
    void OnOptionCommand(int id);
    void OnUpdateOption(CCmdUI* cmdUI);
    void OnHelpHelp();
    void OnHelpAbout();
    void OnNextPane();
    void OnPrevPane();
    // Makes a match current and shows it, as a step does.
    void ShowMatch(std::int32_t index);
    // After a completed run: the summary and the options it ran with.
    void ShowRunInStatusBar(const std::u16string& summary);
    // After every run, whatever its outcome: the Replace window follows it.
    void AfterEvaluation(const EvaluationRequest& request, const EvaluationResult& result);
    // False, having said why, when the chosen library cannot answer.
    bool LibraryReady();
    // On the evaluation's worker thread.
    EvaluationResult EvaluateOnLibrary(WindowOptions::Library library, const EvaluationRequest& request,
                                       MatchResultStore& working, CancelToken& token);
    // The other library's run of the same request, in the background.
    void StartComparison(const EvaluationRequest& request, const EvaluationResult& result);
    void StopComparison();
    void FinishComparison(LibraryAnswer answer);
    void OnComparisonClicked();
    void OnToolsReplace();
    void RefreshReplaceWindow();
    // The window's options go with the session.
    void KeepWindowOptions();

    const MatchResultStore& Store() const { return m_store; }
    const WindowOptions& Options() const { return m_options; }
    // The options the result on show ran with; the current ones before any run.
    const WindowOptions& ResultOptions() const { return m_resultOptions ? *m_resultOptions : m_options; }

protected:
    void OnUpdateCommandUI(int id, CCmdUI* cmdUI) override;
    void OnClose() override;
    void OnOK() override;
    void OnCancel() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MessageMapEntry;
    static const std::vector<MessageMapEntry>& MessageMap();
    void BindMessageMap();
    void Dispatch(const MessageMapEntry& entry);
    QMenuBar* CreateMenuBar();
    void SetAccessibleNames();
    void MoveFocusToPane(int direction);
    void OnOptionsChanged();
    void UpdateStatusBar();
    bool OnSubjectClick(QMouseEvent* event);
    void SetupLinks();
    void ShowResult(RunProgress& progress, const CancelToken& token, MatchResultStore&& working,
                    std::unique_ptr<SubjectHighlightLayout> layout, EvaluationResult& result);
    void CancelShowing(bool exactMode, EvaluationResult& result);
    HighlightOptions CurrentHighlightOptions() const;

    QIcon m_icon;
    StatusBar* m_statusBar = nullptr;
    ReplaceWindow* m_replaceWindow = nullptr;
    std::optional<EvaluationRequest> m_lastRequest;
    WindowOptions::Library m_lastRequestLibrary = WindowOptions::Library::Libstdcxx;
    struct Comparison;
    std::shared_ptr<Comparison> m_comparison;
    // The libc++ engine program's own report of the result on show.
    std::shared_ptr<EngineReport> m_mainReport;
    WindowOptions m_options;
    // The options the result on show ran with; the current ones before any run.
    std::optional<WindowOptions> m_resultOptions;
    QFont m_actionFont;
    QColor m_clrMatchSelected, m_clrMatchOther, m_clrGroupSelected, m_clrGroupOther, m_clrGroupInactive, m_clrInfoText,
        m_clrInfoTextNoMatch, m_clrInfoBack;

    CTabRichEditCtrl m_patternEdit;
    CTabRichEditCtrl m_subjectEdit;
    CRichEditCtrl m_matchPane;
    CRichEditCtrl m_groupPane;
    CStatic m_matchesLabel;
    CStatic m_groupsLabel;
    CStatic m_matchCounterText;
    CStatic m_groupCounterText;
    CStatic m_matchIndexText;
    CStatic m_groupIndexText;
    CStatic m_matchLengthText;
    CStatic m_groupLengthText;
    CButton m_matchPrevButton;
    CButton m_matchNextButton;
    CButton m_groupPrevButton;
    CButton m_groupNextButton;
    CButton m_exactMatchButton;
    CButton m_searchButton;
    CListBox m_recentList;
    CButton m_useButton;
    CButton m_copyButton;
    CButton m_removeButton;
    CButton m_clearAllButton;
    CComboBox m_languageCombo;
    CButton m_ignoreCaseCheck;
    CButton m_ignoreWhitespaceCheck;
    CButton m_highlightMatchesCheck;
    CButton m_highlightGroupsCheck;
    CToolTipCtrl m_toolTip;
    std::array<CStatic, 5> m_legends;
    MatchResultStore m_store;
    // The recent list's entries, row by row; the list box shows their start
    // only, and its rows share them (they outlive the dialog's members).
    std::shared_ptr<std::vector<RecentEntry>> m_recent = std::make_shared<std::vector<RecentEntry>>();
    // The list as read at start, so that a save can tell what this copy changed.
    std::vector<RecentEntry> m_recentLoaded;
    // The profile as read at start: a save that finds it unchanged need not read it again.
    std::shared_ptr<const ProfileRead> m_profileAtStart;
    std::unique_ptr<Session> m_storedSession; // until restored
    struct SessionExtra {
        std::string key;
        std::function<std::u16string()> save;
    };
    std::vector<SessionExtra> m_sessionExtras;
    std::map<std::string, std::function<void(const std::u16string&)>> m_pendingRestores;
    std::map<std::string, std::u16string> m_storedExtras;
    bool m_profileRead = false;
    CancelToken* m_runningEvaluation = nullptr;
    std::optional<int> m_endAfterEvaluation;

    // Declared after the boxes it colours.
    std::unique_ptr<HighlightPainter> m_painter;
    // The last discarded result, being freed off the window thread.
    std::future<void> m_freeing;
};
