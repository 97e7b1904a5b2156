#include "Dialog.h"
#include "FieldRow.h"

#include "FocusMark.h"
#include "RichEdit.h"
#include "StaticControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

void CollectMenuEntries(const QList<QAction*>& actions, QList<QAction*>& out)
{
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu())
            CollectMenuEntries(menu->actions(), out);
        else if (action->property(kCommandIdProperty).isValid())
            out.push_back(action);
    }
}

QList<QAction*> MenuEntries(QMenuBar* menuBar)
{
    QList<QAction*> entries;
    if (menuBar)
        CollectMenuEntries(menuBar->actions(), entries);
    return entries;
}

} // namespace

void DDX_Control(CDataExchange* exchange, int id, CWnd& control)
{
    control.Attach(exchange->m_dialog->GetDlgItem(id));
}

CDialogEx::CDialogEx(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate)
{
    // A window of its own (own task-bar entry) that can be minimised, and
    // resized and maximised only once SetStretch says how its controls follow.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(ToQString(std::u16string(m_template.caption)));
    setFocusPolicy(Qt::NoFocus);
    CreateControls();
    m_templateSize = MapDialogRect(0, 0, m_template.width, m_template.height).size();
    setFixedSize(m_templateSize);

    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { OnKickIdle(); });
}

CDialogEx::~CDialogEx()
{
    // The focus moves on while the controls go; the mark must not follow it there.
    disconnect(m_followFocus);
}

