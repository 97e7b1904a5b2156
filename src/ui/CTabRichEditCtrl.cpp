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
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab)
        return false;
    // Four typed spaces, each a keystroke of its own, so that each raises its own change.
    for (int i = 0; i < 4; ++i) {
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(m_widget.data(), &space);
    }
    return true;
}
