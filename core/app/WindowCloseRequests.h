#pragma once
// The window manager's request to close a window (its close button), heard
// by the application itself while a modal alert or sheet is up. Qt drops such
// a request for a window that a modal window blocks, before any close event:
// the main window's close would do nothing until the alert or sheet ended.
// Here the request closes the window as Qt would without the modal window.
// Only the X window system asks so (under other platforms this hears nothing).
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

class WindowCloseRequests : public QAbstractNativeEventFilter {
public:
    // Hears the requests for window (a top-level window) from now on, until
    // it is gone.
    static void watch(QWidget *window);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    WindowCloseRequests() = default;
    bool interned();

    QList<QPointer<QWidget>> m_windows;
    quint32 m_protocols = 0;   // the atoms WM_PROTOCOLS and WM_DELETE_WINDOW
    quint32 m_deleteWindow = 0;
    bool m_asked = false;
};
