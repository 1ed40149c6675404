// The port items on the simulated Mac against the stand-in: the profile's
// timeline, driven by the manual clock, brings devices, adapters, displays,
// cards and links; the results and exam logs reach the service.
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "hardware/GetSerialPortInfo.h"
#include "platform/sim/SimPlatform.h"
#include "tests/ports/ChargePortViewController.h"
#include "tests/ports/HdmiViewController.h"
#include "tests/ports/SdCardViewController.h"
#include "tests/ports/ThunderboltViewController.h"
#include "tests/ports/UsbViewController.h"
#include "platform/Registry.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PortPages : public ItemPageFixture {
protected:
    // Every machine with a Thunderbolt row, which the login leaves out of every exam.
    void machineLoaded() override { addRow(QStringLiteral("Thunderbolt")); }
    using ItemPageFixture::machine;
    // The machine, an exam holding items, and the machine description the stand-in gives its model.
    void machine(const QString &profile, const QList<int> &items, const QVariantMap &info)
    {
        machine(profile, items);
        for (auto it = info.begin(); it != info.end(); ++it)
            AppDelegate::shared().MacBookInfoDict.insert(it.key(), it.value());
    }
    // The machine's clock moves on one second at a time (the countdown stays).
    static void seconds(double n)
    {
        for (int i = 0; i < int(n); ++i) {
            SimClock::advance(1);
            settle();
        }
    }
};

}   // namespace

// Item 1008 on a Mac whose description gives 0 USB-A and 4 USB-C ports, so the page looks for four
// ports and the hint below shows those two counts.
TEST_F(PortPages, UsbPassesWhenADeviceArrivesOnEachPortHubIncluded)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1008}, {{"USB_TYPEA", 0}, {"USB_TYPEC", 4}});
    // The USB probe runs before the page exists, matching registry entries of class IOUSBDevice,
    // so the page starts from the device list the launch would have left.
    GetSerialPortInfo probe;
    probe.detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
    auto &page = *make<UsbViewController>();
    settle();
    // The hint joins each localized port name with its count and puts five spaces between the two
    // pairs.
    EXPECT_EQ(page.HintLabel()->text(),
              Localized::text("USB_TYPE_A") + ": 0     " + Localized::text("USB_TYPE_C") + ": 4");
    // Start first raises the sheet asking the operator to remove USB devices; settle lets that
    // sheet appear before the history is read.
    page.StartButtonPressed();
    settle();
    EXPECT_EQ(Alerts::history().last().message, Localized::text("ALERT_Remove_USB_Devices"));
    // The operator plugs a device into each port in turn, within the countdown of the start.
    seconds(14);
    // After 14 profile seconds, stepped one at a time, the row reads 1, the pass.
    EXPECT_EQ(row("USB"), 1);
    // The check records one root location per counted port, four in all, matching the
    // description's four USB-C ports.
    EXPECT_EQ(page.check().ports(), (QStringList{"0x14100000", "0x14200000", "0x20400000", "0x20500000"}));
    // The insert-another sheet is searched for in the whole alert history, because later alerts
    // follow it and it need not be the last.
    bool insertAnother = false;
    for (const AlertSpec &a : Alerts::history())
        insertAnother = insertAnother || a.message == Localized::text("ALERT_Insert_To_Another_USB_Port");
    EXPECT_TRUE(insertAnother);
    // The pass must also reach the service as result 1 for item 1008.
    EXPECT_TRUE(waitForResult(1008, 1));
}

// An operator walking the exam by hand reaches the port items minutes after
// the launch, and plugs in what each asks for once it starts: on the default
// Mac each passes within its countdown.
TEST_F(PortPages, PortItemsReachedLongAfterTheLaunchPassWithinTheirCountdown)
{
    // Two items in one exam: USB (1008) and the charge port (1028), on the same four-port
    // description.
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1008, 1028}, {{"USB_TYPEA", 0}, {"USB_TYPEC", 4}});
    GetSerialPortInfo probe;   // as the launch does
    probe.detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
    // Factories, so each page is built only after its two-minute wait rather than at the start of
    // the test.
    const std::function<ItemPage *()> pages[] = {[this] { return make<UsbViewController>(); },
                                                 [this] { return make<ChargePortViewController>(); }};
    for (const auto &makePage : pages) {
        // Two profile minutes pass before each page is made, so the pass has to come within the
        // countdown that the page's own start begins.
        SimClock::advance(120);
        settle();
        ItemPage *page = makePage();
        // The trace names the page by its item key, which is also the row name read below.
        SCOPED_TRACE(page->itemKey().toStdString());
        page->StartButtonPressed();
        settle();
        run(14, 250);
        // The row is looked up by the page's item key, so each page must have passed its own row.
        EXPECT_EQ(row(page->itemKey().toLatin1().constData()), 1);
    }
}

