#include "MessageBox.h"

#include "Controls.h"

#include <QMessageBox>

namespace {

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

int AskYesNo(QWidget* owner, const std::u16string& text, const std::u16string& caption)
{
    if (TheAnswerer())
        return TheAnswerer()(text, caption);
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? IDYES : IDNO;
}
