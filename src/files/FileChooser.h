#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file dialogs of the window's File menu. Tests choose through
// FileChooserSeam instead, so that nothing waits for a real dialog.
struct FileChoice {
    QString path;   // empty: cancelled
    QString filter; // the filter chosen, one of those offered
};

FileChoice ChooseFileToOpen(QWidget* owner, const QString& title, const QString& filters);
FileChoice ChooseFileToSave(QWidget* owner, const QString& title, const QString& filters,
                            const QString& suggestedName = {});

struct FileChooserSeam {
    // save: a file to write; filters as the dialog would get them.
    using Chooser = std::function<FileChoice(bool save, const QString& title, const QString& filters)>;
    static void Set(Chooser chooser);
};