QRect CDialogEx::MapDialogRect(int x, int y, int width, int height) const
{
    const QFontMetrics metrics(font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    const int baseY = metrics.height();
    auto h = [baseX](int units) { return (units * baseX + 2) / 4; };
    auto v = [baseY](int units) { return (units * baseY + 4) / 8; };
    return QRect(h(x), v(y), h(x + width) - h(x), v(y + height) - v(y));
}

void CDialogEx::CreateControls()
{
    for (const ControlTemplate& row : m_template.controls) {
        QWidget* widget = CreateControl(row);
        if (!row.name.empty())
            widget->setObjectName(QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
        widget->setProperty("dialogControlId", row.id);
        QRect r = MapDialogRect(row.x, row.y, row.width, row.height);
        if (row.style == ControlStyle::DropList)
            r.setHeight(std::min(r.height(), widget->sizeHint().height()));
        widget->setGeometry(r);
        m_controls.push_back(widget);
    }
    GrowTextsIntoFreeSpace();
    KeepInsideFrames();
    // A group box only frames its neighbours; it must not hide them or take their clicks.
    for (QWidget* widget : m_controls)
        if (qobject_cast<QGroupBox*>(widget))
            widget->lower();
}

// A frame's title may be taller in the desktop's font than the template
// allowed for: the first row of what the frame holds moves down below it
// rather than lie over the frame's line.
void CDialogEx::KeepInsideFrames()
{
    for (QWidget* frame : m_controls) {
        auto* group = qobject_cast<QGroupBox*>(frame);
        if (!group)
            continue;
        const QRect outer = group->geometry();
        const int inside = outer.top() + group->contentsRect().top();
        int shift = 0;
        QList<QWidget*> firstRow;
        for (QWidget* control : m_controls) {
            const QRect r = control->geometry();
            if (control == group || !outer.contains(r.center()) || r.top() >= inside)
                continue;
            shift = std::max(shift, inside - r.top());
            firstRow.push_back(control);
        }
        for (QWidget* control : firstRow)
            control->move(control->pos() + QPoint(0, shift));
    }
}

// The smallest width a field shows its text in whole.
static int FieldWidthFor(const QLabel* field)
{
    const int air = std::max(2, field->fontMetrics().averageCharWidth() / 2);
    return field->fontMetrics().horizontalAdvance(field->text()) + 2 * air + 2 * field->frameWidth() + 2;
}

// Fields to the right of r on its row, up to the next other control, give
// up what they do not need of their width, packed against the right-most one.
void CDialogEx::CompactFieldsRightOf(const QRect& r)
{
    auto onTheRight = [&r](const QRect& o) {
        return o.top() < r.bottom() && o.bottom() > r.top() && o.left() >= r.right();
    };
    // Up to the next control that is no field.
    int barrier = std::numeric_limits<int>::max();
    for (QWidget* other : m_controls)
        if (!qobject_cast<ColouredStatic*>(other) && !qobject_cast<QGroupBox*>(other) && onTheRight(other->geometry()))
            barrier = std::min(barrier, other->x());
    QList<QWidget*> fields;
    for (QWidget* other : m_controls)
        if (qobject_cast<ColouredStatic*>(other) && onTheRight(other->geometry()) && other->x() < barrier)
            fields.push_back(other);
    if (fields.isEmpty())
        return;
    std::sort(fields.begin(), fields.end(), [](QWidget* a, QWidget* b) { return a->x() > b->x(); });
    std::vector<QRect> was;
    for (QWidget* field : fields)
        was.push_back(field->geometry());
    int left = was.front().left() + was.front().width();
    for (std::size_t i = 0; i < was.size(); ++i) {
        // The gaps between them stay as the template has them.
        if (i > 0)
            left -= was[i - 1].left() - (was[i].left() + was[i].width());
        const int width =
            std::min(was[i].width(), FieldWidthFor(static_cast<QLabel*>(fields[static_cast<qsizetype>(i)])));
        left -= width;
        fields[static_cast<qsizetype>(i)]->setGeometry(left, was[i].top(), width, was[i].height());
    }
}

// The desktop font may be wider than the one the layout was drawn for: a
// check box or label grows to the right into free space, and only then
// shrinks its font a little, rather than be cut off.
void CDialogEx::GrowTextsIntoFreeSpace()
{
    const int dialogWidth = MapDialogRect(0, 0, m_template.width, 0).width();
    for (std::size_t i = 0; i < m_template.controls.size(); ++i) {
        const ControlStyle style = m_template.controls[i].style;
        if (style != ControlStyle::CheckBox && style != ControlStyle::Label &&
            style != ControlStyle::LabelCentredVertically)
            continue;
        QWidget* widget = m_controls[static_cast<qsizetype>(i)];
        QRect r = widget->geometry();
        if (widget->sizeHint().width() <= r.width())
            continue;
        auto limitFor = [&] {
            int limit = dialogWidth;
            for (QWidget* other : m_controls) {
                const QRect o = other->geometry();
                const bool sameRow = o.top() < r.bottom() && o.bottom() > r.top();
                if (other != widget && sameRow && o.left() >= r.right() && !qobject_cast<QGroupBox*>(other))
                    limit = std::min(limit, o.left() - 2);
            }
            return limit;
        };
        int limit = limitFor();
        // Fields beside it, such as legends, may have room to spare.
        if (widget->sizeHint().width() > limit - r.left()) {
            CompactFieldsRightOf(r);
            limit = limitFor();
        }
        r.setWidth(std::max(r.width(), std::min(widget->sizeHint().width(), limit - r.left())));
        widget->setGeometry(r);
        // Still too long: a slightly smaller font beats a cut-off word.
        QFont smaller = widget->font();
        while (widget->sizeHint().width() > r.width() && smaller.pointSizeF() > font().pointSizeF() * 0.8) {
            smaller.setPointSizeF(smaller.pointSizeF() - 0.5);
            widget->setFont(smaller);
        }
    }
}

QWidget* CDialogEx::CreateControl(const ControlTemplate& row)
{
    const QString text = ToQString(std::u16string(row.text));
    QWidget* widget = nullptr;
    switch (row.style) {
    case ControlStyle::Label:
    case ControlStyle::LabelCentredVertically: {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | (row.style == ControlStyle::Label ? Qt::AlignTop : Qt::AlignVCenter));
        widget = label;
        break;
    }
    case ControlStyle::Field: {
        auto* field = new ColouredStatic(text, this);
        field->setAlignment(Qt::AlignCenter);
        field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        field->setLineWidth(1);
        widget = field;
        break;
    }
    case ControlStyle::PushButton: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        button->setDefault(false);
        widget = button;
        break;
    }
    case ControlStyle::CheckBox:
        widget = new QCheckBox(text, this);
        break;
    case ControlStyle::GroupBox: {
        auto* group = new QGroupBox(text, this);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget = group;
        break;
    }
    case ControlStyle::InputBox:
    case ControlStyle::ResultPane: {
        auto* box = new RichEditBox(this);
        box->setTabChangesFocus(false);
        if (row.style == ControlStyle::ResultPane) {
            box->setTabChangesFocus(true); // nothing to type: Tab moves on
            box->setReadOnly(true);
            box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        widget = box;
        break;
    }
    case ControlStyle::List: {
        auto* list = NewListBoxWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setTextElideMode(Qt::ElideRight);
        // Every entry shows on one line: measuring one row instead of each of
        // a hundred thousand keeps a big list opening at once.
        list->setUniformItemSizes(true);
        widget = list;
        break;
    }
    case ControlStyle::DropList: {
        auto* combo = new QComboBox(this);
        combo->setEditable(false);
        widget = combo;
        break;
    }
    case ControlStyle::Link:
        widget = new LinkLabel(text, this);
        break;
    }
    // No control is a tab stop: focus comes from clicks only.
    if (widget->focusPolicy() != Qt::NoFocus)
        widget->setFocusPolicy(Qt::ClickFocus);
    return widget;
}

QWidget* CDialogEx::GetDlgItem(int id) const
{
    for (QWidget* widget : m_controls)
        if (widget->property("dialogControlId").toInt() == id)
            return widget;
    return nullptr;
}

int CDialogEx::DoModal()
{
    return exec();
}

void CDialogEx::EndDialog(int result)
{
    m_closing = true;
    QDialog::done(result);
}

bool CDialogEx::OnInitDialog()
{
    CDataExchange exchange(this);
    DoDataExchange(&exchange);
    return true;
}

void CDialogEx::DoDataExchange(CDataExchange*) {}

ControlColours CDialogEx::OnCtlColor(int)
{
    return {};
}

void CDialogEx::UpdateDialogControls()
{
    for (QWidget* widget : m_controls) {
        const int id = widget->property("dialogControlId").toInt();
        if (id == IDC_STATIC)
            continue;
        CWnd control;
        control.Attach(widget);
        CCmdUI cmdUI(&control, id);
        OnUpdateCommandUI(id, &cmdUI);
    }
    for (QAction* entry : MenuEntries(m_menuBar)) {
        const int id = entry->property(kCommandIdProperty).toInt();
        CCmdUI cmdUI(entry, id);
        OnUpdateCommandUI(id, &cmdUI);
    }
    if (m_focusMark)
        m_focusMark->Update(); // its control may have been hidden
}

void CDialogEx::OnUpdateCommandUI(int, CCmdUI*) {}

QAction* CDialogEx::GetMenuEntry(int id) const
{
    for (QAction* action : MenuEntries(m_menuBar))
        if (action->property(kCommandIdProperty).toInt() == id)
            return action;
    return nullptr;
}

void CDialogEx::SetBars(QMenuBar* menuBar, QWidget* statusBar)
{
    const QRect client = MapDialogRect(0, 0, m_template.width, m_template.height);
    const int top = menuBar ? menuBar->sizeHint().height() : 0;
    const int bottom = statusBar ? statusBar->sizeHint().height() : 0;
    for (QWidget* control : m_controls)
        control->move(control->pos() + QPoint(0, top));
    if (menuBar)
        menuBar->setGeometry(0, 0, client.width(), top);
    if (statusBar)
        statusBar->setGeometry(0, top + client.height(), client.width(), bottom);
    m_menuBar = menuBar;
    m_statusBar = statusBar;
    m_templateSize = QSize(client.width(), top + client.height() + bottom);
    setFixedSize(m_templateSize);
}

void CDialogEx::SetStretch(const std::function<ControlStretch(const ControlTemplate&)>& stretch, QSize shrinkLimit)
{
    m_placed.clear();
    m_stretch.clear();
    for (std::size_t i = 0; i < m_template.controls.size(); ++i) {
        m_placed.push_back(m_controls[static_cast<qsizetype>(i)]->geometry());
        m_stretch.push_back(stretch(m_template.controls[i]));
    }
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    const QRect shrink = MapDialogRect(0, 0, shrinkLimit.width(), shrinkLimit.height());
    setMinimumSize(m_templateSize - shrink.size());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(m_templateSize);
    PlaceControls();
}

void CDialogEx::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
}

