#pragma once

#include "CTabRichEditCtrl.h"
#include "platform/Dialog.h"
#include "platform/RichEdit.h"

#include <QColor>
#include <QFont>
#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CancelToken;
class PatternGuide;
class LibraryComparison;
class LibraryRunner;
class MatchesWindow;
class ResultExport;
class StringFiles;
class LiveSearch;
class QMenuBar;
class QKeyEvent;
class QMouseEvent;
class RecentList;
class ReplaceController;
class SplitController;
class RunProgress;
class ShownResult;
class StatusBar;
class SubjectHighlightLayout;
class WindowSession;
struct ButtonState;
struct ComparisonStatus;
struct EvaluationRequest;
struct EvaluationResult;
struct HighlightOptions;
struct MatchResultStore;
struct Session;
struct WindowOptions;

// The main window: it owns the controls and wires them to the objects that
// own each feature's state (the result on show, the recent list, the session,
// the libraries, Replace). Its handlers only forward to them and bring the
// controls up to date.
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
    // From now on nobody may be there to answer (a signal, the desktop
    // session ending): a failed save is said on standard error and in the
    // status bar only, never in a notice that would hold up the end.
    void SetUnattended();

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
    EvaluationRequest RequestWithoutSubject(bool exactMode);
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
    void ShowRunInStatusBar(const std::u16string& summary, const std::u16string& tip = {});
    // The sentence too long for one line of the pane or the status bar, in the forms that fit.
    void ShowStackOverflow(const std::u16string& sentence);
    // Once nothing is on show (an error, a cancel, an edit): the summary
    // given, the current options and no comparison.
    void ForgetShownRun(const std::u16string& summary);
    // After every run, whatever its outcome: the Replace window follows it.
    void AfterEvaluation(const std::shared_ptr<const EvaluationRequest>& request, const EvaluationResult& result);
    // The other library's run of the same request, in the background.
    void StartComparison(const EvaluationRequest& request, const EvaluationResult& result);
    void ShowComparison(const ComparisonStatus& status);
    void OnComparisonClicked();
    void OnToolsReplace();
    void OnToolsSplit();
    void RefreshReplaceWindow();
    // The pattern explained: its refusal marked, hover text, F8, Tools > Explain Pattern.
    void CreatePatternGuide();
    void OnToolsExplainPattern();
    void OnEvaluateGoToError();
    // The window's options go with the session.
    void KeepWindowOptions();

    // All matches, export, files and C++ literals
    void OnFileOpenString();
    void OnFileSaveStringAs();
    void OnFileExportResults();
    void OnUpdateFileExportResults(CCmdUI* cmdUI);
    void OnEditPasteCppLiteral();
    void OnEditCopyPatternLiteral();
    void OnEditCopyPatternOrdinaryLiteral();
    void OnViewAllMatches();
    // Results as you type
    void OnLiveInputChanged();
    void OnEvaluateSearchAsYouType();
    void OnUpdateEvaluateSearchAsYouType(CCmdUI* cmdUI);
    void KeepLiveOptions();

    // Keyboard
    void SetupKeyboard();
    // Enter uses the selected entry, Delete removes it; true when the key was one of them.
    bool OnRecentListKey(QKeyEvent* event);
    void OnToggleBox(int id);
    void OnUpdateToggleBox(CCmdUI* cmdUI);

    // View
    void OnViewMonospaceFont();
    void OnViewShowBreaksAndTabs();
    void OnUpdateViewOption(CCmdUI* cmdUI);
    void ApplyViewOptions();
    // The view's settings and the window's size, place and maximised state go with the session.
    void KeepViewOptions();
    void KeepMatchesWindow();
    void RestoreGeometry(const std::u16string& stored);

    const MatchResultStore& Store() const;
    const WindowOptions& Options() const { return *m_options; }
    // The options the result on show ran with; the current ones before any run.
    const WindowOptions& ResultOptions() const;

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
    void AddCallMenus(QMenu* evaluate);
    void RefreshCallMenus();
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
    // After the result on show changed: counters and panes follow.
    void ShowCurrent();
    // A failed save is said where the user looks too, not only on standard error.
    void SaveAndSay(bool leaving);
    std::unique_ptr<LiveSearch> CreateLiveSearch();
    // A run that starts by itself: its work for the worker thread, which gives back what shows its result.
    std::optional<std::function<std::function<void()>(CancelToken&)>> StartLiveRun();
    void ShowLiveResult(const std::shared_ptr<const EvaluationRequest>& shared, MatchResultStore&& working,
                        std::unique_ptr<SubjectHighlightLayout> layout, const EvaluationResult& result);

    QIcon m_icon;
    StatusBar* m_statusBar = nullptr;
    std::unique_ptr<WindowOptions> m_options;
    std::vector<std::function<void()>> m_callMenuChecks; // each sets one call entry's check from the options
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

    // The features, declared after the controls they use.
    std::unique_ptr<ShownResult> m_result;
    std::unique_ptr<RecentList> m_recent;
    std::unique_ptr<WindowSession> m_session;
    std::unique_ptr<LibraryRunner> m_library;
    std::unique_ptr<LibraryComparison> m_comparison;
    std::unique_ptr<ReplaceController> m_replace;
    std::unique_ptr<MatchesWindow> m_matches;
    std::unique_ptr<ResultExport> m_export;
    StringFiles* m_files = nullptr;        // a child of the window
    std::unique_ptr<PatternGuide> m_guide; // made once the controls are attached
    std::unique_ptr<SplitController> m_split;
    // Last: its worker uses the features above, and is waited for before they go.
    std::unique_ptr<LiveSearch> m_live;

    CancelToken* m_runningEvaluation = nullptr;
    std::optional<int> m_endAfterEvaluation;
    bool m_unattended = false;
    bool m_lastExactMode = false; // what a run that starts by itself runs
    bool m_searchAsYouType = true;
    bool m_monospace = false;
    bool m_showBreaks = false;
};
