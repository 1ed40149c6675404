// The Bluetooth, Wi-Fi and location items on the simulated Mac against the
// stand-in. The Wi-Fi read runs on a worker thread (these tests also run
// under ThreadSanitizer).
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/base/AsyncTask.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "platform/sim/SimPlatform.h"
#include "tests/ports/BluetoothViewController.h"
#include "tests/ports/MapViewController.h"
#include "tests/ports/NetworkViewController.h"
#include "platform/Bluetooth.h"
#include "platform/Location.h"
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture for the wireless item pages. Its helpers read list widgets, the requests recorded by
// s_standIn and the queued trace lines, and its tear-down waits for background reads to finish.
class Wireless : public ItemPageFixture {
protected:
    void TearDown() override
    {
        // Waits up to 5000 ms for any AsyncTask work before the base tear-down, so that a Wi-Fi
        // read still running on its worker thread cannot outlive the page and the machine it
        // reads.
        AsyncTask::waitForDone(5000);
        ItemPageFixture::TearDown();
    }
    // Every machine with a location row, which the login leaves out of every exam.
    void machineLoaded() override { addRow(QStringLiteral("LocationTest")); }
    // Collects each item's text in row order; an empty list gives an empty QStringList, which
    // compares unequal to any expected name.
    static QStringList listed(QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // The read finished and its copy reached the page.
    static void waitForRead(NetworkViewController &page, int reads = 1)
    {
        // The wait has three steps: until the page has applied at least `reads` reads, then until
        // AsyncTask has nothing running, then settle() for the UI work the read queued. A count of
        // 2 waits for a second read on top of an earlier one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.readsApplied() >= reads; }, 5000));
        ASSERT_TRUE(AsyncTask::waitForDone(5000));
        settle();
    }
    static QList<QJsonObject> extrasSent()
    {
        // Returns the "form" object of each recorded update request that UiExam::isExtraResults
        // accepts, in the order s_standIn recorded them; other update requests are skipped.
        QList<QJsonObject> out;
        for (const QJsonValue &r : s_standIn->requests(QStringLiteral("/api/app/exam/update")))
            if (UiExam::isExtraResults(r.toObject())) out << r.toObject().value("form").toObject();
        return out;
    }
    static bool traceHas(const QString &text)
    {
        // True when any queued trace line contains the text as a substring; QStringList::filter is
        // case-sensitive here.
        return !ZevLogSender::sharedInstance().queuedLines().filter(text).isEmpty();
    }
};

}   // namespace

// ------------------------------------------------------------ Bluetooth

TEST_F(Wireless, BluetoothPassesWhenTheInquiryFindsADevice)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1012});
    auto &page = *make<BluetoothViewController>();
    // Pressing start begins the inquiry at once, so the spinner is already visible after one
    // settle().
    page.StartButtonPressed();
    settle();
    EXPECT_TRUE(page.inquiring());
    EXPECT_TRUE(page.SpinningIndicator()->isVisible());
    // Only the fixture clock moves here. The row stays open (-1) until SimClock moves 2.5 s and
    // settle() delivers the inquiry's find.
    clock.advance(1000);   // no paired device is connected yet
    EXPECT_EQ(row("Bluetooth"), -1);
    SimClock::advance(2.5);
    settle();
    EXPECT_EQ(row("Bluetooth"), 1);
    EXPECT_EQ(listed(page.bluetoothTableView()), QStringList{"Operator iPhone"});
    // The pass stops both the inquiry and the spinner, and leaves the found device as the only
    // list entry.
    EXPECT_FALSE(page.inquiring()) << "the pass stops the inquiry";
    EXPECT_FALSE(page.SpinningIndicator()->isVisible());
    EXPECT_EQ(page.status(), "Passed");
}

