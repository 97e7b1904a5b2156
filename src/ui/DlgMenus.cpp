// The menu bar and the keyboard: every command of the window, each on the
// handler its button uses where it has one, with the window's own options.
#include "eval/CallOptions.h"
#include "eval/CppProgram.h"
#include "options/WindowOptions.h"
#include "platform/MessageBox.h"
#include "platform/StaticControls.h"
#include "replace/ReplaceController.h"
#include "results/ResultDisplay.h"
#include "results/ShownResult.h"
#include "ui/CGlyphwickDlg.h"
#include "ui/GoToMatchDialog.h"
#include "ui/Resource.h"
#include "ui/StatusBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <tuple>

namespace {

// One row of a menu table: the command id, the text with its & mnemonic, the shortcuts and how the
// entry is checked.
struct MenuEntry {
    int id; // 0: a separator
    const char* text;
    std::vector<QKeySequence> keys = {};
    // 0 means the entry cannot be checked. A positive value indexes the groups array, so 1 to 3
    // are usable; slot 0 is never filled.
    int radioGroup = 0; // entries of one group exclude each other; -1: a check mark of its own
};

// Adds one row to the menu. Id 0 gives a separator and nullptr. Any other id gives an action that
// carries its id in kCommandIdProperty, named "command" plus the id, so id 7 would be "command7".
QAction* AddEntry(QMenu* menu, const MenuEntry& entry, std::array<QActionGroup*, 4>& groups)
{
    if (entry.id == 0) {
        menu->addSeparator();
        return nullptr;
    }
    auto* action = menu->addAction(QString::fromUtf8(entry.text));
    action->setProperty(kCommandIdProperty, entry.id);
    action->setObjectName(QStringLiteral("command%1").arg(entry.id));
    action->setShortcuts(QList<QKeySequence>(entry.keys.begin(), entry.keys.end()));
    if (entry.radioGroup != 0) {
        action->setCheckable(true);
        if (entry.radioGroup > 0) {
            // A group is created when the first entry of that number is added, and its parent is
            // that entry's menu. Later entries with the same number join it, whatever menu they
            // are in.
            auto& group = groups[static_cast<std::size_t>(entry.radioGroup)];
            if (!group)
                group = new QActionGroup(menu);
            group->addAction(action);
        }
    }
    return action;
}

// The parent must be either the QMenuBar or a QMenu, because anything that is not a bar is
// static_cast to QMenu without a check.
QMenu* AddMenu(QWidget* parentMenu, const char* title, std::initializer_list<MenuEntry> entries,
               std::array<QActionGroup*, 4>& groups)
{
    QMenu* menu = nullptr;
    if (auto* bar = qobject_cast<QMenuBar*>(parentMenu))
        menu = bar->addMenu(QString::fromUtf8(title));
    else
        menu = static_cast<QMenu*>(parentMenu)->addMenu(QString::fromUtf8(title));
    for (const MenuEntry& entry : entries)
        AddEntry(menu, entry, groups);
    return menu;
}

// Wraps a key combination such as Ctrl+O as a one-key sequence, so the tables below can list
// several shortcuts per entry.
QKeySequence Key(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// The option each checkable entry stands for.
struct OptionEntry {
    // The id of the menu command that this row handles.
    int id;
    // Both members are plain function pointers, so the captureless lambdas in the table convert to
    // them and the table can be constexpr.
    bool (*isChecked)(const WindowOptions&);
    void (*choose)(WindowOptions&);
};

using O = WindowOptions;
// Each choice entry sets one value and clears its sibling only through the enum. Only the compare
// entry flips a flag, so choosing it again turns comparing off.
constexpr OptionEntry kOptionEntries[] = {
    {ID_RULE_ITERATOR, [](const O& o) { return o.rule == SearchRule::Iterator; },
     [](O& o) { o.rule = SearchRule::Iterator; }},
    {ID_RULE_FRESH_START, [](const O& o) { return o.rule == SearchRule::FreshStart; },
     [](O& o) { o.rule = SearchRule::FreshStart; }},
    {ID_LINE_BREAKS_CRLF, [](const O& o) { return o.lineBreaks == O::LineBreaks::CrLf; },
     [](O& o) { o.lineBreaks = O::LineBreaks::CrLf; }},
    {ID_LINE_BREAKS_LF, [](const O& o) { return o.lineBreaks == O::LineBreaks::Lf; },
     [](O& o) { o.lineBreaks = O::LineBreaks::Lf; }},
    {ID_LIBRARY_LIBSTDCXX, [](const O& o) { return o.library == O::Library::Libstdcxx; },
     [](O& o) { o.library = O::Library::Libstdcxx; }},
    {ID_LIBRARY_LIBCXX, [](const O& o) { return o.library == O::Library::Libcxx; },
     [](O& o) { o.library = O::Library::Libcxx; }},
    {ID_COMPARE_LIBRARIES, [](const O& o) { return o.compare; }, [](O& o) { o.compare = !o.compare; }},
};

// A linear search of the table. An id that is not in the table gives nullptr, and the callers then
// do nothing.
const OptionEntry* FindOption(int id)
{
    for (const OptionEntry& entry : kOptionEntries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

} // namespace

QMenuBar* CGlyphwickDlg::CreateMenuBar()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    // Keeps the bar inside the window rather than handing it to a platform-wide menu bar.
    bar->setNativeMenuBar(false);
    // Starts with all four slots null and is shared by every menu built here, so radio groups 1 to
    // 3 are each created once.
    std::array<QActionGroup*, 4> groups{};
    AddMenu(bar, "&File",
            {{ID_FILE_OPEN_STRING, "&Open String\u2026", {Key(Qt::CTRL | Qt::Key_O)}},
             {ID_FILE_SAVE_STRING_AS, "&Save String As\u2026"},
             {ID_FILE_EXPORT_RESULTS, "&Export Results\u2026"},
             {0, ""},
             {ID_FILE_QUIT, "&Quit", {Key(Qt::CTRL | Qt::Key_Q)}}},
            groups);
    // The Edit menu is kept so that the C++ literal entries and their submenu can be appended
    // after the table's rows.
    QMenu* edit = AddMenu(bar, "&Edit",
                          {{ID_EDIT_COPY_CPP, "Copy as &C++ Code", {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_C)}},
                           {IDC_RECENT_USE, "&Use Selected Recent Expression"},
                           {ID_EDIT_COPY_MATCH, "Copy &Match"}},
                          groups);
    // C++ literals: in and out of the boxes as source code writes them.
    AddEntry(edit, {0, ""}, groups);
    AddEntry(edit, {ID_EDIT_PASTE_CPP_LITERAL, "&Paste C++ Literal", {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}}, groups);
    AddEntry(edit, {ID_EDIT_COPY_PATTERN_LITERAL, "Copy Pattern as C++ &Literal"}, groups);
    AddMenu(edit, "Copy Pattern as C++ Literal, &Other Forms",
            {{ID_EDIT_COPY_PATTERN_ORDINARY_LITERAL, "&Ordinary Literal, with Escapes"}}, groups);
    AddMenu(bar, "Vie&w",
            {{ID_VIEW_MONOSPACE_FONT, "&Monospace Font", {}, -1},
             {ID_VIEW_SHOW_BREAKS_AND_TABS, "Show Line &Breaks and Tabs", {}, -1},
             {0, ""},
             {ID_TOGGLE_HIGHLIGHT_MATCHES, "Highlight Ma&tches", {}, -1},
             {ID_TOGGLE_HIGHLIGHT_GROUPS, "Highlight &Groups/Submatches", {}, -1},
             {0, ""},
             {ID_VIEW_ALL_MATCHES, "&All Matches", {Key(Qt::CTRL | Qt::Key_L)}}},
            groups);
    // In a QMenu the text after the tab shows as the shortcut column. Return and Enter are both
    // bound so that the main key and the keypad key both run Search.
    QMenu* evaluate =
        AddMenu(bar, "E&valuate",
                {{IDC_SEARCH,
                  "&Search\tCtrl+Enter, F5",
                  {Key(Qt::CTRL | Qt::Key_Return), Key(Qt::CTRL | Qt::Key_Enter), Key(Qt::Key_F5)}},
                 {IDC_EXACT_MATCH,
                  "&Exact Match\tCtrl+Shift+Enter",
                  {Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Return), Key(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)}},
                 {0, ""},
                 {IDC_MATCH_NEXT, "&Next Match", {Key(Qt::Key_F3)}},
                 {IDC_MATCH_PREV, "&Previous Match", {Key(Qt::SHIFT | Qt::Key_F3)}},
                 {IDC_GROUP_NEXT, "Next &Group", {Key(Qt::Key_F4)}},
                 {IDC_GROUP_PREV, "P&revious Group", {Key(Qt::SHIFT | Qt::Key_F4)}},
                 {ID_EVALUATE_GO_TO_MATCH, "Go &to Match\u2026", {Key(Qt::CTRL | Qt::Key_G)}},
                 {0, ""}},
                groups);
    // Radio group 1; the Line Breaks and Standard Library menus below use groups 2 and 3, so each
    // menu's pair excludes only itself.
    AddMenu(evaluate, "Search R&ule",
            {{ID_RULE_ITERATOR, "As std::regex_&iterator", {}, 1}, {ID_RULE_FRESH_START, "&Fresh Start", {}, 1}},
            groups);
    AddMenu(
        evaluate, "&Line Breaks",
        {{ID_LINE_BREAKS_CRLF, "&CR LF", {}, 2}, {ID_LINE_BREAKS_LF, "&LF, as a Linux Program Reads a File", {}, 2}},
        groups);
    AddMenu(evaluate, "Standard Li&brary",
            {{ID_LIBRARY_LIBSTDCXX, "lib&stdc++", {}, 3}, {ID_LIBRARY_LIBCXX, "lib&c++", {}, 3}}, groups);
    // Comparing is a check of its own (-1), independent of the library choice above it.
    AddEntry(evaluate, {ID_COMPARE_LIBRARIES, "C&ompare with the Other Library", {}, -1}, groups);
    // The boxes of the window as entries too, each ticked as its box is; and results as you type.
    for (const MenuEntry& entry :
         {MenuEntry{0, ""}, MenuEntry{ID_TOGGLE_IGNORE_CASE, "Ignore &Case", {}, -1},
          MenuEntry{ID_TOGGLE_IGNORE_WHITESPACE, "Ignore &Whitespace in Regular Expression", {}, -1},
          MenuEntry{ID_EVALUATE_SEARCH_AS_YOU_TYPE, "Searc&h as You Type", {}, -1}})
        AddEntry(evaluate, entry, groups);
    // The Stack, Syntax Options, Match Flags and Locale submenus come after the box toggles.
    AddCallMenus(evaluate);
    QMenu* tools =
        AddMenu(bar, "&Tools", {{ID_TOOLS_REPLACE, "&Replace\u2026"}, {ID_TOOLS_SPLIT, "&Split\u2026"}}, groups);
    // The pattern explained.
    AddEntry(tools, {ID_TOOLS_EXPLAIN_PATTERN, "&Explain Pattern\u2026", {Key(Qt::CTRL | Qt::Key_E)}}, groups);
    // Added to Evaluate after the call menus, so it sits at the very bottom of Evaluate, below
    // Locale.
    AddEntry(evaluate, {ID_EVALUATE_GO_TO_ERROR, "Go to Error &in the Pattern", {Key(Qt::Key_F8)}}, groups);
    AddMenu(bar, "&Help", {{ID_HELP_HELP, "&Help", {Key(Qt::Key_F1)}}, {ID_HELP_ABOUT, "&About Glyphwick"}}, groups);

