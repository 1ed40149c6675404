#pragma once
// Keys that this machine's kernel reports but the window system cannot carry:
// a Mac keyboard's fn key has no X11 key code, yet the kernel's input event
// devices report it. Main thread.
#include <QObject>
#include <QSet>

class KernelKeys : public QObject {
    Q_OBJECT
public:
    // Why no key can be read: no device reports one, or the devices there may
    // not be opened by this user (not in the group that owns them).
    enum class Unreadable { NoDevice, NotPermitted };

    // Opens the input devices that report such keys and that the application
    // may read; the Mac key codes that can be read now (empty when none).
    // While open, devices that go away or come are followed (readableChanged).
    virtual QSet<quint16> open() = 0;
    virtual void close() = 0;
    // The keys that can be read now, and why none can, as of the last change.
    virtual QSet<quint16> readable() const = 0;
    virtual Unreadable unreadableCause() const = 0;

signals:
    // A press (down) or a release of a key, as its Mac key code.
    void keyEvent(quint16 macKeyCode, bool down);
    // While open: a device went away (unplugged) or a new one can be read.
    void readableChanged(const QSet<quint16> &readable);
};
