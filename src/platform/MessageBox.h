#pragma once

#include <functional>
#include <string>

class QWidget;

enum MessageBoxAnswer { IDYES = 6, IDNO = 7 };

// A question with Yes and No, Yes the default, no icon. Tests answer it
// through SetAnswerer instead of a real box.
int AskYesNo(QWidget* owner, const std::u16string& text, const std::u16string& caption);

// A notice with OK only; tests see it through the same answerer.
void ShowMessage(QWidget* owner, const std::u16string& text, const std::u16string& caption);

// The frame of a dialog: a title and a close box, no minimise or maximise,
// whatever the window manager would give a window of its kind by default.
void GiveDialogFrame(QWidget* window);

struct MessageBoxSeam {
    using Answerer = std::function<int(const std::u16string& text, const std::u16string& caption)>;
    static void SetAnswerer(Answerer answerer);
};
