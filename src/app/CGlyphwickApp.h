#pragma once

#include <QApplication>

// The application: names the profile after the executable, runs the one
// dialog modally and ends when it ends.
class CGlyphwickApp : public QApplication {
    Q_OBJECT
public:
    CGlyphwickApp(int& argc, char** argv);

    int InitInstance();
};
