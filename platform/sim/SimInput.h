#pragma once
// The simulated Mac's input services. The operator is played by scripts in the
// profile's "input.json", one per item key, started when a page asks the
// operator to act; times are seconds on the profile clock from that moment.
#include "platform/HidManager.h"
#include "platform/InputEvents.h"
#include "platform/KeyboardBacklight.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include <QHash>
#include <QJsonObject>
#include <QPointer>

class SimInputEvents : public InputEvents {
    Q_OBJECT
public:
    void operatorStarts(const QString &itemKey) override;
    void operatorStops(const QString &itemKey) override;
    bool playsOperator(const QString &itemKey) const override;
    // When the item's script last started; nothing before the first start.
    std::optional<double> startedAt(const QString &itemKey) const;

signals:
    // After the origin of the item's timelines moved to now.
    void operatorStarted(const QString &itemKey);

private:
    void play(const QJsonObject &step, QObject *context, double origin);
    QHash<QString, QPointer<QObject>> m_running;
    QHash<QString, double> m_started;
};

class SimHidManager : public HidManager {
    Q_OBJECT
public:
    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void deliver(int usagePage, int usage);

private:
    bool m_open = false;
};

class SimKeyboardBacklight : public KeyboardBacklight {
public:
    bool hasHidDriver() const override;
    QVariant hidBrightness() const override;

    // The timeline's entry now: a value, or a failed read.
    struct Reading {
        bool failed = false;
        qint64 value = 0;
    };
    Reading readingNow() const;

private:
    static QJsonObject section();
};

class SimTouchBar : public TouchBar {
    Q_OBJECT
public:
    bool supported() const override;
    void showTestBar() override { m_shown = true; }
    void removeTestBar() override { m_shown = false; }
    bool testBarShown() const override { return m_shown; }
    void reloadControlStrip() override { ++reloads; }

    int reloads = 0;

private:
    bool m_shown = false;
};

class SimUserDefaults : public UserDefaults {
public:
    QVariant value(const QString &domain, const QString &key) const override;
    std::optional<QVariantMap> persistentDomain(const QString &name) const override;
    void setPersistentDomain(const QString &name, const QVariantMap &values) override;
    void removePersistentDomain(const QString &name) override;
    QStringList preferredLanguages() const override;
    QString localeIdentifier() const override;

private:
    // Writes live until another profile is loaded.
    void sync() const;
    mutable quint64 m_generation = 0;
    mutable QHash<QString, std::optional<QVariantMap>> m_written;
};
