#pragma once

class CGlyphwickDlg;

// Ways the window system can take the main window away: another client
// destroying it, or the connection to the X server breaking (the toolkit
// then exits at once). Either way the recent list and the session are
// saved, and a destroyed window ends the program the ordinary way.
class WindowLoss {
public:
    explicit WindowLoss(CGlyphwickDlg& dialog);
    ~WindowLoss();
    WindowLoss(const WindowLoss&) = delete;
    WindowLoss& operator=(const WindowLoss&) = delete;

private:
    class DestroyFilter;
    DestroyFilter* m_filter;
};
