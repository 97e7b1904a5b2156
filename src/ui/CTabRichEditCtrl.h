#pragma once

#include "platform/RichEdit.h"

class QKeyEvent;

// An input box in which Tab, with or without Shift, types four spaces;
// Ctrl+Tab and Ctrl+Shift+Tab move the focus on and back; and Enter with
// any modifier starts a new line as Enter does.
class CTabRichEditCtrl : public CRichEditCtrl {
public:
    void Attach(QWidget* widget) override;

    // Answers whether the key press was dealt with here.
    bool OnKeyDown(QKeyEvent* event);
};
