#pragma once
// The simulated Mac behind the platform interfaces: every service answers from
// the current MachineProfile, on the profile's SimClock. The application and
// the tests choose it with Platform::useSimulated(); tests reach its controls
// (opened URLs, quit requests, scripted devices, overrides) through Sim::.
#include "platform/Platform.h"
#include "platform/CpuTicks.h"
#include "platform/Desktop.h"
#include "platform/Registry.h"
#include "platform/sim/SimBluetooth.h"
#include "platform/sim/SimInput.h"
#include "platform/sim/SimPowerSource.h"
#include "platform/sim/SimSmcUserClient.h"
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

class SimRegistry : public Registry {
public:
    QList<RegistryId> matching(const RegistryMatch &match, bool *ok = nullptr) const override;
    bool exists(RegistryId id) const override;
    QString className(RegistryId id) const override;
    QString name(RegistryId id) const override;
    bool conformsTo(RegistryId id, const QString &className) const override;
    QVariantMap properties(RegistryId id, bool *ok = nullptr) const override;
    QVariant property(RegistryId id, const QString &key) const override;
    QVariant searchProperty(RegistryId id, const QString &key) const override;
    RegistryId parent(RegistryId id) const override;
    QList<RegistryId> children(RegistryId id) const override;
    RegistryId fromPath(const QString &path) const override;
    QVariantMap displayInfo(RegistryId id) const override;
    int addFirstMatchNotification(const RegistryMatch &match, QObject *context,
                                  std::function<void(const QList<RegistryId> &)> fn) override;
    void removeNotification(int token) override;
    QJsonObject snapshot() const override;

    // Simulator-only: matching by these classes fails as a whole (besides the
    // profile's "failingMatches"), until the profile changes.
    void setFailingMatchesForTesting(const QStringList &classNames);

    // Simulator-only: the "smart" object of an entry in registry.json.
    QJsonObject smartSource(RegistryId id) const;

    // Whether a matching dictionary's value equals a property (numbers by value).
    static bool valuesEqual(const QVariant &a, const QVariant &b);

    // The operator started itemKey's item: the entries timed from it follow.
    void operatorStarted(const QString &itemKey);

private:
    struct Entry {
        RegistryId id = 0;
        RegistryId parent = 0;
        QList<RegistryId> children;
        QString cls;
        QString name;
        QStringList conforms;
        QString path;
        QVariantMap properties;
        bool unreadable = false;
        double appearAt = 0;
        double removeAt = -1;
        // An item key: appearAt and removeAt count from the operator's last
        // start of that item, and the entry is absent before the first.
        QString from;
        QJsonObject smart;
        QVariantMap displayInfo;
    };
    struct Notification {
        int token;
        RegistryMatch match;
        QPointer<QObject> context;
        std::function<void(const QList<RegistryId> &)> fn;
        QSet<RegistryId> seen;
        quint64 generation;
    };
    void refresh() const;
    void addEntry(const QJsonObject &o, RegistryId parent) const;
    const Entry *entry(RegistryId id) const;   // present entries only
    bool present(const Entry &e, double now) const;
    bool matches(const Entry &e, const RegistryMatch &m) const;
    void fire(int token);
    // One clock event per future appearance or removal, of the entries timed from `from` only when given.
    void schedule(int token, const QString &from = {});
    // The entry's window on the profile clock; none while its origin is unknown.
    std::optional<std::pair<double, double>> window(const Entry &e) const;
    QJsonObject toJson(const Entry &e) const;

    mutable quint64 m_generation = 0;
    mutable QStringList m_failing;   // the profile's, then the test's
    mutable QHash<RegistryId, Entry> m_entries;
    mutable QList<RegistryId> m_order;   // depth-first registry order
    mutable QList<RegistryId> m_roots;
    QHash<int, Notification> m_notifications;
    int m_nextToken = 1;
};

class SimDesktop : public Desktop {
public:
    bool openUrl(const QUrl &url) override;
    void quit(int exitStatus = 0) override;

    QList<QUrl> openedUrls;
    QList<int> quitRequests;
    // Tests replace the real quit; nullptr restores it.
    std::function<void(int)> quitHandler;
};

// What the simulated Mac needs of the application's settings.
struct SimOptions {
    QString profile;   // name under <resourceDir>/profiles/, or a folder path; empty: the default machine
    QString resourceDir;   // the bundle's data folder; empty: the source tree's resources/
};

class SimPlatform : public Backend {
public:
    explicit SimPlatform(const SimOptions &options);
    ~SimPlatform() override;

    SimInputEvents &simInputEvents() { return m_input; }
    SimHidManager &simHidManager() { return m_hid; }
    SimKeyboardBacklight &simKeyboardBacklight() { return m_backlight; }
    SimTouchBar &simTouchBar() { return m_touchBar; }
    SimUserDefaults &simUserDefaults() { return m_defaults; }
    SimRegistry &simRegistry() { return m_registry; }
    SimDesktop &simDesktop() { return m_desktop; }
    SimBluetoothHost &simBluetooth() { return m_bluetooth; }
    SimPowerSource &simPowerSource() { return m_powerSource; }
    SimSmcUserClient &simSmc() { return m_smc; }
    // Replaces the host's processor ticks; nullptr restores them. Not owned.
    void setCpuTicksForTesting(CpuTicks *ticks);

private:
    struct Services;
    SimRegistry m_registry;
    SimDesktop m_desktop;
    SimBluetoothHost m_bluetooth;
    SimPowerSource m_powerSource;
    SimSmcUserClient m_smc;
    SimInputEvents m_input;
    SimHidManager m_hid;
    SimKeyboardBacklight m_backlight;
    SimTouchBar m_touchBar;
    SimUserDefaults m_defaults;
    std::unique_ptr<Services> m_services;
};

namespace Platform {
// Installs the simulated Mac as the machine (see install()) and returns it.
SimPlatform &useSimulated(const SimOptions &options);
}   // namespace Platform

// The installed simulated Mac's own controls. Using them while another
// backend is installed is a fault of the test and stops it with a message.
namespace Sim {
SimPlatform &platform();
inline SimRegistry &registry() { return platform().simRegistry(); }
inline SimDesktop &desktop() { return platform().simDesktop(); }
inline SimBluetoothHost &bluetooth() { return platform().simBluetooth(); }
inline SimPowerSource &powerSource() { return platform().simPowerSource(); }
inline SimSmcUserClient &smc() { return platform().simSmc(); }
inline SimInputEvents &inputEvents() { return platform().simInputEvents(); }
inline SimHidManager &hidManager() { return platform().simHidManager(); }
inline SimKeyboardBacklight &keyboardBacklight() { return platform().simKeyboardBacklight(); }
inline SimTouchBar &touchBar() { return platform().simTouchBar(); }
inline SimUserDefaults &userDefaults() { return platform().simUserDefaults(); }
// The text of a command line as the profile's "commands.json" keys it.
QString commandKey(const QString &program, const QStringList &arguments);
}   // namespace Sim