TEST_F(PortPages, UsbFromAUsbVolumeLooksForOnePortLess)
{
    // The Mac mini's description gives 2 USB-A and 4 USB-C ports, six in all.
    machine(QStringLiteral("macmini-intel"), {1008}, {{"USB_TYPEA", 2}, {"USB_TYPEC", 4}});
    // From a USB volume one port is taken by the stick, so the page looks for 2 + 4 - 1 = 5, as
    // the count check below shows.
    AppDelegate::shared().isInUSB = true;
    GetSerialPortInfo probe;
    probe.detectUSBwithMatchingDict(RegistryMatch::byClass(QStringLiteral("IOUSBDevice")));
    auto &page = *make<UsbViewController>();
    page.StartButtonPressed();
    settle();
    EXPECT_EQ(page.check().portCount(), 5);
    // After 29 seconds the row is still -1, undecided; by 41 seconds the profile has brought the
    // fifth port's device and the row reads 1.
    seconds(29);
    EXPECT_EQ(row("USB"), -1);
    seconds(12);
    EXPECT_EQ(row("USB"), 1);
}

// The service's machine description promises 1e12 USB-A ports (a wrapped
// int showed -727379968): a bad value, the item not available, never a count.
TEST_F(PortPages, UsbWithABadPortCountIsNotAvailable)
{
    // fromJson reads 1e12 as a double, so USB_TYPEA reaches the model as a number far beyond int
    // range rather than as a count.
    const QVariantMap info = QJsonDocument::fromJson(R"({"USB_TYPEA": 1e12, "USB_TYPEC": 4})").object().toVariantMap();
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1008}, info);
    // No USB probe runs here: the item is decided from the bad count alone.
    auto &page = *make<UsbViewController>();
    // Only the bad kind shows as ?, while USB-C still shows its 4.
    EXPECT_EQ(page.HintLabel()->text(),
              Localized::text("USB_TYPE_A") + ": ?     " + Localized::text("USB_TYPE_C") + ": 4");
    page.StartButtonPressed();
    settle();
    // -2, not available, is set by the start itself, without any clock step.
    EXPECT_EQ(row("USB"), -2);
    EXPECT_TRUE(waitForResult(1008, -2));
}

TEST_F(PortPages, ChargePortPassesOnTheAdapterAndSendsItsDescription)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1028}, {});
    auto &page = *make<ChargePortViewController>();
    page.StartButtonPressed();
    // The sheet is answered only while settle runs, so right after the press no poll is running
    // yet.
    EXPECT_FALSE(page.polling()) << "the poll waits for the operator's OK";
    settle();
    ASSERT_TRUE(page.polling());
    // One 300 ms beat of the fixture's clock is one poll: the battery estimate here reads as 90
    // minutes on battery.
    clock.advance(300);
    EXPECT_EQ(page.ChargePortStatusLabel()->text(),
              Localized::text("on_battery_time_remaining") + " 90 " + Localized::text("Minute"));
    // The adapter arrives 2 profile seconds later; the next poll sees only the recently-unplugged
    // estimate, which is not a pass, so the row stays -1.
    SimClock::advance(2);   // the operator plugs the adapter in, counted from the answered sheet
    clock.advance(300);
    EXPECT_EQ(page.ChargePortStatusLabel()->text(), Localized::text("time_remaining_unknown_recently_unplugged"));
    EXPECT_EQ(row("ChargePort"), -1);
    // One more second brings external power: the poll passes and polling stops with the verdict.
    SimClock::advance(1);
    clock.advance(300);
    EXPECT_EQ(row("ChargePort"), 1);
    EXPECT_FALSE(page.polling());
    clock.advance(300);
    ASSERT_TRUE(s_standIn->waitForRequests(QStringLiteral("/api/app/exam/log/upload"), 1));
    const QJsonArray logs = s_standIn->requests(QStringLiteral("/api/app/exam/log/upload"));
    ASSERT_EQ(logs.size(), 1) << "one exam log per passing test";
    // The uploaded form names the exam "Charge Port" with result "1" and carries a JSON array with
    // one Charge_Status record, empty reason, reporting 96 watts.
    const QJsonObject form = logs[0].toObject().value("form").toObject();
    EXPECT_EQ(form.value("EXAM").toString(), "Charge Port");
    EXPECT_EQ(form.value("RESULT").toString(), "1");
    const QJsonArray records = QJsonDocument::fromJson(form.value("EXAM_LOG_JSON").toString().toUtf8()).array();
    ASSERT_EQ(records.size(), 1);
    const QJsonObject record = records[0].toObject();
    EXPECT_EQ(record.value("EXAM").toString(), "Charge_Status");
    EXPECT_EQ(record.value("REASON").toString(), "");
    EXPECT_EQ(record.value("DATA").toArray()[0].toObject().value("Charge_Status").toObject().value("Watts").toInt(),
              96);
}

