/*
 * One process-wide native event filter, made by the first watch(), matches X11 client messages
 * that carry WM_DELETE_WINDOW against the watched windows. It closes the matching window through a
 * queued call. The two atoms are looked up once, lazily, at the first client message seen while a
 * modal window is up. If either lookup fails, every request is left to Qt.
 */
#include "core/app/WindowCloseRequests.h"
#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>

namespace {
// Yields 0 when the server sends no reply; xcb allocates the reply with malloc, hence free(),
// which also accepts null.
quint32 atomNamed(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}
}   // namespace

void WindowCloseRequests::watch(QWidget *window)
{
    static WindowCloseRequests *filter = nullptr;   // lives for the whole run
    if (!filter) {
        filter = new WindowCloseRequests();
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    // A destroyed window's QPointer turns null and is pruned here; a window already watched is not
    // added twice.
    filter->m_windows.removeAll(nullptr);
    if (window && !filter->m_windows.contains(window)) filter->m_windows << window;
}

bool WindowCloseRequests::interned()
{
    if (!m_asked) {
        // Set before the lookup, so a failed lookup is not tried again.
        m_asked = true;
        if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            if (xcb_connection_t *connection = x11->connection()) {
                m_protocols = atomNamed(connection, "WM_PROTOCOLS");
                m_deleteWindow = atomNamed(connection, "WM_DELETE_WINDOW");
            }
        }
    }
    return m_protocols && m_deleteWindow;
}

bool WindowCloseRequests::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // Masking off the high bit keeps events that another client sent, which is how window managers
    // deliver WM_DELETE_WINDOW.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    // With no modal window up, Qt delivers the request itself.
    if (!QGuiApplication::modalWindow() || !interned()) return false;
    const auto *request = reinterpret_cast<const xcb_client_message_event_t *>(event);
    // Other WM_PROTOCOLS messages, or any other format, pass through to Qt untouched.
    if (request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow)
        return false;
    for (const QPointer<QWidget> &window : std::as_const(m_windows)) {
        // Matches by native window id and skips destroyed or non-top-level widgets.
        if (!window || !window->isWindow() || window->internalWinId() != WId(request->window)) continue;
        // Outside the window system's event handling, as Qt's own close would
        // run: the close may end event loops and hide windows.
        QMetaObject::invokeMethod(
            window,
            [w = window] {
                // The window is checked again because it may be gone before the queued call runs.
                if (w) w->close();
            },
            Qt::QueuedConnection);
        // Returning true consumes the event, so Qt does not handle it as well.
        return true;
    }
    return false;
}
