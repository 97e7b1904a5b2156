#pragma once

#include <QString>
#include <QUrl>

struct LinkProperties;
class QWidget;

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
