#pragma once
// The Touch Bar: the application's test bar with one slider (0 to 100), and
// the Control Strip that the system shows beside it.
#include <QObject>

class TouchBar : public QObject {
    Q_OBJECT
public:
    virtual bool supported() const = 0;
    // Puts the test bar on the main window's Touch Bar; slider values arrive
    // through sliderMoved until removeTestBar().
    virtual void showTestBar() = 0;
    virtual void removeTestBar() = 0;
    virtual bool testBarShown() const = 0;
    // Asks the Control Strip to reload its settings. Returns at once; nothing
    // is ended by name.
    virtual void reloadControlStrip() = 0;

    // The slider's action: the bar's own slider, and the on-screen strip that
    // stands for the bar on a machine without one, call it.
    void sliderTouched(double value)
    {
        if (testBarShown()) emit sliderMoved(value);
    }

signals:
    void sliderMoved(double value);
};
