#pragma once
// This host's kernel input devices (/dev/input/event*) as a source of the keys
// X11 cannot carry. Only devices that report one of those keys are kept open,
// and only while a page asks for them; a device the application may not open
// is skipped.
#include "platform/KernelKeys.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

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
    explicit EvdevKeys(QString deviceDir = QStringLiteral("/dev/input"));
    ~EvdevKeys() override;
    QSet<quint16> open() override;
    void close() override;

    // The Mac key code of a kernel key code that X11 cannot carry.
    static std::optional<quint16> macKeyCodeOf(int evdevCode);
    // Tests: where the devices are looked for, and records from any descriptor.
    void setDeviceDirectory(const QString &dir) { m_dir = dir; }
    void readFrom(int fd);

private:
    QString m_dir;
    QList<EvdevKeyReader *> m_readers;
};