    // The focus keys belong to no menu but are commands all the same.
    for (auto [id, key] :
         {std::pair{ID_NEXT_PANE, Key(Qt::Key_F6)}, std::pair{ID_PREV_PANE, Key(Qt::SHIFT | Qt::Key_F6)}}) {
        // Each action is added to the dialog itself rather than to a menu, so its shortcut works
        // while no menu shows it.
        auto* action = new QAction(this);
        action->setProperty(kCommandIdProperty, id);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setShortcut(key);
        addAction(action);
    }
    return bar;
}

void CGlyphwickDlg::OnFileQuit()
{
    close(); // the close request saves, as every way out does
}

// Copies nothing when no match is current (-1) or when the index is past the last match. CR LF
// pairs become LF before the text goes to the clipboard, and the clipboard takes ownership of the
// QMimeData.
void CGlyphwickDlg::OnEditCopyMatch()
{
    const MatchResultStore& store = Store();
    if (store.m_currentMatch < 0 || store.m_currentMatch >= store.MatchCount())
        return;
    QString text = ToQString(std::u16string(store.Match(store.m_currentMatch).text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data);
}

void CGlyphwickDlg::OnUpdateEditCopyMatch(CCmdUI* cmdUI)
{
    // Enabled whenever some match index is current; the range check in the handler still guards
    // the copy.
    cmdUI->Enable(Store().m_currentMatch >= 0);
}

void CGlyphwickDlg::OnEditCopyCpp()
{
    // The mode of the last run, the rest as the window stands now; the
    // replacement only while the Replace window shows one.
    const EvaluationRequest request = RequestFromControls(Store().m_exactMode);
    // The replace request is always read, but it goes into the program only while the Replace
    // window is showing.
    const ReplaceRequest replace = m_replace->Request();
    const bool withReplace = m_replace->Showing();
    const std::u16string_view library = StoredName(ResultOptions().library);
    const std::string program =
        CppProgram(request, withReplace ? &replace : nullptr, std::string(library.begin(), library.end()));
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(program));
    QGuiApplication::clipboard()->setMimeData(data);
}

