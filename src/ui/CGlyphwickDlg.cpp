/*
 * Sets up the main dialog. A static table maps control and menu ids to handler members. The
 * constructor builds the helpers that share the dialog's boxes and the shown result. OnInitDialog
 * fills the language box and links, binds the table, registers and restores the session, and
 * focuses the pattern box. BindMessageMap turns Clicked, Change and SelChange entries into Qt
 * connections, while UpdateCommandUI entries are looked up on each OnUpdateCommandUI call. Clicks
 * run through Dispatch, which schedules an idle pass so that their effects show.
 */
#include "CGlyphwickDlg.h"

#include "MainDialogTemplate.h"
#include "Resource.h"
#include "eval/RegexTables.h"
#include "explain/PatternGuide.h"
#include "files/StringFiles.h"
#include "help/HelpPage.h"
#include "library/LibraryComparison.h"
#include "library/LibraryRunner.h"
#include "live/LiveSearch.h"
#include "matches/MatchesWindow.h"
#include "matches/ResultExport.h"
#include "options/WindowOptions.h"
#include "platform/StaticControls.h"
#include "recent/RecentList.h"
#include "recent/WindowSession.h"
#include "replace/ReplaceController.h"
#include "results/HighlightPainter.h"
#include "results/ShownResult.h"
#include "split/SplitController.h"
#include "ui/StatusBar.h"

#include <QAction>

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QUrl>

// Clicked: a button's click or a menu entry's command, whichever carries the id.
enum class Notification { Clicked, UpdateCommandUI, Change, SelChange };

// Only one handler of an entry is used for its kind. command serves plain Clicked, Change and
// SelChange entries, and update serves UpdateCommandUI entries. A non-null commandWithId takes
// precedence in Dispatch and receives the entry's id.
struct CGlyphwickDlg::MessageMapEntry {
    Notification notification;
    int id;
    void (CGlyphwickDlg::*command)();
    void (CGlyphwickDlg::*update)(CCmdUI*);
    void (CGlyphwickDlg::*commandWithId)(int) = nullptr; // one handler for a range of entries
};

