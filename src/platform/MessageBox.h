#pragma once

#include <functional>
#include <string>

class QWidget;

enum MessageBoxAnswer { IDYES = 6, IDNO = 7 };

// A question with Yes and No, Yes the default, no icon. Tests answer it
// through SetAnswerer instead of a real box.
int AskYesNo(QWidget* owner, const std::u16string& text, const std::u16string& caption);

struct MessageBoxSeam {
    using Answerer = std::function<int(const std::u16string& text, const std::u16string& caption)>;
    static void SetAnswerer(Answerer answerer);
};
