#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QToolTip>

#include <vector>

QString ToQString(const std::u16string& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size()));
}

int CWnd::GetDlgCtrlID() const
{
    return m_widget ? m_widget->property("dialogControlId").toInt() : 0;
}

void CWnd::ShowWindow(int command)
{
    if (m_widget)
        m_widget->setVisible(command != SW_HIDE);
}

bool CWnd::IsWindowVisible() const
{
    return m_widget && m_widget->isVisibleTo(m_widget->parentWidget());
}

void CWnd::EnableWindow(bool enable)
{
    if (!m_widget || m_widget->isEnabled() == enable)
        return;
    // A control that loses its enabled state must not keep the focus.
    if (!enable && m_widget->hasFocus() && m_widget->parentWidget())
        m_widget->parentWidget()->setFocus(Qt::OtherFocusReason);
    m_widget->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const
{
    return m_widget && m_widget->isEnabled();
}

void CWnd::SetFont(const QFont& font)
{
    if (m_widget)
        m_widget->setFont(font);
}

QFont CWnd::GetFont() const
{
    return m_widget ? m_widget->font() : QFont();
}

void CStatic::SetWindowText(const std::u16string& text)
{
    if (auto* label = qobject_cast<QLabel*>(m_widget.data()))
        label->setText(ToQString(text));
}

std::u16string CStatic::GetWindowText() const
{
    auto* label = qobject_cast<QLabel*>(m_widget.data());
    return label ? ToU16(label->text()) : std::u16string();
}

QAbstractButton* CButton::button() const
{
    return qobject_cast<QAbstractButton*>(m_widget.data());
}

int CButton::GetCheck() const
{
    return button() && button()->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state)
{
    if (button())
        button()->setChecked(state == BST_CHECKED);
}

std::u16string CButton::GetWindowText() const
{
    return button() ? ToU16(button()->text()) : std::u16string();
}

namespace {

// Laying out a line of millions of characters takes minutes and gigabytes;
// nobody reads past the first few hundred anyway.
constexpr qsizetype kShownLength = 500;
constexpr qsizetype kTipLength = 2000;

} // namespace

// The rows of a list box. Rows added with AddString hold their entry; rows
// added with AddRows hold nothing and ask the row text for what they show,
// so that ten million of them cost nothing until they are drawn. The rows
// without a copy come first.
class ListBoxModel : public QAbstractListModel {
public:
    explicit ListBoxModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_withoutCopy + static_cast<int>(m_entries.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const int row = index.row();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Not kept: a million rows' shown texts would take a gigabyte, and
            // decoding the start of the few rows on screen is cheap.
            return CListBox::DisplayText(Start(row, kShownLength + 1));
        case Qt::ToolTipRole: {
            const QString tip = Start(row, kTipLength);
            return tip.size() > 80 ? tip : QString();
        }
        case Qt::UserRole: // the whole entry, only when asked
            return Start(row, -1);
        default:
            return {};
        }
    }

    // The shown text's start, at least length units of it unless the row is
    // shorter: decoding 2 * length + 1 units is enough, as a line break of two
    // units shows as one mark, and far below the shortening nothing is cut.
    QString ShownStart(int row, qsizetype length) const
    {
        const qsizetype decode = 2 * length + 1;
        if (decode >= kShownLength - 1)
            return data(index(row), Qt::DisplayRole).toString();
        return CListBox::DisplayText(Start(row, decode));
    }

    // A row's first length units, or all of it for -1.
    QString Start(int row, qsizetype length) const
    {
        if (row < m_withoutCopy) {
            if (!m_rowText)
                return {};
            return ToQString((*m_rowText)(row, length < 0 ? std::u16string::npos : std::size_t(length)));
        }
        const QString& entry = m_entries[std::size_t(row - m_withoutCopy)];
        return length < 0 ? entry : entry.left(length);
    }

    void SetRowText(std::shared_ptr<const CListBox::RowText> rowText) { m_rowText = std::move(rowText); }

    void AddWithoutCopy(int count)
    {
        if (count <= 0)
            return;
        beginInsertRows({}, m_withoutCopy, m_withoutCopy + count - 1);
        m_withoutCopy += count;
        endInsertRows();
    }

    int Add(QString entry)
    {
        const int row = rowCount();
        beginInsertRows({}, row, row);
        m_entries.push_back(std::move(entry));
        endInsertRows();
        return row;
    }

    void Remove(int row)
    {
        if (row < 0 || row >= rowCount())
            return;
        beginRemoveRows({}, row, row);
        if (row < m_withoutCopy)
            --m_withoutCopy;
        else
            m_entries.erase(m_entries.begin() + (row - m_withoutCopy));
        endRemoveRows();
    }

    void Clear()
    {
        beginResetModel();
        m_withoutCopy = 0;
        m_entries.clear();
        endResetModel();
    }

private:
    std::shared_ptr<const CListBox::RowText> m_rowText;
    int m_withoutCopy = 0;
    std::vector<QString> m_entries;
};

