#pragma once

// Control identifiers of the main dialog.
enum : int {
    IDC_PATTERN_EDIT = 1000,
    IDC_EXACT_MATCH = 1002,
    IDC_MATCHES_LABEL = 1003,
    IDC_SEARCH = 1004,
    IDC_GROUPS_LABEL = 1005,
    IDC_RECENT_LIST = 1006,
    IDC_RECENT_USE = 1007,
    IDC_RECENT_CLEAR_ALL = 1008,
    IDC_IGNORE_WHITESPACE = 1009,
    IDC_RECENT_REMOVE = 1010,
    IDC_MATCH_PREV = 1011,
    IDC_MATCH_NEXT = 1012,
    IDC_GROUP_PREV = 1013,
    IDC_GROUP_NEXT = 1014,
    IDC_SUBJECT_EDIT = 1016,
    IDC_IGNORE_CASE = 1017,
    IDC_LANGUAGE = 1018,
    IDC_RECENT_COPY = 1019,
    IDC_GROUP_TEXT = 1020,
    IDC_MATCH_TEXT = 1021,
    IDC_MATCH_COUNTER = 1022,
    IDC_GROUP_COUNTER = 1024,
    IDC_HIGHLIGHT_MATCHES = 1035,
    IDC_HIGHLIGHT_GROUPS = 1036,
    IDC_LEGEND_MATCH_SELECTED = 1037,
    IDC_LEGEND_MATCH_OTHER = 1038,
    IDC_LEGEND_GROUP_SELECTED = 1039,
    IDC_LEGEND_GROUP_OTHER = 1040,
    IDC_LEGEND_GROUP_INACTIVE = 1041,
    IDC_MATCH_INDEX = 1042,
    IDC_MATCH_LENGTH = 1043,
    IDC_GROUP_INDEX = 1044,
    IDC_GROUP_LENGTH = 1045,
    IDC_LINK_HELP = 1048,
    IDC_LINK_DONATE = 1049,
};

// Commands of the menu bar and the keyboard that no control of the template
// carries. An entry that does what a button does carries the button's
// identifier instead, so that both share one handler and one update handler.
enum : int {
    ID_FILE_QUIT = 32771,
    ID_EDIT_COPY_CPP,
    ID_EDIT_COPY_MATCH,
    ID_EVALUATE_GO_TO_MATCH,
    ID_RULE_ITERATOR,
    ID_RULE_FRESH_START,
    ID_LINE_BREAKS_CRLF,
    ID_LINE_BREAKS_LF,
    ID_LIBRARY_LIBSTDCXX,
    ID_LIBRARY_LIBCXX,
    ID_COMPARE_LIBRARIES,
    ID_TOOLS_REPLACE,
    ID_HELP_HELP,
    ID_HELP_ABOUT,
    ID_NEXT_PANE,
    ID_PREV_PANE,
};

// The all-matches table, the export, files as the subject and C++ literals.
enum : int {
    ID_FILE_OPEN_STRING = 3300,
    ID_FILE_SAVE_STRING_AS,
    ID_FILE_EXPORT_RESULTS,
    ID_EDIT_PASTE_CPP_LITERAL,
    ID_EDIT_COPY_PATTERN_LITERAL,
    ID_EDIT_COPY_PATTERN_ORDINARY_LITERAL,
    ID_VIEW_ALL_MATCHES,
};

// The pattern explained.
enum : int {
    ID_TOOLS_EXPLAIN_PATTERN = 3100,
    ID_EVALUATE_GO_TO_ERROR = 3101,
};

// Results as you type, the view, and menu entries for the option and highlight boxes.
enum : int {
    ID_EVALUATE_SEARCH_AS_YOU_TYPE = 3200,
    ID_VIEW_MONOSPACE_FONT,
    ID_VIEW_SHOW_BREAKS_AND_TABS,
    ID_TOGGLE_IGNORE_CASE,
    ID_TOGGLE_IGNORE_WHITESPACE,
    ID_TOGGLE_HIGHLIGHT_MATCHES,
    ID_TOGGLE_HIGHLIGHT_GROUPS,
};

// The call a program makes: Evaluate > Stack, Syntax Options, Match Flags and
// Locale, whose installed locales take the ids from ID_LOCALE_FIRST on.
enum : int {
    ID_STACK_8M = 3000,
    ID_STACK_1M,
    ID_STACK_512K,
    ID_STACK_UNLIMITED,
    ID_SYNTAX_FIRST = 3010,     // nosubs, optimize, collate, multiline
    ID_MATCH_FLAG_FIRST = 3020, // the eight match flags, in kMatchFlagNames' order
    ID_LOCALE_USER = 3030,
    ID_LOCALE_C,
    ID_TOOLS_SPLIT,
    ID_LOCALE_FIRST = 3040,
    ID_LOCALE_LAST = 3099,
};
