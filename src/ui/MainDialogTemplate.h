#pragma once

#include "Resource.h"
#include "platform/DialogTemplate.h"

#include <array>
#include <string_view>

const DialogTemplate& MainDialogTemplate();

struct LinkProperties {
    int id;
    std::u16string_view path;
    std::u16string_view tooltip;
};

inline constexpr std::array<LinkProperties, 2> kLinks{{
    {IDC_LINK_HELP, u"/support/glyphwick/glyphwick_documentation.php",
     u"View the Documentation for Glyphwick on the Harrowmere website"},
    {IDC_LINK_DONATE, u"/donate.php",
     u"Contribute to the further development of Glyphwick and other Harrowmere products"},
}};