void CGlyphwickDlg::OnUpdateEditCopyCpp(CCmdUI* cmdUI)
{
    // Enabled as soon as the pattern box holds any text, whatever the state of the results.
    cmdUI->Enable(!m_patternEdit.GetWindowText().empty());
}

void CGlyphwickDlg::OnEvaluateGoToMatch()
{
    // With no matches the number dialog is not opened at all.
    const std::int32_t count = Store().MatchCount();
    if (count == 0)
        return;
    // When no number comes back, the current match stays where it was.
    const std::optional<std::int32_t> index = AskMatchNumber(this, count, Store().m_currentMatch);
    if (index)
        ShowMatch(*index);
}

void CGlyphwickDlg::OnUpdateEvaluateGoToMatch(CCmdUI* cmdUI)
{
    // Where the step buttons are shown, there is a match to go to.
    cmdUI->Enable(ResultControlState(IDC_MATCH_NEXT).visible);
}

void CGlyphwickDlg::ShowMatch(std::int32_t index)
{
    // The panes are redrawn only when GoTo accepts the index.
    if (m_result->GoTo(index))
        ShowCurrent();
}

// Ids outside kOptionEntries are ignored. Comparing is not an input of the live run, which takes
// the library, the line breaks and the request, so toggling it does not schedule a new live
// search.
void CGlyphwickDlg::OnOptionCommand(int id)
{
    const OptionEntry* entry = FindOption(id);
    if (!entry)
        return;
    entry->choose(*m_options);
    OnOptionsChanged();
    if (id != ID_COMPARE_LIBRARIES)
        OnLiveInputChanged();
}

