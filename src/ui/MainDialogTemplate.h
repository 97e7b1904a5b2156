#pragma once

#include "platform/DialogTemplate.h"

#include <array>
#include <string_view>

const DialogTemplate& MainDialogTemplate();

// Items the grammar list is filled with when the dialog opens, in order.
inline constexpr std::array<std::u16string_view, 6> kLanguageItems{u"ECMAScript", u"BRE",  u"ERE",
                                                                   u"awk",        u"grep", u"egrep"};

struct LinkProperties {
    int id;
    std::u16string_view path;
    std::u16string_view tooltip;
};

inline constexpr std::array<LinkProperties, 2> kLinks{{
    {1048, u"/support/glyphwick/glyphwick_documentation.php",
     u"View the Documentation for Glyphwick on the Harrowmere website"},
    {1049, u"/donate.php", u"Contribute to the further development of Glyphwick and other Harrowmere products"},
}};