TEST_F(PortPages, ChargePortLeftWithItsSheetOpenStartsNoPoll)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1028}, {});
    SimClock::advance(40);   // long after the launch
    Alerts::setResponder([](const AlertSpec &) { return std::nullopt; });   // the operator does not answer
    auto &page = *make<ChargePortViewController>();
    page.StartButtonPressed();
    settle();
    // The unanswered sheet stays open while the page is shown.
    EXPECT_EQ(Alerts::openSheetCount(), 1);
    // Hiding the page closes its open sheet; with no answer no poll ever starts, so a later beat
    // leaves the row at -1.
    page.hide();
    settle();
    EXPECT_EQ(Alerts::openSheetCount(), 0);
    EXPECT_FALSE(page.polling());
    clock.advance(300);
    EXPECT_EQ(row("ChargePort"), -1);
}

TEST_F(PortPages, ChargePortTwoAnsweredSheetsRunOnePoll)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1028}, {});
    Alerts::setResponder([](const AlertSpec &) { return std::nullopt; });
    auto &page = *make<ChargePortViewController>();
    page.StartButtonPressed();
    page.StartButtonPressed();   // stopped with the sheet still open
    page.StartButtonPressed();   // and started again: two sheets
    settle();
    // Each start while the previous sheet is still open adds another sheet, so two are open at
    // once.
    ASSERT_EQ(Alerts::openSheetCount(), 2);
    // Both sheets are answered, yet the item must run a single poll: one beat passes it and
    // polling stops.
    Alerts::answerOpenSheet(Alerts::FirstButton);
    Alerts::answerOpenSheet(Alerts::FirstButton);
    settle();
    EXPECT_TRUE(page.polling());
    SimClock::advance(3);
    clock.advance(300);   // one beat is one poll: the page's only timer passes the item once
    EXPECT_EQ(row("ChargePort"), 1);
    EXPECT_FALSE(page.polling());
}

TEST_F(PortPages, HdmiPassesOnceOnTheMacMinisDisplayAndIsNotAvailableWithoutAPort)
{
    // The Mac mini's description gives one HDMI port.
    machine(QStringLiteral("macmini-intel"), {1010}, {{"HDMI", 1}});
    auto &page = *make<HdmiViewController>();
    page.StartButtonPressed();
    settle();
    // The HDMI sheet offers OK and then Skip, in that order.
    EXPECT_EQ(Alerts::history().last().buttons, (QStringList{Localized::text("OK"), Localized::text("Skip")}));
    // The row passes as soon as settle has run, with a single display row whose HDMI column, index
    // 2, reads YES.
    EXPECT_EQ(row("HDMI"), 1);
    ASSERT_EQ(page.DisplayTableView()->rowCount(), 1);
    EXPECT_EQ(page.DisplayTableView()->item(0, 2)->text(), "YES");
    EXPECT_TRUE(waitForResult(1010, 1));
    // Two redraws, then 300 ms for anything they send; the results must hold exactly one (1010, 1)
    // pair.
    page.detectDisplayBtnPressed();   // the table drawn again
    page.detectDisplayBtnPressed();
    QTest::qWait(300);
    int passes = 0;
    for (const auto &r : results()) passes += r == qMakePair(1010, 1);
    EXPECT_EQ(passes, 1) << "the pass is sent once";
    page.hide();

    s_standIn->reset();
    // On a description with no HDMI port the start gives -2 at once, and the page's status reads
    // NotAvailable.
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1010}, {{"HDMI", 0}});
    auto &other = *make<HdmiViewController>();
    other.StartButtonPressed();
    settle();
    EXPECT_EQ(row("HDMI"), -2);
    EXPECT_EQ(other.status(), "NotAvailable");
    EXPECT_TRUE(waitForResult(1010, -2));
}

