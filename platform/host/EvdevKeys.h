#pragma once
// This host's kernel input devices (/dev/input/event*) as a source of the keys
// X11 cannot carry. Only devices that report one of those keys are kept open,
// and only while a page asks for them; a device the application may not open
// is skipped (and named as the cause when no key can be read). While open, a
// device that ends (unplugged) is dropped and the folder is watched for new
// ones.
#include "platform/KernelKeys.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QSocketNotifier;

// Reads whole input_event records from one descriptor (a device, or a pipe in
// tests) as they arrive, and reports key events. Owns the descriptor.
class EvdevKeyReader : public QObject {
    Q_OBJECT
public:
    explicit EvdevKeyReader(int fd, QObject *parent = nullptr);
    ~EvdevKeyReader() override;

signals:
    // An EV_KEY record: its code and value (1 press, 0 release, 2 repeat).
    void key(int code, int value);
    // The descriptor ended or failed; no more records come.
    void closed();

private:
    void readAvailable();
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_partial;   // the start of a record split across reads
};

class EvdevKeys : public KernelKeys {
    Q_OBJECT
public:
    // How a device is opened and asked whether it reports fn; tests pass
    // their own to use FIFOs as devices.
    struct Access {
        std::function<int(const QByteArray &path)> open;   // a descriptor, or -1 with errno set
        std::function<bool(int fd, int code)> reportsKey;
    };
    static Access systemAccess();

    explicit EvdevKeys(QString deviceDir = QStringLiteral("/dev/input"), Access access = systemAccess());
    ~EvdevKeys() override;
    QSet<quint16> open() override;
    void close() override;
    QSet<quint16> readable() const override { return m_readable; }
    Unreadable unreadableCause() const override { return m_cause; }

    // The Mac key code of a kernel key code that X11 cannot carry.
    static std::optional<quint16> macKeyCodeOf(int evdevCode);
    // Tests: where the devices are looked for, how they are opened, and records from any descriptor.
    void setDeviceDirectory(const QString &dir) { m_dir = dir; }
    void setAccess(Access access) { m_access = std::move(access); }
    void readFrom(int fd);

private:
    struct Device {
        QString name;
        EvdevKeyReader *reader = nullptr;
    };
    void scan();
    void deviceClosed(EvdevKeyReader *reader);
    void update();
    EvdevKeyReader *addReader(int fd);

    QString m_dir;
    Access m_access;
    QList<Device> m_devices;
    QFileSystemWatcher *m_watcher = nullptr;
    QSet<quint16> m_readable;
    Unreadable m_cause = Unreadable::NoDevice;
    bool m_refused = false;   // the last scan met a device it may not open
};
