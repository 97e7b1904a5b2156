#pragma once

#include "recent/ProfileFile.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// A folder of its own for the profile of every dialog a test opens, so that no
// test reads or writes the user's settings or another test's; gone with it.
class TemporaryProfile : public QTemporaryDir {
public:
    TemporaryProfile()
    {
        if (isValid())
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path());
    }
};

// The profile changed through the program's own lock. The settings class's
// lock takes the same file name and waits half a minute for the file the
// program's lock leaves behind.
inline void ChangeProfile(const std::function<void(ProfileValues&)>& change)
{
    const ProfileSaveResult saved = SaveProfile(QSettings().fileName().toStdString(), change);
    QVERIFY2(saved.saved, saved.problem.c_str());
}

// No dialog holds the profile between test functions, so it can simply go.
inline void ClearProfile()
{
    const QString file = QSettings().fileName();
    QVERIFY(!QFile::exists(file) || QFile::remove(file));
}