// The table is a function-local static built on first call and never changed. BindMessageMap's
// click lambdas capture entries by reference, which stays valid only because of that.
const std::vector<CGlyphwickDlg::MessageMapEntry>& CGlyphwickDlg::MessageMap()
{
    using D = CGlyphwickDlg;
    // These helpers set either command or update and leave the other null.
    auto clicked = [](int id, void (D::*handler)()) {
        return MessageMapEntry{Notification::Clicked, id, handler, nullptr};
    };
    auto update = [](int id, void (D::*handler)(CCmdUI*)) {
        return MessageMapEntry{Notification::UpdateCommandUI, id, nullptr, handler};
    };
    auto change = [](int id, void (D::*handler)()) {
        return MessageMapEntry{Notification::Change, id, handler, nullptr};
    };
    // Option entries carry only commandWithId, so Dispatch always passes their id to
    // OnOptionCommand.
    auto option = [](int id) {
        return MessageMapEntry{Notification::Clicked, id, nullptr, nullptr, &D::OnOptionCommand};
    };
    // The window's own messages (close, colours, idle, keys) are the virtual overrides.
    static const std::vector<MessageMapEntry> map{
        clicked(IDC_EXACT_MATCH, &D::OnBnClickedExactMatch),
        clicked(IDC_SEARCH, &D::OnBnClickedSearch),
        clicked(IDC_RECENT_USE, &D::OnBnClickedRecentUse),
        clicked(IDC_RECENT_COPY, &D::OnBnClickedRecentCopy),
        clicked(IDC_RECENT_REMOVE, &D::OnBnClickedRecentRemove),
        clicked(IDC_RECENT_CLEAR_ALL, &D::OnBnClickedRecentClearAll),
        clicked(IDC_MATCH_PREV, &D::OnBnClickedMatchPrev),
        clicked(IDC_MATCH_NEXT, &D::OnBnClickedMatchNext),
        clicked(IDC_GROUP_PREV, &D::OnBnClickedGroupPrev),
        clicked(IDC_GROUP_NEXT, &D::OnBnClickedGroupNext),
        clicked(IDC_HIGHLIGHT_MATCHES, &D::OnBnClickedHighlight),
        clicked(IDC_HIGHLIGHT_GROUPS, &D::OnBnClickedHighlight),
        update(IDC_RECENT_USE, &D::OnUpdateRecentCommands),
        update(IDC_RECENT_COPY, &D::OnUpdateRecentCommands),
        update(IDC_RECENT_REMOVE, &D::OnUpdateRecentCommands),
        update(IDC_RECENT_CLEAR_ALL, &D::OnUpdateRecentCommands),
        update(IDC_MATCH_PREV, &D::OnUpdateResultControl),
        update(IDC_MATCH_NEXT, &D::OnUpdateResultControl),
        update(IDC_GROUP_PREV, &D::OnUpdateResultControl),
        update(IDC_GROUP_NEXT, &D::OnUpdateResultControl),
        update(IDC_MATCH_COUNTER, &D::OnUpdateResultControl),
        update(IDC_GROUP_COUNTER, &D::OnUpdateResultControl),
        update(IDC_MATCH_INDEX, &D::OnUpdateResultControl),
        update(IDC_GROUP_INDEX, &D::OnUpdateResultControl),
        update(IDC_MATCH_LENGTH, &D::OnUpdateResultControl),
        update(IDC_GROUP_LENGTH, &D::OnUpdateResultControl),
        update(IDC_LEGEND_MATCH_SELECTED, &D::OnUpdateResultControl),
        update(IDC_LEGEND_MATCH_OTHER, &D::OnUpdateResultControl),
        update(IDC_LEGEND_GROUP_SELECTED, &D::OnUpdateResultControl),
        update(IDC_LEGEND_GROUP_OTHER, &D::OnUpdateResultControl),
        update(IDC_LEGEND_GROUP_INACTIVE, &D::OnUpdateResultControl),
        change(IDC_SUBJECT_EDIT, &D::OnEnChangeInput),
        change(IDC_PATTERN_EDIT, &D::OnEnChangeInput),
        // Menu and keyboard commands; the entries that do what a button does
        // carry its identifier and use the entries above.
        clicked(ID_FILE_QUIT, &D::OnFileQuit),
        clicked(ID_EDIT_COPY_MATCH, &D::OnEditCopyMatch),
        update(ID_EDIT_COPY_MATCH, &D::OnUpdateEditCopyMatch),
        clicked(ID_EDIT_COPY_CPP, &D::OnEditCopyCpp),
        update(ID_EDIT_COPY_CPP, &D::OnUpdateEditCopyCpp),
        clicked(ID_EVALUATE_GO_TO_MATCH, &D::OnEvaluateGoToMatch),
        update(ID_EVALUATE_GO_TO_MATCH, &D::OnUpdateEvaluateGoToMatch),
        option(ID_RULE_ITERATOR),
        option(ID_RULE_FRESH_START),
        option(ID_LINE_BREAKS_CRLF),
        option(ID_LINE_BREAKS_LF),
        option(ID_LIBRARY_LIBSTDCXX),
        option(ID_LIBRARY_LIBCXX),
        option(ID_COMPARE_LIBRARIES),
        update(ID_RULE_ITERATOR, &D::OnUpdateOption),
        update(ID_RULE_FRESH_START, &D::OnUpdateOption),
        update(ID_LINE_BREAKS_CRLF, &D::OnUpdateOption),
        update(ID_LINE_BREAKS_LF, &D::OnUpdateOption),
        update(ID_LIBRARY_LIBSTDCXX, &D::OnUpdateOption),
        update(ID_LIBRARY_LIBCXX, &D::OnUpdateOption),
        update(ID_COMPARE_LIBRARIES, &D::OnUpdateOption),
        clicked(ID_TOOLS_REPLACE, &D::OnToolsReplace),
        clicked(ID_TOOLS_SPLIT, &D::OnToolsSplit),
        clicked(ID_HELP_HELP, &D::OnHelpHelp),
        clicked(ID_HELP_ABOUT, &D::OnHelpAbout),
        clicked(ID_NEXT_PANE, &D::OnNextPane),
        clicked(ID_PREV_PANE, &D::OnPrevPane),
        // All matches, export, files and C++ literals
        clicked(ID_FILE_OPEN_STRING, &D::OnFileOpenString),
        clicked(ID_FILE_SAVE_STRING_AS, &D::OnFileSaveStringAs),
        clicked(ID_FILE_EXPORT_RESULTS, &D::OnFileExportResults),
        update(ID_FILE_EXPORT_RESULTS, &D::OnUpdateFileExportResults),
        clicked(ID_EDIT_PASTE_CPP_LITERAL, &D::OnEditPasteCppLiteral),
        clicked(ID_EDIT_COPY_PATTERN_LITERAL, &D::OnEditCopyPatternLiteral),
        clicked(ID_EDIT_COPY_PATTERN_ORDINARY_LITERAL, &D::OnEditCopyPatternOrdinaryLiteral),
        update(ID_EDIT_COPY_PATTERN_LITERAL, &D::OnUpdateEditCopyCpp),
        update(ID_EDIT_COPY_PATTERN_ORDINARY_LITERAL, &D::OnUpdateEditCopyCpp),
        clicked(ID_VIEW_ALL_MATCHES, &D::OnViewAllMatches),
        clicked(ID_TOOLS_EXPLAIN_PATTERN, &D::OnToolsExplainPattern),
        clicked(ID_EVALUATE_GO_TO_ERROR, &D::OnEvaluateGoToError),
        // Results as you type: whatever a run reads starts the pause anew.
        change(IDC_PATTERN_EDIT, &D::OnLiveInputChanged),
        change(IDC_SUBJECT_EDIT, &D::OnLiveInputChanged),
        clicked(IDC_IGNORE_CASE, &D::OnLiveInputChanged),
        clicked(IDC_IGNORE_WHITESPACE, &D::OnLiveInputChanged),
        MessageMapEntry{Notification::SelChange, IDC_LANGUAGE, &D::OnLiveInputChanged, nullptr},
        clicked(ID_EVALUATE_SEARCH_AS_YOU_TYPE, &D::OnEvaluateSearchAsYouType),
        update(ID_EVALUATE_SEARCH_AS_YOU_TYPE, &D::OnUpdateEvaluateSearchAsYouType),
        // The option and highlight boxes as menu entries.
        MessageMapEntry{Notification::Clicked, ID_TOGGLE_IGNORE_CASE, nullptr, nullptr, &D::OnToggleBox},
        MessageMapEntry{Notification::Clicked, ID_TOGGLE_IGNORE_WHITESPACE, nullptr, nullptr, &D::OnToggleBox},
        MessageMapEntry{Notification::Clicked, ID_TOGGLE_HIGHLIGHT_MATCHES, nullptr, nullptr, &D::OnToggleBox},
        MessageMapEntry{Notification::Clicked, ID_TOGGLE_HIGHLIGHT_GROUPS, nullptr, nullptr, &D::OnToggleBox},
        update(ID_TOGGLE_IGNORE_CASE, &D::OnUpdateToggleBox),
        update(ID_TOGGLE_IGNORE_WHITESPACE, &D::OnUpdateToggleBox),
        update(ID_TOGGLE_HIGHLIGHT_MATCHES, &D::OnUpdateToggleBox),
        update(ID_TOGGLE_HIGHLIGHT_GROUPS, &D::OnUpdateToggleBox),
        clicked(ID_VIEW_MONOSPACE_FONT, &D::OnViewMonospaceFont),
        clicked(ID_VIEW_SHOW_BREAKS_AND_TABS, &D::OnViewShowBreaksAndTabs),
        update(ID_VIEW_MONOSPACE_FONT, &D::OnUpdateViewOption),
        update(ID_VIEW_SHOW_BREAKS_AND_TABS, &D::OnUpdateViewOption),
    };
    // An id may have several entries. Both Change handlers of each edit box get connected and, as
    // Qt calls slots in connection order, run in table order. OnUpdateCommandUI calls every update
    // entry matching an id.
    return map;
}

