#pragma once

#include <QString>
#include <QUrl>

#include <string_view>

class QWidget;

// One of the dialog's links: its page on the configured web site, and the
// tooltip that says where it leads.
struct LinkProperties {
    std::u16string_view path;
    std::u16string_view tooltip;
    bool helpPage = false; // with no site configured, the shipped help page
};

inline constexpr LinkProperties kHelpLink{u"/support/glyphwick/glyphwick_documentation.php",
                                          u"View the Documentation for Glyphwick on the Harrowmere website", true};
inline constexpr LinkProperties kDonateLink{
    u"/donate.php", u"Contribute to the further development of Glyphwick and other Harrowmere products"};

// The help page shipped with the program: beside an installed program
// (programDir/../share/glyphwick/help), else the build tree's copy. Empty
// when neither exists.
QString FindHelpPage(const QString& programDir);

// The address behind one of the dialog's links: the page of the configured
// web site, or with no site configured the shipped help page (Web Help) or
// nothing (Donate).
QUrl LinkAddress(const LinkProperties& link, const QString& site);
// The same for the site this program was built for.
QUrl LinkAddress(const LinkProperties& link);

// What Web Help and F1 do: the help page in the browser, or a message that
// shows its address when it cannot be opened.
void OpenHelpPage(QWidget* owner);
