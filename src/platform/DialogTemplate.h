#pragma once

#include <string_view>
#include <vector>

// A dialog described as data: one row per control, in creation (and Z) order,
// positions and sizes in dialog units.
enum class ControlStyle {
    Label, // left-aligned text
    LabelCentredVertically,
    Field, // text centred both ways in a sunken frame
    PushButton,
    CheckBox,
    GroupBox,
    InputBox,   // multi-line, editable, scrolls both ways
    ResultPane, // multi-line, read-only, scrolls both ways
    List,
    DropList,
    Link,
};

inline constexpr int IDC_STATIC = -1;

struct ControlTemplate {
    int id;
    std::string_view name; // the control's object name; empty for unnamed statics
    std::u16string_view text;
    int x, y, width, height;
    ControlStyle style;
};

// How one edge of a control follows a window of another size than its
// template's: it moves by a share of the extra width (left and right edges)
// or height (top and bottom), one share for a larger window, one for a smaller.
struct EdgeShare {
    double larger;
    double smaller;
};

struct ControlStretch {
    EdgeShare left, right, top, bottom;
};

struct DialogTemplate {
    std::u16string_view caption;
    int width, height;
    std::vector<ControlTemplate> controls;
};