namespace {

// Typing in the list selects the next row whose shown text starts so, as in
// any item view, but reads only as many characters of a row as were typed:
// the usual search asks each row for its whole shown text, which for a
// million rows decoded on demand takes seconds per key.
class ListBoxView : public QListView {
public:
    explicit ListBoxView(QWidget* parent) : QListView(parent), m_rows(new ListBoxModel(this)) { setModel(m_rows); }

    ListBoxModel* Rows() const { return m_rows; }

    void keyboardSearch(const QString& search) override
    {
        const int rows = m_rows->rowCount();
        if (rows == 0)
            return;
        const QModelIndex current = currentIndex();
        int start = current.isValid() ? current.row() : 0;
        bool skipRow = false;
        const bool typedBefore = m_typed.isValid();
        const qint64 sinceTyped = typedBefore ? m_typed.restart() : 0;
        if (!typedBefore)
            m_typed.start();
        if (search.isEmpty() || !typedBefore || sinceTyped > QApplication::keyboardInputInterval()) {
            m_input = search;
            skipRow = current.isValid();
        } else {
            m_input += search;
        }
        // Pressing one key again and again steps on from the current row.
        if (m_input.size() > 1 && m_input.count(m_input.back()) == m_input.size())
            skipRow = true;
        if (skipRow)
            start = start + 1 < rows ? start + 1 : 0;
        for (int i = 0; i < rows; ++i) {
            const int row = (start + i) % rows;
            if (m_rows->ShownStart(row, m_input.size()).startsWith(m_input, Qt::CaseInsensitive)) {
                setCurrentIndex(m_rows->index(row));
                return;
            }
        }
    }

private:
    ListBoxModel* m_rows;
    QString m_input;
    QElapsedTimer m_typed;
};

} // namespace

QListView* CListBox::list() const
{
    return qobject_cast<QListView*>(m_widget.data());
}

ListBoxModel* CListBox::rows() const
{
    auto* view = dynamic_cast<ListBoxView*>(m_widget.data());
    return view ? view->Rows() : nullptr;
}

QListView* NewListBoxWidget(QWidget* parent)
{
    return new ListBoxView(parent);
}

void CListBox::SetRowText(RowText rowText)
{
    if (ListBoxModel* model = rows())
        model->SetRowText(std::make_shared<const RowText>(std::move(rowText)));
}

void CListBox::AddRows(int count)
{
    if (ListBoxModel* model = rows())
        model->AddWithoutCopy(count);
}

QString CListBox::DisplayText(const QString& entry)
{
    QString shown = entry;
    if (entry.size() > kShownLength) {
        const qsizetype cut = entry.at(kShownLength - 1).isHighSurrogate() ? kShownLength - 1 : kShownLength;
        shown = entry.left(cut) + QChar(u'\u2026');
    }
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(u"\u21B5"));
    shown.replace(QChar(u'\r'), QStringLiteral(u"\u21B5"));
    shown.replace(QChar(u'\n'), QStringLiteral(u"\u21B5"));
    shown.replace(QChar(u'\t'), QStringLiteral(u"\u2192"));
    return shown;
}