TEST_F(PortPages, SdCardPassesWhenTheCardIsInsertedAndAMissingSlotIsNotAvailable)
{
    // The iMac's description gives an SD slot.
    machine(QStringLiteral("imac-intel"), {1011}, {{"SD_CARD", 1}});
    auto &page = *make<SdCardViewController>();
    page.StartButtonPressed();
    settle();
    ASSERT_TRUE(page.detecting()) << "both instruction sheets answered";
    // The card arrives at profile second 60: at 59 a 1000 ms beat still leaves -1, and one more
    // second with the next beat passes and stops detection.
    SimClock::advance(59);
    clock.advance(1000);
    EXPECT_EQ(row("SDcard"), -1);
    SimClock::advance(1);
    clock.advance(1000);
    EXPECT_EQ(row("SDcard"), 1);
    EXPECT_EQ(page.SdCardInfoLabel()->text(), Localized::text("SD_Card_Present"));
    EXPECT_FALSE(page.detecting());
    EXPECT_TRUE(waitForResult(1011, 1));
    page.hide();

    // A description with no SD slot ends in -2 and the not-supported alert.
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1011}, {{"SD_CARD", 0}});
    auto &none = *make<SdCardViewController>();
    none.StartButtonPressed();
    settle();
    EXPECT_EQ(row("SDcard"), -2);
    EXPECT_EQ(Alerts::history().last().message, Localized::text("ALERT_SD_Card_Not_Supported"));
}

// The operator's not-available button: the row, and the next item at once in a run only.
TEST_F(PortPages, SdCardNotAvailableButtonHandsOverInARunOnly)
{
    // The same steps run outside an automatic run and inside one.
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running);
        machine(QStringLiteral("imac-intel"), {1011}, {{"SD_CARD", 1}});
        auto &page = *make<SdCardViewController>();
        // Only the run flag is set; no run is started.
        AutoRunControl::AutoRun().setRunning(running);
        settle();
        // SelectedRow is set to 50, so an unmoved selection still reads 50 afterwards.
        AppDelegate::shared().SelectedRow = 50;
        page.NotAvailableButtonPressed();
        settle();
        EXPECT_EQ(row("SDcard"), -2);
        EXPECT_FALSE(page.detecting());
        // In a run the selection moves to two rows past the SD card's row; outside a run it stays
        // at 50, while the row reads -2 either way.
        EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1),
                  running ? AppDelegate::shared().rowOfKey("SDcard") + 2 : 50);
        // The flag is cleared so the next pass of the loop, and later tests, start idle.
        AutoRunControl::AutoRun().setRunning(false);
    }
}

