#include "CTabRichEditCtrl.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

class KeyDownFilter : public QObject {
public:
    KeyDownFilter(QObject* parent, CTabRichEditCtrl* control) : QObject(parent), m_control(control) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keep Tab away from shortcuts and focus handling: the box takes it.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress)
            return m_control->OnKeyDown(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    CTabRichEditCtrl* m_control;
};

} // namespace

void CTabRichEditCtrl::Attach(QWidget* widget)
{
    CRichEditCtrl::Attach(widget);
    if (widget)
        widget->installEventFilter(new KeyDownFilter(widget, this));
}

bool CTabRichEditCtrl::OnKeyDown(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // The box itself ignores Enter with a modifier (or makes a line separator of
        // Shift+Enter), and an ignored Enter would reach the dialog and end it: make
        // it the plain Enter the user meant. A shortcut on the key still wins, as
        // shortcuts are offered the key before the box sees it.
        QKeyEvent plain(QEvent::KeyPress, event->key(), event->modifiers() & Qt::KeypadModifier, event->text());
        QCoreApplication::sendEvent(m_widget.data(), &plain);
        return true;
    }
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl+Tab and Ctrl+Shift+Tab leave the box, as in Qt's own boxes:
        // the window moves the focus on as for a plain Tab elsewhere.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                      back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(m_widget->window(), &tab);
        return true;
    }
    // Four typed spaces, each a keystroke of its own, so that each raises its own change.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_widget.data(), &space);
    }
    return true;
}
