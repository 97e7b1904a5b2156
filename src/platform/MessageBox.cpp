/*
 * Shows questions and notices in modal Qt boxes framed as dialogs, unless an answerer has been
 * installed through SetAnswerer; then both go to it instead and no box appears.
 */
#include "MessageBox.h"

#include "Controls.h"

#include <QMessageBox>

namespace {

// A function-local static, so the answerer exists on first use whatever order statics start in.
MessageBoxSeam::Answerer& TheAnswerer()
{
    static MessageBoxSeam::Answerer answerer;
    return answerer;
}

} // namespace

void MessageBoxSeam::SetAnswerer(Answerer answerer)
{
    TheAnswerer() = std::move(answerer);
}

void GiveDialogFrame(QWidget* window)
{
    // Naming the hints (CustomizeWindowHint) is what keeps the toolkit from
    // asking the window manager for every decoration.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
}

int AskYesNo(QWidget* owner, const std::u16string& text, const std::u16string& caption)
{
    // An installed answerer's return value is handed back unchanged, not mapped to IDYES or IDNO.
    if (TheAnswerer())
        return TheAnswerer()(text, caption);
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    GiveDialogFrame(&box);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Escape gives No, so anything but Yes returns IDNO.
    return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
}

void ShowMessage(QWidget* owner, const std::u16string& text, const std::u16string& caption)
{
    if (TheAnswerer()) {
        // The answerer's value is ignored for a notice.
        TheAnswerer()(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Ok, owner);
    GiveDialogFrame(&box);
    // The text may hold an address to copy by hand.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}