TEST_F(Wireless, BluetoothConnectedPairedDevicesPassAtTheFirstTickListedOnce)
{
    // This copy of the profile drops the "inquiry" part, so only the paired devices can pass the
    // row.
    ProfileVariant quiet(QStringLiteral("imac-intel"), QStringLiteral("bluetooth"),
                         [](QJsonObject &b) { b.remove("inquiry"); });
    ASSERT_TRUE(quiet.ok());
    machine(quiet.path(), {1012});
    auto &page = *make<BluetoothViewController>();
    page.StartButtonPressed();
    settle();
    // Before any tick the row is still open; the first 1000 ms tick lists both connected paired
    // devices in profile order and passes.
    EXPECT_EQ(row("Bluetooth"), -1);
    clock.advance(1000);
    EXPECT_EQ(row("Bluetooth"), 1);
    EXPECT_EQ(listed(page.bluetoothTableView()), (QStringList{"Magic Mouse", "Magic Keyboard"}));
    // Idle again: more ticks and list changes add nothing and report nothing.
    clock.advance(1000);
    // Calling the tick by hand after the pass must not add the same devices again, so the list
    // keeps exactly two entries.
    page.pairedDevicesTick();
    EXPECT_EQ(listed(page.bluetoothTableView()).size(), 2);
}

TEST_F(Wireless, BluetoothSwitchesTheControllerOnAndWaitsWhenNothingIsFound)
{
    // The profile has no inquiry result and no paired device, and the controller starts powered
    // off.
    ProfileVariant empty(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("bluetooth"), [](QJsonObject &b) {
        b.remove("inquiry");
        b.remove("paired");
        b.insert("powered", false);
    });
    ASSERT_TRUE(empty.ok());
    machine(empty.path(), {1012});
    ASSERT_FALSE(Platform::bluetooth().powerState());
    auto &page = *make<BluetoothViewController>();
    page.StartButtonPressed();
    // StartButtonPressed switches the controller on synchronously, before any clock moves.
    EXPECT_TRUE(Platform::bluetooth().powerState());
    // Fifteen rounds each move the simulated machine and the page clock by one second and settle.
    // That is 15 s in all, enough to outlast the inquiry.
    for (int i = 0; i < 15; ++i) {
        SimClock::advance(1);
        clock.advance(1000);
        settle();
    }
    EXPECT_FALSE(page.SpinningIndicator()->isVisible()) << "the 14-second inquiry has ended";
    EXPECT_EQ(row("Bluetooth"), -1);
    EXPECT_TRUE(page.testing()) << "only the countdown ends a fruitless test";
}

// ------------------------------------------------------------ Wi-Fi

TEST_F(Wireless, WifiPassesAndSendsItsFactsInOrderWithoutTheNetworkNameInTheTrace)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1018});
    auto &page = *make<NetworkViewController>();
    page.StartButtonPressed();
    waitForRead(page);
    EXPECT_EQ(row("WiFi"), 1);
    // The page lists both networks from the read; in the list item data, the first carries "pass"
    // and the second "unchecked".
    EXPECT_EQ(page.ssidArray(), (QStringList{"ShopFloor", "Guest"}));
    EXPECT_EQ(page.WiFiTable()->item(0)->data(Qt::UserRole).toString(), "pass");
    EXPECT_EQ(page.WiFiTable()->item(1)->data(Qt::UserRole).toString(), "unchecked");
    EXPECT_TRUE(page.SsidLabel()->isVisible());
    EXPECT_FALSE(page.SpinningIndicator()->isVisible());
    // Two update requests are awaited, and exactly one of them carries extra results.
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/update"), 2));
    const QList<QJsonObject> extras = extrasSent();
    ASSERT_EQ(extras.size(), 1);
    QList<int> ids;
    QStringList values;
    // toVariant() converts EXTRA_ID and RESULT whether the JSON holds numbers or strings, so "866"
    // and 866 compare alike.
    for (const QJsonValue &e : extras[0].value("EXAM_EXTRAS").toArray()) {
        ids << e.toObject().value("EXTRA_ID").toVariant().toInt();
        values << e.toObject().value("RESULT").toVariant().toString();
    }
    // QList equality is order-sensitive, so this checks both the set of extra ids and the order
    // they were sent in.
    EXPECT_EQ(ids, (QList<int>{47, 15, 70, 71, 72, 45}));
    EXPECT_EQ(values, (QStringList{"ShopFloor", "192.168.20.31", "f0:18:98:2b:4c:10", "866", "20", "-48"}));
    EXPECT_EQ(extras[0].value("EXAM_TOKEN").toString(), AppDelegate::shared().ExamToken);
    EXPECT_TRUE(traceHas("getWiFiStatus"));
    EXPECT_TRUE(traceHas("connectedSSID: ***"));
    EXPECT_FALSE(traceHas("ShopFloor")) << "the network's name is personal data";
    // A second read while the row reads passed reports nothing again.
    page.RefreshButtonPressed();
    waitForRead(page, 2);
    EXPECT_EQ(row("WiFi"), 1);
}

