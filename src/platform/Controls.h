#pragma once

// A thin window-system layer on Qt Widgets: wrappers that attach to the
// widgets a dialog template created and offer the operations the dialog uses.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class ListBoxModel;
class QListView;

enum ShowCommand { SW_HIDE = 0, SW_SHOW = 5 };
enum CheckState { BST_UNCHECKED = 0, BST_CHECKED = 1 };

QString ToQString(const std::u16string& text);
std::u16string ToU16(const QString& text);

class CWnd {
public:
    virtual ~CWnd() = default;
    virtual void Attach(QWidget* widget) { m_widget = widget; }
    QWidget* widget() const { return m_widget; }
    int GetDlgCtrlID() const;
    void ShowWindow(int command);
    bool IsWindowVisible() const;
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void SetFont(const QFont& font);
    QFont GetFont() const;

protected:
    QPointer<QWidget> m_widget;
};

class CStatic : public CWnd {
public:
    void SetWindowText(const std::u16string& text);
    std::u16string GetWindowText() const;
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int state);
    std::u16string GetWindowText() const;

private:
    QAbstractButton* button() const;
};

// Entries keep their text exactly; the list shows line breaks as a mark so
// that each entry stays on one line, and a long entry's start only.
class CListBox : public CWnd {
public:
    int AddString(const std::u16string& text);
    int GetCount() const;
    int GetCurSel() const;
    std::u16string GetText(int index) const;
    void DeleteString(int index);
    void ResetContent();

    // Rows that hold no copy of their entry: the list asks rowText for a
    // row's first maxLength code units when it shows the row, and for the
    // whole entry only in GetText. For entries too long, or too many, to copy.
    using RowText = std::function<std::u16string(int row, std::size_t maxLength)>;
    void SetRowText(RowText rowText);
    void AddRows(int count);

    static QString DisplayText(const QString& entry);

private:
    QListView* list() const;
    ListBoxModel* rows() const;
};

// The list view behind a CListBox, with its rows.
QListView* NewListBoxWidget(QWidget* parent);

class CComboBox : public CWnd {
public:
    int AddString(const std::u16string& text);
    int GetCurSel() const;
    void SetCurSel(int index);
    int GetCount() const;

private:
    QComboBox* combo() const;
};

// Stands for one control or one menu entry during the idle refresh.
class CCmdUI {
public:
    CCmdUI(CWnd* control, int id) : m_pOther(control), m_nID(id) {}
    CCmdUI(QAction* menuEntry, int id) : m_pOther(nullptr), m_pMenuEntry(menuEntry), m_nID(id) {}
    void Enable(bool enable = true);
    // A menu entry cannot hide: it is disabled where its control would be hidden.
    void Show(bool visible);
    void SetCheck(int state = BST_CHECKED);

    CWnd* m_pOther;
    QAction* m_pMenuEntry = nullptr;
    int m_nID;
};

// One tool per control; the tip is broken into lines no wider than the
// maximum width.
class CToolTipCtrl {
public:
    bool Create(QWidget* parent);
    void AddTool(QWidget* tool, const std::u16string& text);
    // Sets the tip of a tool, adding the tool when it has none yet.
    void UpdateTipText(const std::u16string& text, QWidget* tool);
    void Activate(bool active);
    void SetMaxTipWidth(int pixels);
    bool IsCreated() const { return m_parent != nullptr; }

    static QString WrapText(const QString& text, const QFontMetrics& metrics, int maxWidth);

private:
    struct Tool {
        QPointer<QWidget> widget;
        QString text;
    };
    void Apply(const Tool& tool) const;
    void ApplyAll() const;

    QWidget* m_parent = nullptr;
    std::vector<Tool> m_tools;
    bool m_active = false;
    int m_maxWidth = -1;
};