// Some initialisers read members set earlier in this list. The colours feed HighlightColours,
// m_recent feeds WindowSession, and m_result's store feeds the all-matches window and export. This
// holds only while those members are declared in that order. The Split callback selects from
// position to position + length in the subject box's count.
CGlyphwickDlg::CGlyphwickDlg(QWidget* parent)
    : CDialogEx(MainDialogTemplate(), parent), m_options(std::make_unique<WindowOptions>()),
      m_clrMatchSelected(192, 255, 144), m_clrMatchOther(186, 196, 254), m_clrGroupSelected(255, 0, 0),
      m_clrGroupOther(0, 0, 255), m_clrGroupInactive(120, 120, 120), m_clrInfoText(0, 0, 255),
      m_clrInfoTextNoMatch(130, 0, 0), m_clrInfoBack(230, 230, 255),
      m_result(std::make_unique<ShownResult>(m_patternEdit, m_subjectEdit,
                                             HighlightColours{m_clrMatchSelected, m_clrMatchOther, m_clrGroupSelected,
                                                              m_clrGroupOther, m_clrGroupInactive})),
      m_recent(std::make_unique<RecentList>(m_recentList)),
      m_session(std::make_unique<WindowSession>(SessionControls{m_patternEdit, m_subjectEdit, m_languageCombo,
                                                                m_ignoreCaseCheck, m_ignoreWhitespaceCheck,
                                                                m_highlightMatchesCheck, m_highlightGroupsCheck},
                                                *m_recent)),
      m_library(std::make_unique<LibraryRunner>()),
      m_comparison(
          std::make_unique<LibraryComparison>([this](const ComparisonStatus& status) { ShowComparison(status); })),
      m_replace(std::make_unique<ReplaceController>(this, *m_options)),
      m_matches(
          std::make_unique<MatchesWindow>(this, m_result->Store(), [this](std::int32_t index) { ShowMatch(index); })),
      m_export(std::make_unique<ResultExport>(this, m_result->Store())),
      m_split(std::make_unique<SplitController>(
          this,
          [this](std::int32_t position, std::int32_t length) { m_subjectEdit.SetSel(position, position + length); })),
      m_live(CreateLiveSearch())
{
    // The one icon gets six sizes, each loaded from its own resource file.
    for (int size : {128, 64, 48, 32, 24, 16})
        m_icon.addFile(QStringLiteral(":/icons/glyphwick-%1.png").arg(size), QSize(size, size));
    // The menu bar and the status bar frame the template's controls.
    m_statusBar = new StatusBar(this);
    SetBars(CreateMenuBar(), m_statusBar);
    SetStretch(MainDialogStretch, QSize(kMainDialogShrinkWidth, kMainDialogShrinkHeight));
    connect(m_statusBar->comparison(), &ClickableLabel::clicked, this, &CGlyphwickDlg::OnComparisonClicked);
}