TEST_F(PortPages, SdCardRegistryFailureIsLoggedAndNotAvailableNeverAnExit)
{
    // The USB 3 card reader's query fails; a card sits in the SDXC slot.
    const QJsonObject sdxc{{"class", "AppleSDXC"},
                           {"children", QJsonArray{QJsonObject{{"class", "AppleSDXCSlot"},
                                                               {"properties", QJsonObject{{"Card Present", 1}}}}}}};
    // Each case lists the registry matches made to fail and the SD row expected.
    const struct {
        QJsonArray failing;
        int row;
    } cases[] = {
        {{"AppleUSB30XHCICardReaderPort"}, 1},   // the other probe finds the card
        {{"AppleUSB30XHCICardReaderPort", "AppleSDXC"}, -2},   // nothing can be examined
    };
    for (const auto &c : cases) {
        // The variant takes the imac-intel profile's registry section, sets the failing matches
        // and appends the SDXC entry holding a card.
        ProfileVariant broken(QStringLiteral("imac-intel"), QStringLiteral("registry"), [&](QJsonObject &r) {
            r.insert("failingMatches", c.failing);
            QJsonArray entries = r.value("entries").toArray();
            entries.append(sdxc);
            r.insert("entries", entries);
        });
        ASSERT_TRUE(broken.ok());
        // The variant's path is given where the other tests give a profile name.
        machine(broken.path(), {1011}, {{"SD_CARD", 1}});
        // Quit requests are cleared first, so any exit this case asks for is seen below.
        Sim::desktop().quitRequests.clear();
        auto &page = *make<SdCardViewController>();
        page.StartButtonPressed();
        settle();
        clock.advance(1000);
        // With only the card reader port failing, the SDXC probe still finds the card and the row
        // is 1; with both failing it is -2.
        EXPECT_EQ(row("SDcard"), c.row) << c.failing.size();
        EXPECT_TRUE(Sim::desktop().quitRequests.isEmpty());
        EXPECT_FALSE(page.detecting());
        page.hide();
    }
}

TEST_F(PortPages, ThunderboltPassesWhenEveryPortHasLinkedAndARestartStartsAgain)
{
    // Item 1009 has a row only because the fixture's machineLoaded adds the Thunderbolt row.
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1009}, {});
    auto &page = *make<ThunderboltViewController>();
    page.StartButtonPressed();
    settle();
    // Start begins re-probing and draws one table row per port, four here.
    ASSERT_TRUE(page.reprobing());
    EXPECT_EQ(page.ThunderboltDeviceTableView()->rowCount(), 4);
    SimClock::advance(52);   // ports 1 and 2 have their link
    clock.advance(1000);
    // Two linked locations are recorded, fewer than the ports needed, so the row stays -1.
    EXPECT_EQ(page.check().locations().size(), 2);
    EXPECT_EQ(row("Thunderbolt"), -1);
    // Stopped and started again: the earlier ports are not counted for the new test.
    page.StartButtonPressed();
    // The first press stops the test and ends the re-probe.
    EXPECT_FALSE(page.reprobing());
    // The simulated clock is reset, so the profile's timeline starts over for the new start.
    SimClock::reset();
    page.StartButtonPressed();
    EXPECT_TRUE(page.check().locations().isEmpty());
    // From the restart the ports are not all linked by second 54; by 56 they are and the row
    // passes.
    SimClock::advance(54);
    clock.advance(1000);
    EXPECT_EQ(row("Thunderbolt"), -1);
    SimClock::advance(2);
    clock.advance(1000);
    EXPECT_EQ(row("Thunderbolt"), 1);
}

TEST_F(PortPages, ThunderboltEndsWithThePageAndARegistryFailureIsNotAvailable)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"), {1009}, {});
    {
        auto &page = *make<ThunderboltViewController>();
        page.StartButtonPressed();
        // Hiding the page stops its re-probe, so even a full profile minute leaves the row at -1.
        ASSERT_TRUE(page.reprobing());
        page.hide();
        EXPECT_FALSE(page.reprobing()) << "no re-probe while another page is shown";
        SimClock::advance(60);
        clock.advance(1000);
        EXPECT_EQ(row("Thunderbolt"), -1);
    }
    page.reset();   // the page goes
    SimClock::reset();
    // With the Thunderbolt port match failing, the start gives -2 at once, starts no re-probe and
    // requests no quit.
    Sim::registry().setFailingMatchesForTesting({"AppleThunderboltIPPort"});
    Sim::desktop().quitRequests.clear();
    auto &failing = *make<ThunderboltViewController>();
    failing.StartButtonPressed();
    EXPECT_EQ(row("Thunderbolt"), -2);
    EXPECT_FALSE(failing.reprobing());
    EXPECT_TRUE(Sim::desktop().quitRequests.isEmpty());

    // On a profile with no Thunderbolt the start ends in the not-supported alert.
    MachineProfile::load(QStringLiteral("not-a-mac"));
    auto &none = *make<ThunderboltViewController>();
    none.StartButtonPressed();
    settle();
    EXPECT_EQ(Alerts::history().last().message, Localized::text("ALERT_Thunderbolt_Not_Supported"));
}