// A field's new text, or a field shown, asks for a layout: the fields start
// again from their places for this size and widen as their texts need now.
bool CDialogEx::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        PlaceControls();
    return QDialog::event(event);
}

// A field whose text has outgrown it takes free room beside its row of fields
// (their step buttons move along); only what is still missing then makes its
// font smaller.
void CDialogEx::WidenFieldsToTheirTexts()
{
    const auto sameRow = [](const QRect& a, const QRect& b) { return a.top() < b.bottom() && a.bottom() > b.top(); };
    const auto inRun = [](QWidget* w) { return qobject_cast<ColouredStatic*>(w) || qobject_cast<QPushButton*>(w); };
    const int touching = MapDialogRect(0, 0, 3, 0).width();
    const int gap = MapDialogRect(0, 0, 2, 0).width();
    QList<QWidget*> done;
    for (QWidget* field : m_controls) {
        if (!qobject_cast<ColouredStatic*>(field) || done.contains(field))
            continue;
        // The fields and buttons chained to this one on its row, side by side.
        QList<QWidget*> run{field};
        for (qsizetype i = 0; i < run.size(); ++i) {
            const QRect m = run[i]->geometry();
            for (QWidget* other : m_controls) {
                const QRect o = other->geometry();
                if (inRun(other) && !run.contains(other) && sameRow(o, m) &&
                    (std::abs(o.left() - (m.left() + m.width())) <= touching ||
                     std::abs(m.left() - (o.left() + o.width())) <= touching))
                    run.push_back(other);
            }
        }
        done += run;
        std::sort(run.begin(), run.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        std::vector<RowItem> items;
        for (QWidget* w : run) {
            const bool wants = qobject_cast<ColouredStatic*>(w) && w->isVisibleTo(this);
            items.push_back({w->x(), w->width(), wants ? FieldWidthFor(static_cast<QLabel*>(w)) : w->width()});
        }
        // The room: up to the neighbours on the row (a label's words, not its box), or the window's margin.
        const QRect first = run.front()->geometry();
        int leftLimit = MapDialogRect(0, 0, 7, 0).width();
        int rightLimit = width() - leftLimit;
        for (QWidget* other : m_controls) {
            const QRect o = other->geometry();
            if (run.contains(other) || qobject_cast<QGroupBox*>(other) || !sameRow(o, first))
                continue;
            if (o.left() < items.front().left) {
                const bool words = qobject_cast<QLabel*>(other) && !qobject_cast<ColouredStatic*>(other);
                leftLimit = std::max(
                    leftLimit, o.left() + (words ? std::min(o.width(), other->sizeHint().width()) : o.width()) + gap);
            } else if (o.left() >= items.back().left + items.back().width) {
                rightLimit = std::min(rightLimit, o.left() - gap);
            }
        }
        const std::vector<RowPlace> places = WidenRow(items, leftLimit, rightLimit);
        for (qsizetype i = 0; i < run.size(); ++i) {
            const RowPlace& p = places[static_cast<std::size_t>(i)];
            const QRect r = run[i]->geometry();
            if (p.left != r.left() || p.width != r.width())
                run[i]->setGeometry(p.left, r.top(), p.width, r.height());
        }
    }
}

void CDialogEx::PlaceControls()
{
    if (m_placed.empty())
        return;
    const QSize extra = size() - m_templateSize;
    auto moved = [](int edge, const EdgeShare& share, int by) {
        return edge + static_cast<int>(std::lround((by >= 0 ? share.larger : share.smaller) * by));
    };
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
        const QRect r = m_placed[i];
        const ControlStretch& s = m_stretch[i];
        // Edges as coordinates (right and bottom exclusive), so that neighbours sharing a share stay flush.
        const int left = moved(r.left(), s.left, extra.width());
        const int right = moved(r.left() + r.width(), s.right, extra.width());
        const int top = moved(r.top(), s.top, extra.height());
        const int bottom = moved(r.top() + r.height(), s.bottom, extra.height());
        m_controls[static_cast<qsizetype>(i)]->setGeometry(left, top, std::max(0, right - left),
                                                           std::max(0, bottom - top));
    }
    WidenFieldsToTheirTexts();
    if (m_focusMark)
        m_focusMark->Update();
    if (m_menuBar)
        m_menuBar->setGeometry(0, 0, width(), m_menuBar->height());
    if (m_statusBar)
        m_statusBar->setGeometry(0, height() - m_statusBar->height(), width(), m_statusBar->height());
}

