#include "WindowLoss.h"

#include "SignalClose.h"
#include "ui/CGlyphwickDlg.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <utility>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define GLYPHWICK_HAS_XCB 1
#endif

namespace {

// The dialog to save when the program exits from inside the toolkit, which
// does so when the X server goes away; set only while it runs.
CGlyphwickDlg* g_saveAtExit = nullptr;

void SaveAtExit()
{
    if (CGlyphwickDlg* dialog = std::exchange(g_saveAtExit, nullptr)) {
        dialog->SetUnattended();
        dialog->SaveProfile();
    }
}

} // namespace

class WindowLoss::DestroyFilter : public QAbstractNativeEventFilter {
public:
    explicit DestroyFilter(CGlyphwickDlg& dialog) : m_dialog(dialog) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#ifdef GLYPHWICK_HAS_XCB
        if (eventType != "xcb_generic_event_t" || m_ending)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroyed->window != m_dialog.internalWinId() || !m_dialog.isVisible())
            return false;
        m_ending = true;
        // Outside the toolkit's own handling of the event.
        QTimer::singleShot(0, &m_dialog, [this] { EndProgram(m_dialog); });
#else
        (void)eventType;
        (void)message;
#endif
        return false;
    }

private:
    CGlyphwickDlg& m_dialog;
    bool m_ending = false;
};

WindowLoss::WindowLoss(CGlyphwickDlg& dialog) : m_filter(new DestroyFilter(dialog))
{
    QCoreApplication::instance()->installNativeEventFilter(m_filter);
    // Exit handlers run in the reverse order of their registration, the
    // toolkit's own statics among them: registered once the profile has been
    // read, the save runs while what it needs of them is still there.
    QTimer::singleShot(0, &dialog, [&dialog] {
        static const bool registered = std::atexit(SaveAtExit) == 0;
        if (registered)
            g_saveAtExit = &dialog;
    });
}

WindowLoss::~WindowLoss()
{
    g_saveAtExit = nullptr;
    QCoreApplication::instance()->removeNativeEventFilter(m_filter);
    delete m_filter;
}