CGlyphwickDlg::~CGlyphwickDlg() = default;

void CGlyphwickDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialogEx::DoDataExchange(exchange);
    DDX_Control(exchange, IDC_PATTERN_EDIT, m_patternEdit);
    DDX_Control(exchange, IDC_SUBJECT_EDIT, m_subjectEdit);
    DDX_Control(exchange, IDC_MATCH_TEXT, m_matchPane);
    DDX_Control(exchange, IDC_GROUP_TEXT, m_groupPane);
    DDX_Control(exchange, IDC_MATCHES_LABEL, m_matchesLabel);
    DDX_Control(exchange, IDC_GROUPS_LABEL, m_groupsLabel);
    DDX_Control(exchange, IDC_MATCH_COUNTER, m_matchCounterText);
    DDX_Control(exchange, IDC_GROUP_COUNTER, m_groupCounterText);
    DDX_Control(exchange, IDC_MATCH_INDEX, m_matchIndexText);
    DDX_Control(exchange, IDC_GROUP_INDEX, m_groupIndexText);
    DDX_Control(exchange, IDC_MATCH_LENGTH, m_matchLengthText);
    DDX_Control(exchange, IDC_GROUP_LENGTH, m_groupLengthText);
    DDX_Control(exchange, IDC_MATCH_PREV, m_matchPrevButton);
    DDX_Control(exchange, IDC_MATCH_NEXT, m_matchNextButton);
    DDX_Control(exchange, IDC_GROUP_PREV, m_groupPrevButton);
    DDX_Control(exchange, IDC_GROUP_NEXT, m_groupNextButton);
    DDX_Control(exchange, IDC_EXACT_MATCH, m_exactMatchButton);
    DDX_Control(exchange, IDC_SEARCH, m_searchButton);
    DDX_Control(exchange, IDC_RECENT_LIST, m_recentList);
    DDX_Control(exchange, IDC_RECENT_USE, m_useButton);
    DDX_Control(exchange, IDC_RECENT_COPY, m_copyButton);
    DDX_Control(exchange, IDC_RECENT_CLEAR_ALL, m_clearAllButton);
    DDX_Control(exchange, IDC_RECENT_REMOVE, m_removeButton);
    DDX_Control(exchange, IDC_LANGUAGE, m_languageCombo);
    DDX_Control(exchange, IDC_IGNORE_WHITESPACE, m_ignoreWhitespaceCheck);
    DDX_Control(exchange, IDC_IGNORE_CASE, m_ignoreCaseCheck);
    DDX_Control(exchange, IDC_HIGHLIGHT_MATCHES, m_highlightMatchesCheck);
    DDX_Control(exchange, IDC_HIGHLIGHT_GROUPS, m_highlightGroupsCheck);
    // Binds five legend controls and relies on their ids running consecutively from
    // IDC_LEGEND_MATCH_SELECTED in the same order as m_legends.
    for (int i = 0; i < 5; ++i)
        DDX_Control(exchange, IDC_LEGEND_MATCH_SELECTED + i, m_legends[static_cast<std::size_t>(i)]);
}

