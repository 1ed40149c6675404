/*
 * One process-wide auto-run state: the running flag, announced through runningChanged on every
 * write, plus a completion flag and a start second that change without any signal.
 */
#pragma once
#include <QObject>

// The shared auto-run state. Pages observe runningChanged.
class AutoRunControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Running READ Running WRITE setRunning NOTIFY runningChanged)
public:
    static AutoRunControl &AutoRun();

    bool Running() const { return m_running; }
    void setRunning(bool running);
    bool Complete() const { return m_complete; }
    void setComplete(bool complete) { m_complete = complete; }
    int startSecond() const { return m_startSecond; }
    void setStartSecond(int s) { m_startSecond = s; }

signals:
    void runningChanged(bool running);

private:
    // Private, so the instance made once by AutoRun() and never deleted is the only one.
    AutoRunControl() = default;
    bool m_running = false;
    bool m_complete = false;
    int m_startSecond = 15;
};
