#pragma once
// The application's local event stream for the input items: Mac key codes and
// modifier changes, multi-touch frames, pressure, mouse buttons and scrolls.
// Pages connect to the signals; the backend feeds them (the simulated Mac plays
// the profile's operator scripts, real keys arrive through MacKeyTable).
// Main thread only.
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

enum class TouchPhase { Began, Moved, Ended };
enum class MouseButton { Left, Right, Other };
enum class ScrollPhase { None, Began, Changed, Ended };

class InputEvents : public QObject {
    Q_OBJECT
public:
    // A page announces that the operator is now asked to act on its item; the
    // simulated Mac starts that item's script here, a real machine does nothing.
    virtual void operatorStarts(const QString &itemKey) { Q_UNUSED(itemKey); }
    // The operator's script for the item ends (the page stopped listening).
    virtual void operatorStops(const QString &itemKey) { Q_UNUSED(itemKey); }
    // Whether a started item's input comes from a played operator (the
    // simulated Mac's script for it), who can press every key of the Mac.
    virtual bool playsOperator(const QString &itemKey) const
    {
        Q_UNUSED(itemKey);
        return false;
    }

    // Delivery, for the backends (and the real-input adapter).
    void postKey(quint16 keyCode, bool flagsChanged) { emit keyEvent(keyCode, flagsChanged); }
    void postTouches(TouchPhase phase, const QList<QPointF> &touching) { emit touches(phase, touching); }
    void postPressure(float pressure) { emit pressureChanged(pressure); }
    void postMouseDown(MouseButton button) { emit mouseDown(button); }
    void postScroll(double deltaX, ScrollPhase phase) { emit scrolled(deltaX, phase); }

signals:
    // keyDown (flagsChanged false) or a modifier change (true), 16-bit Mac key code.
    void keyEvent(quint16 keyCode, bool flagsChanged);
    // The fingers resting on the trackpad (normalized, origin lower left) at a touch event.
    void touches(TouchPhase phase, const QList<QPointF> &touching);
    // Single precision, 0.0 to 1.0 on a real trackpad.
    void pressureChanged(float pressure);
    void mouseDown(MouseButton button);
    void scrolled(double deltaX, ScrollPhase phase);
};

// Mac modifier keys (command, shift, caps lock, option, control, fn) report
// flags changes, not key downs.
inline bool isMacModifierKeyCode(quint16 code) { return code >= 54 && code <= 63; }
