#include "platform/host/EvdevKeys.h"
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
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
    unsigned char bits[KEY_MAX / 8 + 1];
    std::memset(bits, 0, sizeof bits);
    if (::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0) return false;
    return (bits[code / 8] >> (code % 8)) & 1;
}
}   // namespace

EvdevKeyReader::EvdevKeyReader(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

EvdevKeyReader::~EvdevKeyReader()
{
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
        m_partial.append(buf, n);
        const qsizetype whole = m_partial.size() / qsizetype(sizeof(input_event));
        for (qsizetype i = 0; i < whole; ++i) {
            input_event ev;
            std::memcpy(&ev, m_partial.constData() + i * qsizetype(sizeof ev), sizeof ev);
            if (ev.type == EV_KEY) emit key(ev.code, ev.value);
        }
        m_partial.remove(0, whole * qsizetype(sizeof(input_event)));
    }
}

EvdevKeys::EvdevKeys(QString deviceDir) : m_dir(std::move(deviceDir)) {}

EvdevKeys::~EvdevKeys() { close(); }

std::optional<quint16> EvdevKeys::macKeyCodeOf(int evdevCode)
{
    if (evdevCode == kKeyFn) return kMacFn;
    return std::nullopt;
}

void EvdevKeys::readFrom(int fd)
{
    auto *reader = new EvdevKeyReader(fd, this);
    connect(reader, &EvdevKeyReader::key, this, [this](int code, int value) {
        const std::optional<quint16> mac = macKeyCodeOf(code);
        if (mac && (value == 0 || value == 1)) emit keyEvent(*mac, value == 1);   // repeats change nothing
    });
    m_readers.append(reader);
}

QSet<quint16> EvdevKeys::open()
{
    close();
    QSet<quint16> readable;
    const QStringList names = QDir(m_dir).entryList({QStringLiteral("event*")}, QDir::System | QDir::Files);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(m_dir + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;   // not ours to read (permissions): the key stays unreadable
        if (!reportsKey(fd, kKeyFn)) {
            ::close(fd);
            continue;
        }
        readable.insert(kMacFn);
        readFrom(fd);
    }
    return readable;
}

void EvdevKeys::close()
{
    qDeleteAll(m_readers);
    m_readers.clear();
}