int CListBox::AddString(const std::u16string& text)
{
    ListBoxModel* model = rows();
    return model ? model->Add(ToQString(text)) : -1;
}

int CListBox::GetCount() const
{
    ListBoxModel* model = rows();
    return model ? model->rowCount() : 0;
}

int CListBox::GetCurSel() const
{
    QListView* view = list();
    if (!view || !view->selectionModel())
        return -1;
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
}

std::u16string CListBox::GetText(int index) const
{
    ListBoxModel* model = rows();
    if (!model || index < 0 || index >= model->rowCount())
        return {};
    return ToU16(model->Start(index, -1));
}

void CListBox::DeleteString(int index)
{
    ListBoxModel* model = rows();
    if (!model)
        return;
    model->Remove(index);
    // The view hands the selection on to the next entry; a second Remove must
    // not hit an entry nobody picked.
    list()->selectionModel()->clear();
}

void CListBox::ResetContent()
{
    if (ListBoxModel* model = rows())
        model->Clear();
}

QComboBox* CComboBox::combo() const
{
    return qobject_cast<QComboBox*>(m_widget.data());
}

int CComboBox::AddString(const std::u16string& text)
{
    if (!combo())
        return -1;
    combo()->addItem(ToQString(text));
    return combo()->count() - 1;
}

int CComboBox::GetCurSel() const
{
    return combo() ? combo()->currentIndex() : -1;
}

void CComboBox::SetCurSel(int index)
{
    if (combo())
        combo()->setCurrentIndex(index);
}

int CComboBox::GetCount() const
{
    return combo() ? combo()->count() : 0;
}

void CCmdUI::Enable(bool enable)
{
    if (m_pOther)
        m_pOther->EnableWindow(enable);
    if (m_pMenuEntry)
        m_pMenuEntry->setEnabled(enable);
}

void CCmdUI::Show(bool visible)
{
    if (m_pOther)
        m_pOther->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    if (m_pMenuEntry && !visible)
        m_pMenuEntry->setEnabled(false);
}

void CCmdUI::SetCheck(int state)
{
    if (auto* button = m_pOther ? qobject_cast<QAbstractButton*>(m_pOther->widget()) : nullptr)
        button->setChecked(state == BST_CHECKED);
    if (m_pMenuEntry)
        m_pMenuEntry->setChecked(state == BST_CHECKED);
}

bool CToolTipCtrl::Create(QWidget* parent)
{
    m_parent = parent;
    return parent != nullptr;
}

void CToolTipCtrl::AddTool(QWidget* tool, const std::u16string& text)
{
    if (!tool)
        return;
    m_tools.push_back({tool, ToQString(text)});
    Apply(m_tools.back());
}

void CToolTipCtrl::UpdateTipText(const std::u16string& text, QWidget* tool)
{
    for (Tool& known : m_tools) {
        if (known.widget == tool) {
            known.text = ToQString(text);
            Apply(known);
            return;
        }
    }
    AddTool(tool, text);
}

void CToolTipCtrl::Activate(bool active)
{
    m_active = active;
    ApplyAll();
}

void CToolTipCtrl::SetMaxTipWidth(int pixels)
{
    m_maxWidth = pixels;
    ApplyAll();
}

QString CToolTipCtrl::WrapText(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    if (maxWidth <= 0)
        return text;
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QChar(u' '), Qt::SkipEmptyParts)) {
        QString candidate = line.isEmpty() ? word : line + QChar(u' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
            lines << line;
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QChar(u'\n'));
}

void CToolTipCtrl::Apply(const Tool& tool) const
{
    if (tool.widget)
        tool.widget->setToolTip(m_active ? WrapText(tool.text, QFontMetrics(QToolTip::font()), m_maxWidth) : QString());
}

void CToolTipCtrl::ApplyAll() const
{
    for (const Tool& tool : m_tools)
        Apply(tool);
}