void CGlyphwickDlg::Dispatch(const MessageMapEntry& entry)
{
    // commandWithId is checked first because option and toggle entries leave command null.
    if (entry.commandWithId)
        (this->*entry.commandWithId)(entry.id);
    else
        (this->*entry.command)();
    ScheduleIdle(); // a click from code is no input event, yet its effects must show
}

void CGlyphwickDlg::BindMessageMap()
{
    // Actions are gathered once. A menu action matches an entry through its kCommandIdProperty, so
    // a button and a menu entry with the same id run the same Dispatch.
    const QList<QAction*> actions = findChildren<QAction*>();
    for (const MessageMapEntry& entry : MessageMap()) {
        QWidget* control = GetDlgItem(entry.id);
        auto handler = entry.command;
        // For Change and SelChange, the handler is copied into the lambda. A missing control or
        // one of another type makes qobject_cast yield null, so no connection is made, and
        // UpdateCommandUI entries get none here.
        if (entry.notification == Notification::Clicked) {
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                connect(button, &QAbstractButton::clicked, this, [this, &entry] { Dispatch(entry); });
            for (QAction* action : actions)
                if (action->property(kCommandIdProperty).toInt() == entry.id)
                    connect(action, &QAction::triggered, this, [this, &entry] { Dispatch(entry); });
        } else if (entry.notification == Notification::Change) {
            // Text and selection changes call the handler directly, without Dispatch and so
            // without its ScheduleIdle.
            if (auto* box = qobject_cast<QPlainTextEdit*>(control))
                connect(box, &QPlainTextEdit::textChanged, this, [this, handler] { (this->*handler)(); });
        } else if (entry.notification == Notification::SelChange) {
            if (auto* combo = qobject_cast<QComboBox*>(control))
                connect(combo, &QComboBox::currentIndexChanged, this, [this, handler] { (this->*handler)(); });
        }
    }
}

