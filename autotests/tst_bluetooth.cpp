// Bluetooth: the scripted device inquiry and its notifications, and the
// controller's registry properties.
#include "support/SmcFixture.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "hardware/BluetoothInfo.h"
#include "platform/sim/SimPlatform.h"
#include "platform/Bluetooth.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Fixture that resets the shared app state and takes manual control of the clock. It records, in
// order, each inquiry notification and list update posted. TearDown disconnects the recorder,
// whose lambda captures this, before the fixture goes away.
class BluetoothTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MachineProfile::load("macbookpro-intel-touchbar"));
        AppDelegate::shared().resetForTesting();
        SimClock::setManual(true);
        m_conn = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                                  [this](const QString &name, const QVariantMap &) {
                                      if (name.startsWith("deviceInquiry") || name == "bluetoothArrayUpdated")
                                          posts << name;
                                  });
    }
    void TearDown() override
    {
        QObject::disconnect(m_conn);
        Sim::bluetooth().clearOverrides();
        SimClock::setManual(false);
    }
    // Processes events both before and after moving the clock. Work queued by the test runs first,
    // and whatever falls due at the new time is delivered before the test checks.
    static void run(double seconds)
    {
        QCoreApplication::processEvents();
        SimClock::advance(seconds);
        QCoreApplication::processEvents();
    }
    // "<unset>" marks a list that was never set, telling it apart from an empty one.
    static QStringList list() { return AppDelegate::shared().bluetoothDeviceList.value_or(QStringList{"<unset>"}); }

    QStringList posts;
    QMetaObject::Connection m_conn;
};
}   // namespace

TEST_F(BluetoothTest, InquiryListsNamesInOrderAndEndsWithUpdateThenComplete)
{
    AppDelegate::shared().bluetoothDeviceList = QStringList{"earlier"};
    BluetoothInfo info;
    // Constructing BluetoothInfo starts the inquiry and clears the earlier list.
    EXPECT_EQ(list(), QStringList()) << "a new inquiry starts from an empty list";
    run(3);
    EXPECT_EQ(list(), QStringList{"Operator iPhone"});
    EXPECT_TRUE(info.isInquiring());
    run(11);
    EXPECT_FALSE(info.isInquiring());
    // The nameless device is left out; the one found twice is listed twice.
    EXPECT_EQ(list(), QStringList({"Operator iPhone", "WH-1000XM4", "Operator iPhone"}));
    // The inquiry posts start, four list updates for three listed names, then completion.
    EXPECT_EQ(posts, QStringList({"deviceInquiryStarted", "bluetoothArrayUpdated", "bluetoothArrayUpdated",
                                  "bluetoothArrayUpdated", "bluetoothArrayUpdated", "deviceInquiryComplete"}));
    run(30);
    EXPECT_EQ(posts.size(), 6) << "a completed inquiry does not restart";
}

TEST_F(BluetoothTest, StopPostsNothingMore)
{
    BluetoothInfo info;
    run(3);
    // After a stop, not even completion is posted, and the list keeps the name found before it.
    info.stopInquirer();
    run(20);
    EXPECT_EQ(posts, QStringList({"deviceInquiryStarted", "bluetoothArrayUpdated"}));
    EXPECT_EQ(list(), QStringList{"Operator iPhone"});
}

TEST_F(BluetoothTest, DevicesAfterTheInquiryLengthAreNotFound)
{
    // Only the device at 13.5 s is found, so the inquiry ends between 13.5 and 14.5 seconds.
    Sim::bluetooth().setDevicesForTesting({{{"at", 13.5}, {"name", "Late"}}, {{"at", 14.5}, {"name", "Too late"}}});
    BluetoothInfo info;
    run(20);
    EXPECT_EQ(list(), QStringList{"Late"});
}

TEST_F(BluetoothTest, PoweredOffControllerCompletesEmpty)
{
    // A powered-off controller starts, posts one update with an empty list, and completes without
    // the clock moving.
    Platform::bluetooth().setPowerState(false);
    BluetoothInfo info;
    run(0);
    EXPECT_EQ(list(), QStringList());
    EXPECT_EQ(posts, QStringList({"deviceInquiryStarted", "bluetoothArrayUpdated", "deviceInquiryComplete"}));
}

TEST_F(BluetoothTest, ControllerPropertiesOfShippedMachines)
{
    const struct {
        const char *profile;
        const char *address;
        int found;
    } cases[] = {
        {"macbookpro-intel-touchbar", "f0-18-98-2b-4c-11", 3},
        {"macbookair-m1", "3c-22-fb-7d-80-41", 2},
        {"imac-intel", "8c-85-90-3e-11-d5", 2},
        {"macmini-intel", "a4-83-e7-5c-31-09", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        ASSERT_TRUE(MachineProfile::load(c.profile));
        QList<QVariantMap> controllers;
        // Each shipped profile has exactly one controller with its own address, is powered on, and
        // finds its count of named devices within 15 seconds.
        ASSERT_TRUE(Platform::bluetooth().controllerProperties(&controllers));
        ASSERT_EQ(controllers.size(), 1);
        EXPECT_EQ(controllers.first().value("BluetoothDeviceAddress").toString(), c.address);
        EXPECT_TRUE(Platform::bluetooth().powerState());
        BluetoothInfo info;
        run(15);
        EXPECT_EQ(list().size(), c.found);
    }
    Sim::bluetooth().setMatchingFailsForTesting(true);
    // Failed matching returns false, even with no list to fill.
    EXPECT_FALSE(Platform::bluetooth().controllerProperties(nullptr));

    ASSERT_TRUE(MachineProfile::load("not-a-mac"));
    // The list starts with one entry to show that an unknown machine succeeds but clears it, and
    // reports power off.
    QList<QVariantMap> none{{}};
    EXPECT_TRUE(Platform::bluetooth().controllerProperties(&none));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(Platform::bluetooth().powerState());
}
