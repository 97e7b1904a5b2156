#pragma once

#include "platform/RichEdit.h"

class QKeyEvent;

// An input box in which Tab, with or without Shift or Ctrl, types four
// spaces and never moves the focus, and Enter with any modifier starts a new
// line as Enter does.
class CTabRichEditCtrl : public CRichEditCtrl {
public:
    void Attach(QWidget* widget) override;

    // Answers whether the key press was dealt with here.
    bool OnKeyDown(QKeyEvent* event);
};