void CGlyphwickDlg::OnUpdateCommandUI(int id, CCmdUI* cmdUI)
{
    // The whole table is scanned on every call, and each matching update entry runs.
    for (const MessageMapEntry& entry : MessageMap())
        if (entry.notification == Notification::UpdateCommandUI && entry.id == id)
            (this->*entry.update)(cmdUI);
}

void CGlyphwickDlg::SetupLinks()
{
    // Links whose control is not a LinkLabel are skipped; the rest get their address and tooltip
    // from their properties.
    for (const DialogLink& link : kLinks) {
        auto* label = qobject_cast<LinkLabel*>(GetDlgItem(link.id));
        if (!label)
            continue;
        label->SetUrl(LinkAddress(link.properties));
        label->setToolTip(ToQString(std::u16string(link.properties.tooltip)));
    }
}

bool CGlyphwickDlg::OnInitDialog()
{
    // Init data: the grammar items and the links' properties, then the binding.
    if (auto* language = GetDlgItem(IDC_LANGUAGE)) {
        // A temporary CComboBox is attached to the existing control just to add the grammar names,
        // each element converted to a char16_t.
        CComboBox combo;
        combo.Attach(language);
        for (const GrammarEntry& grammar : kGrammars)
            combo.AddString(std::u16string(grammar.name.begin(), grammar.name.end()));
    }
    SetupLinks();
    // If the base initialisation fails, nothing is bound and the dialog reports failure.
    if (!CDialogEx::OnInitDialog())
        return false;

    // The map is bound once here; a second call would connect every handler twice.
    BindMessageMap();
    setWindowIcon(m_icon);
    // A file opened into the subject replaces the subject box's text through SetWindowText.
    m_files = new StringFiles(this, *m_subjectEdit.box(),
                              [this](const std::u16string& text) { m_subjectEdit.SetWindowText(text); });
    CreatePatternGuide();

    m_actionFont = m_exactMatchButton.GetFont();
    // Weight 550 lies between Medium (500) and DemiBold (600), so the two action buttons stand out
    // slightly.
    m_actionFont.setWeight(QFont::Weight(550));
    m_exactMatchButton.SetFont(m_actionFont);
    m_searchButton.SetFont(m_actionFont);
    // Holding a match step button steps on.
    for (CButton* step : {&m_matchPrevButton, &m_matchNextButton})
        if (auto* button = qobject_cast<QAbstractButton*>(step->widget()))
            button->setAutoRepeat(true);

    // The Keep calls register what the session holds before RestoreSession reads it back below.
    // The Split list's setter goes through SetList, so a stored list that is too long or not
    // printable ASCII is ignored.
    LoadProfile();
    KeepWindowOptions();
    KeepLiveOptions();
    KeepViewOptions();
    // The Split window's submatch list goes with the session too.
    KeepInSession(
        "split.submatches", [this] { return m_split->List(); },
        [this](const std::u16string& stored) { m_split->SetList(stored); });
    KeepMatchesWindow();
    SetAccessibleNames();
    SetupKeyboard();
    UpdateStatusBar();

    // The tooltip is added only when its control could be created.
    if (m_toolTip.Create(this)) {
        m_toolTip.AddTool(m_ignoreWhitespaceCheck.widget(),
                          u"You may opt to space out the regular expression and use multiple lines, in order to view "
                          u"it in a more readable fashion.");
        m_toolTip.Activate(true);
        m_toolTip.SetMaxTipWidth(200);
    }

    // The first grammar and Highlight Matches are set before RestoreSession, so a restored session
    // can override them.
    m_languageCombo.SetCurSel(0);
    m_highlightMatchesCheck.SetCheck(BST_CHECKED);
    RestoreSession();
    // The live search takes m_searchAsYouType only after the session has been restored.
    m_live->SetEnabled(m_searchAsYouType);
    // Runs that start by themselves read the subject at each pause in typing.
    m_subjectEdit.KeepRawText();

    // The user's first wish is to type a pattern.
    if (m_patternEdit.widget())
        m_patternEdit.widget()->setFocus(Qt::OtherFocusReason);
    return true;
}