TEST_F(Wireless, WifiWeakSignalAndUnreachableHostFail)
{
    {
        ProfileVariant weak(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("wifi"),
                            [](QJsonObject &w) { w.insert("rssi", -101); });
        ASSERT_TRUE(weak.ok());
        machine(weak.path(), {1018});
        auto &page = *make<NetworkViewController>();
        page.StartButtonPressed();
        waitForRead(page);
        EXPECT_EQ(row("WiFi"), 0);
        // The hint joins the weak-signal text and the available-Wi-Fi text with a newline.
        EXPECT_EQ(page.HintLabel()->text(),
                  Localized::text("Wifi_RSSI_Weak") + "\n" + Localized::text("ALERT_Available_WiFi"));
        EXPECT_TRUE(traceHas("wifi.rssiValue: -101 < -100"));
    }
    ProfileVariant needsConnection(QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral("wifi"),
                                   [](QJsonObject &w) { w.insert("reachability", 6); });
    ASSERT_TRUE(needsConnection.ok());
    machine(needsConnection.path(), {1018});
    // Clearing the history first makes last() the alert from this page's read.
    Alerts::clearHistory();
    auto &page = *make<NetworkViewController>();
    page.StartButtonPressed();
    waitForRead(page);
    EXPECT_EQ(row("WiFi"), 0);
    ASSERT_FALSE(Alerts::history().isEmpty());
    EXPECT_EQ(Alerts::history().last().message, Localized::text("ALERT_Available_WiFi"));
}

TEST_F(Wireless, WifiNotJoinedReportsAndSendsNothing)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1018});
    SimClock::advance(600);   // the network has been left
    auto &page = *make<NetworkViewController>();
    page.StartButtonPressed();
    waitForRead(page);
    // Not joined: the row stays open and the page keeps testing, yet the network list is still
    // filled with both names.
    EXPECT_EQ(row("WiFi"), -1);
    EXPECT_TRUE(page.testing());
    EXPECT_FALSE(page.SsidLabel()->isVisible());
    EXPECT_EQ(page.ssidArray().size(), 2);
    // The 200 ms pause gives a late upload time to appear before checking that none was sent.
    QTest::qWait(200);
    EXPECT_TRUE(extrasSent().isEmpty());
    SimClock::advance(5);   // joined again
    // After the simulated machine rejoins, a refresh passes the row with the second read.
    page.RefreshButtonPressed();
    waitForRead(page, 2);
    EXPECT_EQ(row("WiFi"), 1);
}

// At the time-out, outside a run: a row still open fails; a row that already
// holds a result (set meanwhile by another read) reports nothing more and the
// next item follows all the same.
TEST_F(Wireless, WifiTimeOutFailsAnOpenRowAndHandsOverAReportedOne)
{
    // Runs the same time-out twice: once with the row open, once with it already passed by hand.
    for (const bool reported : {false, true}) {
        SCOPED_TRACE(reported);
        machine(QStringLiteral("macbookpro-intel-touchbar"), {1018});
        SimClock::advance(600);   // not joined: the read reports nothing
        auto &page = *make<NetworkViewController>();
        page.StartButtonPressed();
        waitForRead(page);
        ASSERT_EQ(row("WiFi"), -1);
        const int own = AppDelegate::shared().rowOfKey("WiFi");
        // Writing 1 into checkKeys at the row's index makes the row read as passed, without
        // another read.
        if (reported) AppDelegate::shared().checkKeys[own] = 1;
        // 50 is a marker value: it stays unchanged when the open row fails, and is replaced when
        // the time-out hands over to the next item.
        AppDelegate::shared().SelectedRow = 50;
        // Resetting s_standIn makes results() show only what the time-out itself reports.
        s_standIn->reset();
        timeOut(&page);
        EXPECT_EQ(row("WiFi"), reported ? 1 : 0);
        // With a reported row, the selection moves to own + 2; for example, own 3 gives 5.
        EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), reported ? own + 2 : 50);
        EXPECT_EQ(page.testing(), reported);
        if (!reported) {
            EXPECT_TRUE(waitForResult(1018, 0));
        } else {
            QTest::qWait(200);
            EXPECT_TRUE(results().isEmpty()) << "nothing more is reported";
        }
        // Resetting SimClock undoes the 600 s shift, so the next round starts from the same
        // simulated time.
        SimClock::reset();
    }
}

