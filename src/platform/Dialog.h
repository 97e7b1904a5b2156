#pragma once

#include "Controls.h"
#include "DialogTemplate.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class FocusMark;
class QAction;
class QLabel;
class QMenuBar;

// Set on a menu entry (QAction) to bind it to a command identifier.
inline constexpr char kCommandIdProperty[] = "dialogCommandId";

enum DialogResult { IDOK = 1, IDCANCEL = 2 };

// What a coloured control asks its dialog before it paints.
struct ControlColours {
    std::optional<QColor> text;
    std::optional<QColor> background;
};

// Binds a control member to the template's control of that identifier.
class CDataExchange;
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

// A modal dialog created from a template, with the dialog manager's keys, an
// idle-time refresh after each burst of input, and coloured statics.
class CDialogEx : public QDialog {
    Q_OBJECT
public:
    CDialogEx(const DialogTemplate& dialogTemplate, QWidget* parent);
    ~CDialogEx() override;

    int DoModal();
    void EndDialog(int result);
    QWidget* GetDlgItem(int id) const;
    // Pixels of a rectangle in dialog units, from the dialog font.
    QRect MapDialogRect(int x, int y, int width, int height) const;

    virtual bool OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    virtual ControlColours OnCtlColor(int id);
    // Runs the update handlers of every control, in template order, then of
    // every menu entry that carries a command identifier.
    void UpdateDialogControls();
    // Frames the template's controls with a menu bar above and a status bar
    // below; the window grows by their heights and the controls keep their
    // places relative to each other. Either may be null.
    void SetBars(QMenuBar* menuBar, QWidget* statusBar);
    QMenuBar* GetMenuBar() const { return m_menuBar; }
    // Lets the window be resized and maximised: every control's edges follow
    // their shares of the extra size, as stretch says for its template row.
    // The window can be smaller than the template by at most shrinkLimit
    // (dialog units). Call after SetBars.
    void SetStretch(const std::function<ControlStretch(const ControlTemplate&)>& stretch, QSize shrinkLimit);
    // Tab and Shift+Tab walk these controls in this order, skipping hidden
    // and disabled ones; the others take the focus from clicks only. The
    // control with the focus wears a mark around it.
    void SetTabOrder(const std::vector<int>& ids);
    // The window's size at the template's size, bars included.
    QSize TemplateSize() const { return m_templateSize; }
    // The menu entry of a command identifier, or null.
    QAction* GetMenuEntry(int id) const;

protected:
    virtual void OnUpdateCommandUI(int id, CCmdUI* cmdUI);
    virtual void OnKickIdle();
    virtual void OnClose();
    virtual void OnOK();
    virtual void OnCancel();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void reject() override;
    void accept() override;

    // Asks for one idle-time refresh once the event queue is empty.
    void ScheduleIdle();

    const DialogTemplate& m_template;
    QList<QWidget*> m_controls; // template order

private:
    void CreateControls();
    QWidget* CreateControl(const ControlTemplate& row);
    void GrowTextsIntoFreeSpace();
    void CompactFieldsRightOf(const QRect& r);
    void KeepInsideFrames();
    void PlaceControls();
    void WidenFieldsToTheirTexts();

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_statusBar = nullptr;
    QSize m_templateSize;
    // Each control's place at the template's size, and how it follows another size.
    std::vector<QRect> m_placed;
    std::vector<ControlStretch> m_stretch;
    FocusMark* m_focusMark = nullptr;
    QMetaObject::Connection m_followFocus;
    bool m_tabStops = false;
    QTimer m_idleTimer;
    bool m_initialised = false;
    bool m_closing = false;
};

class CDataExchange {
public:
    explicit CDataExchange(CDialogEx* dialog) : m_dialog(dialog) {}
    CDialogEx* m_dialog;
};
