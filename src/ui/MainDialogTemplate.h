#pragma once

#include "Resource.h"
#include "help/HelpPage.h"
#include "platform/DialogTemplate.h"

#include <array>
#include <string_view>

const DialogTemplate& MainDialogTemplate();

// The dialog's links, by control.
struct DialogLink {
    int id;
    LinkProperties properties;
};

inline constexpr std::array<DialogLink, 2> kLinks{{
    {IDC_LINK_HELP, kHelpLink},
    {IDC_LINK_DONATE, kDonateLink},
}};