TEST_F(Wireless, WifiAddressOfAnotherInterfaceIsSent)
{
    machine(QStringLiteral("macmini-intel"), {1018});
    auto &page = *make<NetworkViewController>();
    page.StartButtonPressed();
    waitForRead(page);
    // waitForRead does not wait for the upload, so this polls until the extras arrive.
    ASSERT_TRUE(QTest::qWaitFor([] { return !extrasSent().isEmpty(); }, 5000));
    const QJsonArray extras = extrasSent()[0].value("EXAM_EXTRAS").toArray();
    // Index 1 is the address slot, the second place in the id order checked above.
    EXPECT_EQ(extras[1].toObject().value("RESULT").toString(), "192.168.20.34") << "the Wi-Fi address is on en1";
}

TEST_F(Wireless, WifiAStaleReadIsDropped)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1018});
    auto &page = *make<NetworkViewController>();
    // Two refreshes in a row, with no StartButtonPressed.
    page.RefreshButtonPressed();
    page.RefreshButtonPressed();   // replaces the first read while it runs
    ASSERT_TRUE(AsyncTask::waitForDone(5000));
    settle();
    // Only one read is applied, because the second replaced the first; the kept read still passes
    // the row while the page is idle.
    EXPECT_EQ(page.readsApplied(), 1);
    EXPECT_EQ(page.ssidArray(), (QStringList{"ShopFloor", "Guest"}));
    EXPECT_EQ(row("WiFi"), 1) << "a read while idle reports its result all the same";
}

// ------------------------------------------------------------ location

TEST_F(Wireless, LocationShowsTheFixAndAddressAndTheOperatorJudges)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1032});
    auto &page = *make<MapViewController>();
    // The page opens no URL when this profile grants location access.
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty()) << "authorized: no privacy pane";
    // The fix is shown as soon as the page is made, with five decimals for each coordinate.
    EXPECT_EQ(page.FixLabel()->text(), "35.68120, 139.76710");
    // The address arrives only after another half second of simulated time and a settle().
    SimClock::advance(0.5);
    settle();
    const QString address = "JP Japan 100-0005 Tokyo ChiyodaMarunouchi 1-9-1 Marunouchi";
    EXPECT_EQ(page.AddressLabel()->text(), address);
    EXPECT_FALSE(traceHas("Marunouchi")) << "the street address is personal data";
    EXPECT_TRUE(traceHas("Location address: ***"));
    // Twenty simulated seconds and one page tick bring the next fix; its address again follows
    // half a second later.
    SimClock::advance(20);
    clock.advance(1000);
    EXPECT_EQ(page.FixLabel()->text(), "35.67490, 139.76280");
    SimClock::advance(0.5);
    settle();
    EXPECT_EQ(page.AddressLabel()->text(), "JP Japan 100-0006 Tokyo ChiyodaYurakucho Yurakucho2-7-1");

    EXPECT_FALSE(page.PassButton()->isVisible());
    // Start sets a 30-second countdown and swaps the start button for the pass button.
    page.StartButtonPressed();
    EXPECT_EQ(page.currSecond(), 30);
    EXPECT_TRUE(page.PassButton()->isVisible());
    EXPECT_FALSE(page.StartButton()->isVisible());
    // Only the operator's click passes the row, and the pass button hides again.
    page.PassButton()->click();
    EXPECT_EQ(row("LocationTest"), 1);
    EXPECT_FALSE(page.PassButton()->isVisible());
}

TEST_F(Wireless, LocationDeniedOpensThePrivacyPane)
{
    machine(QStringLiteral("macmini-intel"), {1032});
    // Clearing the list first means the single URL checked below was opened by this page.
    Sim::desktop().openedUrls.clear();
    auto &page = *make<MapViewController>();
    ASSERT_EQ(Sim::desktop().openedUrls.size(), 1);
    EXPECT_EQ(Sim::desktop().openedUrls[0].toString(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_LocationServices");
    // When access is denied, the fix label keeps the waiting text.
    EXPECT_EQ(page.FixLabel()->text(), Localized::text("Location_Waiting"));
}
