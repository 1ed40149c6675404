#pragma once
// The simulated Mac: a folder resources/profiles/<name>/ with profile.json
// (name, description, small scalar facts), further <section>.json files and raw
// command-output files. Every platform backend reads the machine from here.
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <functional>
#include <mutex>

class MachineProfile {
public:
    // Where named profiles are found (<resourceDir>/profiles/<name>) and the
    // profile current() loads on first use (empty: the default machine).
    // Call before the first use; later calls change name lookups only.
    static void configure(const QString &resourceDir, const QString &initialProfile);
    // The profile given to configure(), loaded on first use.
    static MachineProfile &current();
    // Replaces the current profile (tests switch machines). On failure the
    // current profile stays as it was and *error says why.
    static bool load(const QString &nameOrPath, QString *error = nullptr);
    // Folder of a profile name ("imac-intel") or path; empty when none exists.
    static QString resolve(const QString &nameOrPath);
    // A file of the bundle's data folder shared by every profile ("camera/face.jpg");
    // empty when absent or outside that folder.
    static QString resourceFile(const QString &relativePath);

    QString name() const;
    QString description() const;
    QString folder() const;
    bool isLoaded() const;
    // Grows on every successful load; backends rebuild their caches when it changes.
    quint64 generation() const;

    // profile.json as a whole, and one of its keys.
    QJsonObject info() const;
    QJsonValue fact(const QString &key) const;
    // Parsed <name>.json; Null when absent.
    QJsonValue section(const QString &name) const;
    // Raw file in the profile folder (no ".." escapes); empty when absent.
    QByteArray file(const QString &relativePath) const;
    bool hasFile(const QString &relativePath) const;

private:
    MachineProfile() = default;
    static MachineProfile &stored();
    static std::once_flag &firstLoad();
    bool loadFrom(const QString &folder, QString *error);

    mutable QMutex m_mutex;
    QString m_folder;
    QJsonObject m_info;
    QHash<QString, QJsonValue> m_sections;
    bool m_loaded = false;
    quint64 m_generation = 0;
};

// The profile timeline's clock. Runs in real time by default; tests switch it
// to manual and advance it so that scripted events fire deterministically.
class SimClock : public QObject {
    Q_OBJECT
public:
    static SimClock &instance();

    static double elapsedSeconds();
    static void setManual(bool manual);
    static bool isManual();
    // Manual mode only: moves time forward and fires the events now due.
    static void advance(double seconds);
    // Back to t = 0 (real-time origin restarted, manual time zeroed, events kept).
    static void reset();

    // Runs fn on the main thread once the clock reaches t seconds (at once when
    // already past). Dropped when context dies. Returns an id for cancel().
    static int callAt(double t, QObject *context, std::function<void()> fn);
    static void cancel(int id);

signals:
    void timeChanged(double seconds);

private:
    SimClock();
    void fireDue();
    void armTimer();

    struct Event {
        int id;
        double at;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    QElapsedTimer m_real;
    QTimer m_timer;
    double nowLocked() const;
    mutable QMutex m_timeMutex;   // elapsedSeconds() may be read from worker threads
    bool m_manual = false;
    double m_manualNow = 0;
    qint64 m_realOffsetMs = 0;
    int m_nextId = 1;
    QList<Event> m_events;
};

// Convenience: elapsed time of the simulated machine.
inline double elapsedSeconds() { return SimClock::elapsedSeconds(); }
