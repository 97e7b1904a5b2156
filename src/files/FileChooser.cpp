/*
 * Sends file choices either to the Qt file dialogs or, once a test has set one, to a stored
 * chooser, which then gets every open and save call.
 */
#include "FileChooser.h"

#include <QFileDialog>

namespace {

FileChooserSeam::Chooser& TestChooser()
{
    // A function-local static, empty until Set is called; an empty std::function tests false.
    static FileChooserSeam::Chooser chooser;
    return chooser;
}

} // namespace

void FileChooserSeam::Set(Chooser chooser)
{
    TestChooser() = std::move(chooser);
}

FileChoice ChooseFileToOpen(QWidget* owner, const QString& title, const QString& filters)
{
    if (TestChooser())
        return TestChooser()(false, title, filters);
    FileChoice choice;
    choice.path = QFileDialog::getOpenFileName(owner, title, QString(), filters, &choice.filter);
    return choice;
}

FileChoice ChooseFileToSave(QWidget* owner, const QString& title, const QString& filters, const QString& suggestedName)
{
    if (TestChooser())
        return TestChooser()(true, title, filters);
    FileChoice choice;
    choice.path = QFileDialog::getSaveFileName(owner, title, suggestedName, filters, &choice.filter);
    return choice;
}
