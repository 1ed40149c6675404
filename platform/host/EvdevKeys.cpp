/*
 * Watches the Linux evdev devices in a directory for the Fn key and reports its presses and
 * releases as Mac key code 63. open() scans for "event*" nodes and opens each through the Access
 * functions. It keeps only nodes whose key capabilities include KEY_FN, and wraps each one in an
 * EvdevKeyReader that decodes input_event records whenever the descriptor becomes readable. The
 * readable set holds 63 exactly while at least one device is kept. readableChanged fires when a
 * rescan or a closing device changes that set. close() deletes the watcher and the readers.
 */
#include "platform/host/EvdevKeys.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr int kKeyFn = KEY_FN;
constexpr quint16 kMacFn = 63;

// Whether the device's key capabilities include code.
bool reportsKey(int fd, int code)
{
    // The buffer holds one bit per key code up to KEY_MAX. For KEY_FN (464) the flag is bit 0 of
    // byte 58. An ioctl failure counts as not reporting the key.
    unsigned char bits[KEY_MAX / 8 + 1];
    std::memset(bits, 0, sizeof bits);
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0) return false;
    return (bits[code / 8] >> (code % 8)) & 1;
}
}   // namespace

EvdevKeyReader::EvdevKeyReader(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    // Non-blocking mode lets readAvailable's loop stop on EAGAIN instead of stalling the thread
    // once the queue is empty.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

EvdevKeyReader::~EvdevKeyReader()
{
    // The notifier goes first so it never watches a descriptor that is already closed.
    delete m_notifier;
    if (m_fd >= 0) ::close(m_fd);
}

void EvdevKeyReader::readAvailable()
{
    char buf[64 * sizeof(input_event)];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // End of the stream or a device that went away.
            m_notifier->setEnabled(false);
            emit closed();
            return;
        }
        // A read can end partway through a record, and the leftover bytes wait in m_partial. With
        // 24-byte records, 60 bytes give 2 whole events and 12 bytes kept for the next read.
        m_partial.append(buf, n);
        const qsizetype whole = m_partial.size() / qsizetype(sizeof(input_event));
        for (qsizetype i = 0; i < whole; ++i) {
            input_event ev;
            std::memcpy(&ev, m_partial.constData() + i * qsizetype(sizeof ev), sizeof ev);
            // Only key events pass on. Their value is 0 for release, 1 for press and 2 for
            // auto-repeat.
            if (ev.type == EV_KEY) emit key(ev.code, ev.value);
        }
        m_partial.remove(0, whole * qsizetype(sizeof(input_event)));
    }
}

EvdevKeys::Access EvdevKeys::systemAccess()
{
    return {[](const QByteArray &path) { return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); },
            [](int fd, int code) { return reportsKey(fd, code); }};
}

EvdevKeys::EvdevKeys(QString deviceDir, Access access) : m_dir(std::move(deviceDir)), m_access(std::move(access)) {}

EvdevKeys::~EvdevKeys() { close(); }

// Only KEY_FN has a Mac code. Every other code gives nothing, and the reader's handler drops it.
std::optional<quint16> EvdevKeys::macKeyCodeOf(int evdevCode)
{
    if (evdevCode == kKeyFn) return kMacFn;
    return std::nullopt;
}

EvdevKeyReader *EvdevKeys::addReader(int fd)
{
    auto *reader = new EvdevKeyReader(fd, this);
    connect(reader, &EvdevKeyReader::key, this, [this](int code, int value) {
        const std::optional<quint16> mac = macKeyCodeOf(code);
        if (mac && (value == 0 || value == 1)) emit keyEvent(*mac, value == 1);   // repeats change nothing
    });
    connect(reader, &EvdevKeyReader::closed, this, [this, reader] { deviceClosed(reader); });
    return reader;
}

void EvdevKeys::readFrom(int fd)
{
    // A descriptor handed in directly gets an empty name and no KEY_FN check.
    m_devices.append({QString(), addReader(fd)});
    update();
}

QSet<quint16> EvdevKeys::open()
{
    // Closing first means a second open() neither leaks nor duplicates readers.
    close();
    // Devices plugged in later (or given to this user later) are seen while open.
    m_watcher = new QFileSystemWatcher(this);
    // If the directory is missing, nothing is watched and the scan finds no nodes.
    if (QFileInfo(m_dir).isDir()) m_watcher->addPath(m_dir);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        const QSet<quint16> before = m_readable;
        scan();
        if (m_readable != before) emit readableChanged(m_readable);
    });
    scan();
    return m_readable;
}

void EvdevKeys::scan()
{
    // The refusal flag reflects only the nodes this scan tried to open.
    m_refused = false;
    const QStringList names = QDir(m_dir).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    for (const QString &name : names) {
        // Nodes already held are skipped, so a directory change only adds new devices.
        if (std::any_of(m_devices.cbegin(), m_devices.cend(), [&](const Device &d) { return d.name == name; }))
            continue;
        const int fd = m_access.open(QFile::encodeName(m_dir + QLatin1Char('/') + name));
        if (fd < 0) {
            // Not ours to read: the devices belong to a group this user is not in.
            if (errno == EACCES || errno == EPERM) m_refused = true;
            continue;
        }
        if (!m_access.reportsKey(fd, kKeyFn)) {
            ::close(fd);
            continue;
        }
        m_devices.append({name, addReader(fd)});
    }
    update();
}

void EvdevKeys::update()
{
    m_readable.clear();
    if (!m_devices.isEmpty()) m_readable.insert(kMacFn);
    // The cause is NotPermitted when this scan was refused any node, else NoDevice.
    m_cause = m_refused ? Unreadable::NotPermitted : Unreadable::NoDevice;
}

void EvdevKeys::deviceClosed(EvdevKeyReader *reader)
{
    const auto it =
        std::find_if(m_devices.begin(), m_devices.end(), [reader](const Device &d) { return d.reader == reader; });
    if (it == m_devices.end()) return;
    m_devices.erase(it);
    reader->deleteLater();   // it is still in its own signal
    const QSet<quint16> before = m_readable;
    update();
    if (m_readable != before) emit readableChanged(m_readable);
}

void EvdevKeys::close()
{
    delete m_watcher;
    m_watcher = nullptr;
    // Deleting each reader closes its descriptor through its destructor.
    for (const Device &d : std::as_const(m_devices)) delete d.reader;
    m_devices.clear();
    m_readable.clear();
}