void CDialogEx::OnKickIdle()
{
    UpdateDialogControls();
}

void CDialogEx::OnClose()
{
    EndDialog(IDCANCEL);
}

void CDialogEx::OnOK()
{
    EndDialog(IDOK);
}

void CDialogEx::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialogEx::ScheduleIdle()
{
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
}

void CDialogEx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_closing = false;
    if (m_initialised)
        return;
    m_initialised = true;
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    qApp->installEventFilter(this);
    if (!OnInitDialog()) {
        EndDialog(-1);
        return;
    }
    ScheduleIdle();
}

void CDialogEx::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_closing)
        OnClose();
}

void CDialogEx::reject()
{
    if (!m_closing)
        OnCancel();
}

void CDialogEx::accept()
{
    if (!m_closing)
        OnOK();
}

void CDialogEx::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool dialogKey = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
                           key == Qt::Key_Enter || key == Qt::Key_Escape;
    if (!dialogKey) {
        event->ignore();
        return;
    }
    event->accept();
    QWidget* focus = QApplication::focusWidget();
    // With the focus on the dialog itself, it takes every key and acts on none.
    if (focus == nullptr || focus == this || key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return;
    if (key == Qt::Key_Escape) {
        OnCancel();
    } else if (auto* button = qobject_cast<QPushButton*>(focus)) {
        button->click();
    } else {
        OnOK();
    }
}

bool CDialogEx::focusNextPrevChild(bool next)
{
    // With the focus on the dialog itself, Tab does nothing either.
    const QWidget* focus = QApplication::focusWidget();
    if (!m_tabStops || !focus || focus == this)
        return true;
    return QDialog::focusNextPrevChild(next);
}

void CDialogEx::SetTabOrder(const std::vector<int>& ids)
{
    QWidget* previous = nullptr;
    for (int id : ids) {
        QWidget* control = GetDlgItem(id);
        if (!control)
            continue;
        control->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
    m_tabStops = true;
    if (!m_focusMark) {
        m_focusMark = new FocusMark(this);
        m_followFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            QWidget* control = nullptr;
            for (QWidget* candidate : m_controls)
                if (now && (now == candidate || candidate->isAncestorOf(now)))
                    control = candidate;
            m_focusMark->Follow(control);
        });
    }
}

bool CDialogEx::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this)
            ScheduleIdle();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
