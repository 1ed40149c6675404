#pragma once
// The application's quit has begun (a signal, the window closed, a quit of
// its own). From then on the exam stands still: auto-run is off, no item
// starts, is judged or hands over, no result is queued for the service and no
// load process starts; what was judged before still has the quit's last
// chance. Every part that could move the exam on asks here.
#include <QObject>

class Quitting : public QObject {
    Q_OBJECT
public:
    static Quitting &shared();
    // Any thread (load processes start on workers).
    static bool begun();
    // Once per run; the first call tells every listener at once.
    static void begin();
    // Tests only: a run that has not quit.
    static void resetForTesting();

signals:
    void began();

private:
    Quitting() = default;
};
