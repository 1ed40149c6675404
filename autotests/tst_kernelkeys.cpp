// Keys that only the kernel reports (fn): the reader of input_event records,
// fed recorded records through a pipe, and this machine as it is.
#include "autotests/support/FakeInputDevices.h"
#include "platform/host/EvdevKeys.h"
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <linux/input.h>
#include <unistd.h>

namespace {
input_event record(int type, int code, int value)
{
    input_event e{};
    e.type = quint16(type);
    e.code = quint16(code);
    e.value = value;
    return e;
}

QByteArray bytesOf(std::initializer_list<input_event> events)
{
    QByteArray out;
    for (const input_event &e : events) out.append(reinterpret_cast<const char *>(&e), sizeof e);
    return out;
}

void writeAll(int fd, const QByteArray &bytes)
{
    ASSERT_EQ(::write(fd, bytes.constData(), bytes.size()), bytes.size());
}
}   // namespace

TEST(KernelKeys, FnFromRecordedInputEventsThroughAPipe)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EvdevKeys keys(QStringLiteral("/nonexistent"));
    keys.readFrom(fds[0]);   // the reader owns the read end
    QSignalSpy spy(&keys, &KernelKeys::keyEvent);

    // What a Mac keyboard sends for fn down, held (repeat), up, with the scan
    // code and report separators around it, and another key.
    const QByteArray stream = bytesOf({
        record(EV_MSC, MSC_SCAN, 0xff0003),
        record(EV_KEY, KEY_FN, 1),
        record(EV_SYN, SYN_REPORT, 0),
        record(EV_KEY, KEY_FN, 2),
        record(EV_KEY, KEY_A, 1),
        record(EV_KEY, KEY_FN, 0),
        record(EV_SYN, SYN_REPORT, 0),
    });
    // A record split across two writes is read whole.
    const qsizetype cut = 1 * qsizetype(sizeof(input_event)) + 5;
    writeAll(fds[1], stream.left(cut));
    QTest::qWait(50);
    writeAll(fds[1], stream.mid(cut));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 3000));
    QTest::qWait(50);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<quint16>(), 63);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_EQ(spy.at(1).at(0).value<quint16>(), 63);
    EXPECT_FALSE(spy.at(1).at(1).toBool());

    // The writer goes away: the reader stops quietly.
    ::close(fds[1]);
    QTest::qWait(50);
    EXPECT_EQ(spy.size(), 2);
}

TEST(KernelKeys, NoReadableDeviceMeansNoKeys)
{
    // A folder without devices, and one whose entries are no input devices.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EvdevKeys none(empty.path());
    EXPECT_TRUE(none.open().isEmpty());
    QFile fake(empty.filePath(QStringLiteral("event0")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(bytesOf({record(EV_KEY, KEY_FN, 1)}));
    fake.close();
    EXPECT_TRUE(none.open().isEmpty());
    none.close();
}

TEST(KernelKeys, OnlyFnIsAKernelOnlyKey)
{
    EXPECT_EQ(EvdevKeys::macKeyCodeOf(KEY_FN).value_or(0), 63);
    for (int code : {KEY_A, KEY_LEFTSHIFT, KEY_F11, KEY_POWER}) EXPECT_FALSE(EvdevKeys::macKeyCodeOf(code)) << code;
}

// A keyboard that is unplugged while open takes fn with it; one plugged in
// later is read without opening again.
TEST(KernelKeys, ADeviceThatGoesOrComesIsFollowed)
{
    FakeInputDevices devices;
    ASSERT_TRUE(devices.dir.isValid());
    ASSERT_TRUE(devices.plug(QStringLiteral("event3")));
    EvdevKeys keys(devices.dir.path(), devices.access);
    QSignalSpy changes(&keys, &KernelKeys::readableChanged);
    QSignalSpy events(&keys, &KernelKeys::keyEvent);
    EXPECT_EQ(keys.open(), QSet<quint16>{63});
    ASSERT_TRUE(devices.key(QStringLiteral("event3"), KEY_FN, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 3000));

    devices.unplug(QStringLiteral("event3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty(); }, 3000)) << "nothing noticed the unplugging";
    EXPECT_EQ(changes.last().at(0).value<QSet<quint16>>(), QSet<quint16>{});
    EXPECT_TRUE(keys.readable().isEmpty());
    EXPECT_EQ(keys.unreadableCause(), KernelKeys::Unreadable::NoDevice);

    ASSERT_TRUE(devices.plug(QStringLiteral("event7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.readable() == QSet<quint16>{63}; }, 3000))
        << "a keyboard plugged in later is not seen";
    EXPECT_EQ(changes.last().at(0).value<QSet<quint16>>(), QSet<quint16>{63});
    ASSERT_TRUE(devices.key(QStringLiteral("event7"), KEY_FN, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 3000));
    EXPECT_FALSE(events.last().at(1).toBool());

    // Closed: nothing more is followed.
    keys.close();
    changes.clear();
    ASSERT_TRUE(devices.plug(QStringLiteral("event9")));
    QTest::qWait(200);
    EXPECT_TRUE(changes.isEmpty());
}

// Devices this user may not open look like none, but the cause is told apart.
TEST(KernelKeys, DevicesRefusedForPermissionAreNamedAsTheCause)
{
    FakeInputDevices devices;
    ASSERT_TRUE(devices.dir.isValid());
    ASSERT_TRUE(devices.plug(QStringLiteral("event0")));
    EvdevKeys::Access refused = devices.access;
    refused.open = [](const QByteArray &) {
        errno = EACCES;
        return -1;
    };
    EvdevKeys keys(devices.dir.path(), refused);
    EXPECT_TRUE(keys.open().isEmpty());
    EXPECT_EQ(keys.unreadableCause(), KernelKeys::Unreadable::NotPermitted);

    QTemporaryDir empty;
    EvdevKeys none(empty.path(), devices.access);
    EXPECT_TRUE(none.open().isEmpty());
    EXPECT_EQ(none.unreadableCause(), KernelKeys::Unreadable::NoDevice);
}
