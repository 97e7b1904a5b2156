/*
 * Finds and opens the help page. A configured site prefix wins; otherwise a help file is looked
 * for relative to the program's folder, then at a path fixed when the program was built.
 */
#include "HelpPage.h"

#include "platform/Controls.h"
#include "platform/StaticControls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef GLYPHWICK_SITE
// Empty by default: no site prefix and no build-time help path.
#define GLYPHWICK_SITE ""
#endif
#ifndef GLYPHWICK_BUILD_HELP_PAGE
#define GLYPHWICK_BUILD_HELP_PAGE ""
#endif

QString FindHelpPage(const QString& programDir)
{
    const QString candidates[] = {
        QDir(programDir).filePath(QStringLiteral("../share/glyphwick/help/index.html")),
        QStringLiteral(GLYPHWICK_BUILD_HELP_PAGE),
    };
    // Empty candidates are skipped. The first existing file is returned as a canonical path, with
    // links and dots resolved.
    for (const QString& candidate : candidates)
        if (!candidate.isEmpty() && QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    return {};
}

QUrl LinkAddress(const LinkProperties& link, const QString& site)
{
    // The site prefix and the link's path are joined as plain strings.
    if (!site.isEmpty())
        return QUrl(site + ToQString(std::u16string(link.path)));
    // Without a site only help-page links get an address; any other link gets an empty URL.
    if (!link.helpPage)
        return {};
    const QString page = FindHelpPage(QCoreApplication::applicationDirPath());
    // Not found: the address it would have, so that the message names it.
    return QUrl::fromLocalFile(page.isEmpty()
                                   ? QDir(QCoreApplication::applicationDirPath())
                                         .absoluteFilePath(QStringLiteral("../share/glyphwick/help/index.html"))
                                   : page);
}

QUrl LinkAddress(const LinkProperties& link)
{
    return LinkAddress(link, QStringLiteral(GLYPHWICK_SITE));
}

void OpenHelpPage(QWidget* owner)
{
    OpenAddress(owner, LinkAddress(kHelpLink), u"Help:");
}