void CGlyphwickDlg::OnUpdateOption(CCmdUI* cmdUI)
{
    // For an id outside the table the entry's check state is left as it is.
    if (const OptionEntry* entry = FindOption(cmdUI->m_nID))
        cmdUI->SetCheck(entry->isChecked(*m_options) ? BST_CHECKED : BST_UNCHECKED);
}

void CGlyphwickDlg::OnHelpHelp()
{
    // Help goes through the help link's own Open. If that control is not a LinkLabel, nothing
    // happens.
    if (auto* link = qobject_cast<LinkLabel*>(GetDlgItem(IDC_LINK_HELP)))
        link->Open();
}

void CGlyphwickDlg::OnHelpAbout()
{
    // QT_VERSION_STR is the Qt version the program was built against, which may differ from the
    // one loaded at run time.
    ShowMessage(this, AboutText(ToU16(QCoreApplication::applicationVersion()), ToU16(QStringLiteral(QT_VERSION_STR))),
                u"About Glyphwick");
}

namespace {

// The order F6 walks: the two boxes, the recent list, the grammar list and the two panes.
constexpr std::array<int, 6> kPaneOrder{IDC_PATTERN_EDIT, IDC_SUBJECT_EDIT, IDC_RECENT_LIST,
                                        IDC_LANGUAGE,     IDC_MATCH_TEXT,   IDC_GROUP_TEXT};

} // namespace

