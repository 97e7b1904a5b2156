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

struct DialogTemplate {
    std::u16string_view caption;
    int width, height;
    std::vector<ControlTemplate> controls;
};
