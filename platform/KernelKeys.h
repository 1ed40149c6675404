#pragma once
// Keys that this machine's kernel reports but the window system cannot carry:
// a Mac keyboard's fn key has no X11 key code, yet the kernel's input event
// devices report it. Main thread.
#include <QObject>
#include <QSet>

class KernelKeys : public QObject {
    Q_OBJECT
public:
    // Opens the input devices that report such keys and that the application
    // may read; the Mac key codes that can be read now (empty when none).
    virtual QSet<quint16> open() = 0;
    virtual void close() = 0;

signals:
    // A press (down) or a release of a key, as its Mac key code.
    void keyEvent(quint16 macKeyCode, bool down);
};