// Finds which pane holds the focus, either the pane itself or a widget inside it such as an edit's
// viewport, and steps from there. If no pane holds the focus, +1 goes to the first pane and -1 to
// the last.
void CGlyphwickDlg::MoveFocusToPane(int direction)
{
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (std::size_t i = 0; i < kPaneOrder.size(); ++i) {
        const QWidget* pane = GetDlgItem(kPaneOrder[i]);
        if (pane && focus && (focus == pane || pane->isAncestorOf(focus)))
            current = static_cast<int>(i);
    }
    const int count = static_cast<int>(kPaneOrder.size());
    // Adding count keeps the left side of % non-negative: from the group pane (5), +1 gives
    // (5+1+6)%6 = 0, the pattern box; from the pattern box (0), -1 gives (0-1+6)%6 = 5.
    const int next = current == -1 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    if (QWidget* pane = GetDlgItem(kPaneOrder[static_cast<std::size_t>(next)]))
        pane->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void CGlyphwickDlg::OnNextPane()
{
    MoveFocusToPane(+1);
}

void CGlyphwickDlg::OnPrevPane()
{
    MoveFocusToPane(-1);
}

// Registers one save and restore pair per session key for every window option. Each restore runs
// after CreateMenuBar has filled m_callMenuChecks, and it brings the menus and the status bar in
// line.
void CGlyphwickDlg::KeepWindowOptions()
{
    // Each restore takes only a value it knows; anything else leaves the default.
    auto keepChoice = [this](const char* key, auto& member, auto parse) {
        KeepInSession(
            key, [&member] { return std::u16string(StoredName(member)); },
            [this, &member, parse](const std::u16string& stored) {
                if (const auto value = parse(stored))
                    member = *value;
                UpdateStatusBar();
            });
    };
    // Accepts only the exact texts "true" and "false". Anything else, including "True" or an empty
    // string, leaves the current value.
    auto keepFlag = [this](const char* key, bool& member) {
        KeepInSession(
            key, [&member] { return std::u16string(member ? u"true" : u"false"); },
            [&member](const std::u16string& stored) {
                if (stored == u"true" || stored == u"false")
                    member = stored == u"true";
            });
    };
    keepChoice("options.rule", m_options->rule, ParseRule);
    keepChoice("options.lineBreaks", m_options->lineBreaks, ParseLineBreaks);
    keepChoice("options.library", m_options->library, ParseLibrary);
    keepFlag("options.compare", m_options->compare);
    // The replacement format is restored verbatim with no check, so any stored text is accepted.
    KeepInSession(
        "options.replaceFormat", [this] { return m_options->replaceFormat; },
        [this](const std::u16string& stored) { m_options->replaceFormat = stored; });
    keepFlag("options.replaceSed", m_options->replaceSed);
    keepFlag("options.replaceNoCopy", m_options->replaceNoCopy);
    keepFlag("options.replaceFirstOnly", m_options->replaceFirstOnly);
    // The call: stack, flags, locale.
    KeepInSession(
        "options.stack", [this] { return StoredStack(m_options->stackLimit); },
        [this](const std::u16string& stored) {
            // A stack value the parser rejects keeps the current limit. The call menus are
            // rechecked either way, because their check marks are only set when the actions are
            // created.
            if (const auto value = ParseStoredStack(stored))
                m_options->stackLimit = *value;
            RefreshCallMenus();
        });
    // The two flag sets are handled alike: a pointer to the mask plus the names that give each bit
    // its text.
    for (const auto& kept : {std::tuple{"options.syntaxOptions", &m_options->syntaxOptions,
                                        std::span<const std::string_view>(kSyntaxOptionNames)},
                             std::tuple{"options.matchFlags", &m_options->matchFlags,
                                        std::span<const std::string_view>(kMatchFlagNames)}}) {
        // Named copies: lambdas cannot capture structured bindings on every compiler we build with.
        std::uint32_t* const member = std::get<1>(kept);
        const std::span<const std::string_view> names = std::get<2>(kept);
        KeepInSession(
            std::get<0>(kept),
            [member, names] {
                // The flag list is built as narrow text and widened one char at a time for the
                // session.
                const std::string text = FlagListText(*member, names);
                return std::u16string(text.begin(), text.end());
            },
            [this, member, names](const std::u16string& stored) {
                // A rejected list leaves the mask as it was. An accepted list replaces the whole
                // mask rather than adding bits to it.
                if (const auto value = ParseStoredFlags(stored, names))
                    *member = *value;
                RefreshCallMenus();
            });
    }
    // The restore accepts only characters from '!' to '~', so "en_US.UTF-8" is taken and "de DE"
    // is not. An empty text passes all_of and sets the empty name, which is what the Locale menu's
    // "The User's" entry stands for.
    KeepInSession(
        "options.locale", [this] { return std::u16string(m_options->locale.begin(), m_options->locale.end()); },
        [this](const std::u16string& stored) {
            // Locale names are ASCII; anything else is not one.
            if (std::all_of(stored.begin(), stored.end(), [](char16_t c) { return c > u' ' && c < 0x7F; }))
                m_options->locale.assign(stored.begin(), stored.end());
            RefreshCallMenus();
        });
}

// Sets each call-menu action's check mark from the current options again, then refreshes the
// status bar. The session restores call this after changing an option behind the menus.
void CGlyphwickDlg::RefreshCallMenus()
{
    for (const std::function<void()>& check : m_callMenuChecks)
        check();
    UpdateStatusBar();
}

// Evaluate > Stack, Syntax Options, Match Flags and Locale, checked from the
// options when they are restored; a click checks its own entry.
void CGlyphwickDlg::AddCallMenus(QMenu* evaluate)
{
    using Checked = std::function<bool(const WindowOptions&)>;
    using Choose = std::function<void(WindowOptions&)>;
    // Makes one checkable action, checked from the options as they are at creation. A click
    // applies choose, tells the window that the options changed and schedules a live run. A
    // closure kept in m_callMenuChecks lets RefreshCallMenus set the check mark again later.
    auto add = [this](QMenu* menu, int id, const QString& text, const Checked& checked, const Choose& choose,
                      QActionGroup* group) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setCheckable(true);
        action->setChecked(checked(*m_options));
        // A null group leaves the action independent; the flag entries pass null so that several
        // bits can be checked together.
        if (group)
            group->addAction(action);
        connect(action, &QAction::triggered, this, [this, choose] {
            choose(*m_options);
            OnOptionsChanged();
            OnLiveInputChanged();
        });
        m_callMenuChecks.push_back([this, action, checked] { action->setChecked(checked(*m_options)); });
    };
    evaluate->addSeparator();
    QMenu* stack = evaluate->addMenu(QStringLiteral("Stac&k"));
    // A QActionGroup is exclusive by default, so exactly one stack size shows as checked after a
    // click.
    auto* stackGroup = new QActionGroup(stack);
    // 1 << 20 is 1,048,576 bytes (1 MiB) and 512 << 10 is 524,288 bytes (512 KiB). The texts label
    // 0 as unlimited and the kDefaultStackLimit entry as 8 MiB.
    const std::pair<int, std::size_t> stacks[] = {{ID_STACK_8M, kDefaultStackLimit},
                                                  {ID_STACK_1M, std::size_t{1} << 20},
                                                  {ID_STACK_512K, std::size_t{512} << 10},
                                                  {ID_STACK_UNLIMITED, 0}};
    // Paired with stacks by index, so both arrays must keep the same order and length.
    const char* stackTexts[] = {"&8 MiB (Linux Main Thread)", "&1 MiB (Windows Default)",
                                "&512 KiB (macOS Secondary Thread)", "&Unlimited"};
    for (std::size_t i = 0; i < std::size(stacks); ++i) {
        const std::size_t size = stacks[i].second;
        add(
            stack, stacks[i].first, QString::fromUtf8(stackTexts[i]),
            [size](const WindowOptions& o) { return o.stackLimit == size; },
            [size](WindowOptions& o) { o.stackLimit = size; }, stackGroup);
    }
    // Each tuple gives the submenu title, the first command id, a pointer to the WindowOptions
    // mask and the bit names.
    for (const auto& flags : {std::tuple{"S&yntax Options", ID_SYNTAX_FIRST, &WindowOptions::syntaxOptions,
                                         std::span<const std::string_view>(kSyntaxOptionNames)},
                              std::tuple{"Match &Flags", ID_MATCH_FLAG_FIRST, &WindowOptions::matchFlags,
                                         std::span<const std::string_view>(kMatchFlagNames)}}) {
        // Named copies: lambdas cannot capture structured bindings on every compiler we build with.
        const char* const title = std::get<0>(flags);
        const int first = std::get<1>(flags);
        const auto member = std::get<2>(flags);
        const std::span<const std::string_view> names = std::get<3>(flags);
        QMenu* menu = evaluate->addMenu(QString::fromUtf8(title));
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Name i stands for bit i and command first + i: the third name (i = 2) is bit 4 and
            // id first + 2. Choosing flips that one bit with XOR, so clicking twice restores the
            // mask.
            const std::uint32_t bit = 1U << i;
            add(
                menu, first + static_cast<int>(i),
                QString::fromUtf8(names[i].data(), static_cast<qsizetype>(names[i].size())),
                [member, bit](const WindowOptions& o) { return (o.*member & bit) != 0; },
                [member, bit](WindowOptions& o) { o.*member ^= bit; }, nullptr);
        }
    }
    // Exclusive like the stack group, so one locale name is checked at a time.
    QMenu* locale = evaluate->addMenu(QStringLiteral("Loc&ale"));
    auto* localeGroup = new QActionGroup(locale);
    auto addLocale = [add, locale, localeGroup](int id, const QString& text, const std::string& name) {
        add(
            locale, id, text, [name](const WindowOptions& o) { return o.locale == name; },
            [name](WindowOptions& o) { o.locale = name; }, localeGroup);
    };
    // The user's entry stores the empty name; its text shows what LocaleName gives for an empty
    // name.
    addLocale(ID_LOCALE_USER, QStringLiteral("The &User's (%1)").arg(QString::fromStdString(LocaleName({}))), {});
    addLocale(ID_LOCALE_C, QStringLiteral("\"&C\" (a Program That Sets None)"), "C");
    // The installed ones are asked for when the menu first opens, not at every start.
    connect(locale, &QMenu::aboutToShow, this, [locale, addLocale] {
        // aboutToShow fires on every opening, so the "listed" property stops the installed locales
        // from being added twice. Ids run from ID_LOCALE_FIRST to ID_LOCALE_LAST, and installed
        // locales past that range get no entry.
        if (locale->property("listed").toBool())
            return;
        locale->setProperty("listed", true);
        locale->addSeparator();
        int id = ID_LOCALE_FIRST;
        for (const std::string& name : InstalledLocales())
            if (id <= ID_LOCALE_LAST)
                addLocale(id++, QString::fromStdString(name), name);
    });
}

