#pragma once

#include "Resource.h"
#include "help/HelpPage.h"
#include "platform/DialogTemplate.h"

#include <array>
#include <string_view>

const DialogTemplate& MainDialogTemplate();

// How each control follows a larger or smaller window: the extra width goes
// to the two boxes and, half each, to the two panes; the extra height mostly
// to the subject box, some to the pattern box and the panes. A smaller
// window takes its height from the boxes and the recent list, and nothing else shrinks.
ControlStretch MainDialogStretch(const ControlTemplate& row);
// How much smaller than the template the window may be, in dialog units:
// the right-hand column sets the limit, its list keeping two lines or so.
inline constexpr int kMainDialogShrinkWidth = 0;
inline constexpr int kMainDialogShrinkHeight = 44;

// The dialog's links, by control.
struct DialogLink {
    int id;
    LinkProperties properties;
};

inline constexpr std::array<DialogLink, 2> kLinks{{
    {IDC_LINK_HELP, kHelpLink},
    {IDC_LINK_DONATE, kDonateLink},
}};
