#pragma once

#include <QSettings>
#include <QTemporaryDir>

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