namespace {

// What a screen reader calls each control: its label's words.
constexpr std::pair<int, const char16_t*> kAccessibleNames[] = {
    {IDC_PATTERN_EDIT, u"Regular Expression"},
    {IDC_SUBJECT_EDIT, u"String"},
    {IDC_RECENT_LIST, u"Recent Expressions"},
    {IDC_LANGUAGE, u"Language"},
    {IDC_MATCH_TEXT, u"Matches"},
    {IDC_GROUP_TEXT, u"Capture Groups"},
    {IDC_MATCH_PREV, u"Previous Match"},
    {IDC_MATCH_NEXT, u"Next Match"},
    {IDC_GROUP_PREV, u"Previous Group"},
    {IDC_GROUP_NEXT, u"Next Group"},
    {IDC_MATCH_COUNTER, u"Match Number"},
    {IDC_MATCH_INDEX, u"Match Index"},
    {IDC_MATCH_LENGTH, u"Match Length"},
    {IDC_GROUP_COUNTER, u"Group Number"},
    {IDC_GROUP_INDEX, u"Group Index"},
    {IDC_GROUP_LENGTH, u"Group Length"},
    {IDC_LEGEND_MATCH_SELECTED, u"Colour of the Selected Match"},
    {IDC_LEGEND_MATCH_OTHER, u"Colour of Other Matches"},
    {IDC_LEGEND_GROUP_SELECTED, u"Colour of the Selected Group"},
    {IDC_LEGEND_GROUP_OTHER, u"Colour of Other Groups"},
    {IDC_LEGEND_GROUP_INACTIVE, u"Colour of Groups that Took No Part"},
};

} // namespace

// The fixed names are set first, and the template pass then skips any control that already has a
// name, so the table wins where both apply.
void CGlyphwickDlg::SetAccessibleNames()
{
    for (const auto& [id, name] : kAccessibleNames)
        if (QWidget* control = GetDlgItem(id))
            control->setAccessibleName(QString::fromUtf16(name));
    // The others are named by their own text in the template.
    for (const ControlTemplate& row : m_template.controls) {
        // Rows with the IDC_STATIC id are skipped, because that id does not pick out a single
        // control.
        QWidget* control = row.id == IDC_STATIC ? nullptr : GetDlgItem(row.id);
        if (!control || !control->accessibleName().isEmpty())
            continue;
        // Every '&' is removed and spaces are trimmed, then one trailing colon is dropped:
        // "&Name:" gives "Name".
        QString name = ToQString(std::u16string(row.text)).remove(QLatin1Char('&')).trimmed();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        control->setAccessibleName(name);
    }
}
