// The display, light-sensor, S.M.A.R.T. and system-information pages on the
// simulated Mac's profiles, with their results recorded by the stand-in.
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/DisplayFixture.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "hardware/getDiskInfo.h"
#include "platform/sim/SimAmbientLight.h"
#include "platform/sim/SimDisplayBrightness.h"
#include "platform/sim/SimPlatform.h"
#include "tests/power_display/DiskSmartViewController.h"
#include "tests/power_display/DisplayViewController.h"
#include "tests/power_display/LightSensorViewController.h"
#include "tests/power_display/ScreenTestWindowController.h"
#include "tests/power_display/SystemInfoViewController.h"
#include "platform/InputEvents.h"
#include "platform/Sysctl.h"
#include "platform/UserDefaults.h"
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// qFatal aborts the whole run if the installed backend's ambient-light controller is not the
// simulated one.
SimAmbientLight &lightController()
{
    auto *sim = dynamic_cast<SimAmbientLight *>(Platform::find<AmbientLightController>());
    if (!sim) qFatal("the simulated Mac has no ambient-light controller");
    return *sim;
}

// Sheets wait for the operator; a modal alert (a service error of an earlier
// report, say) is answered at once.
std::optional<int> sheetsWait(const AlertSpec &s)
{
    // Returning nullopt leaves a sheet open until the test answers it with
    // Alerts::answerOpenSheet.
    return s.sheet ? std::nullopt : std::optional<int>(Alerts::FirstButton);
}

// The sheets from the alert history, in the order they were shown. Modal alerts are left out.
QList<AlertSpec> sheets()
{
    QList<AlertSpec> out;
    for (const AlertSpec &a : Alerts::history())
        if (a.sheet) out << a;
    return out;
}

class DisplayPageTest : public DisplayFixture {
protected:
    // Every machine with its disk and S.M.A.R.T. facts as the launch reads them.
    void machineLoaded() override
    {
        AppDelegate &d = AppDelegate::shared();
        d.DiskSMART.clear();
        GetSMART smart;
        smart.GetSMARTstatus();
        smart.GetNVMESMARTstatus();
        d.diskInfo = std::make_shared<getDiskInfo>();
    }
};

// ---------------------------------------------------------------- display

// A click of the operator on the dead-pixel window's content.
void click(ScreenTestWindowController *w, Qt::MouseButton button, QPoint at = {200, 150})
{
    // The click goes to the window's content view, at {200, 150} unless another point is given.
    QTest::mouseClick(w->contentViewController(), button, {}, at);
}

TEST_F(DisplayPageTest, DisplayPassesWithNoMarkAndFailsWithOneLeftOnBlackOnEveryMacProfile)
{
    // In the row checks below, -1 means no result yet, 0 means failed, 1 means passed, and -2
    // means not available. The updates count is handed to every verdict check across all profiles
    // and both runs.
    int updates = 0;
    for (const char *profile : {"macbookpro-intel-touchbar", "macbookair-m1", "imac-intel"}) {
        machine(QLatin1String(profile));
        // The brightness before the test must be readable. The verdict check compares against it
        // to see that it is restored.
        const std::optional<float> before = brightnessNow();
        ASSERT_TRUE(before) << profile;
        for (bool markLeft : {false, true}) {
            auto *p = make<DisplayViewController>();
            p->StartButtonPressed();
            ScreenTestWindowController *w = p->screenTestWindow();
            ASSERT_TRUE(w) << "one screen attached: the window opens at once";
            EXPECT_TRUE(w->isFullScreen());
            EXPECT_FALSE(p->timerActive()) << "nothing times out while the window is open";
            // While the window is open, the brightness is set to full.
            EXPECT_EQ(brightnessNow(), 1.0f) << profile;
            QPointer<ScreenTestWindowController> guard(w);
            click(w, Qt::RightButton);   // the white screen ends, no verdict yet
            EXPECT_EQ(row("Display"), -1);
            // The first right click moves the window from the white screen to the black one.
            EXPECT_EQ(w->contentViewController()->screens().process(), DeadPixelScreens::Black);
            // A left click on the black screen leaves a mark, which should make the display fail.
            if (markLeft) click(w, Qt::LeftButton, {320, 240});
            click(w, Qt::RightButton);
            // Processing events lets the deferred deletion happen, so guard becomes null.
            QTest::qWait(0);
            EXPECT_TRUE(guard.isNull()) << "the window closes after the black screen";
            expectVerdictReported(p, markLeft, before, updates, profile);
            // A fatal failure inside the helper does not leave this test, so the loop is stopped
            // here.
            if (HasFatalFailure()) return;
            // The page is destroyed before the next run so only one exists at a time.
            page.reset();
        }
    }
}

// The dead-pixel window is readied (hidden) with the page and is the one the
// test shows; a page that goes before showing it takes it along while its
// buffer may still be being mapped in, and a second opening gets a new one.
TEST_F(DisplayPageTest, TheWindowReadiedWithThePageIsTheOneShown)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    for (int i = 0; i < 3; ++i) {
        // Each page readies exactly one hidden window as its child. screenTestWindow stays null
        // until the window is shown, and the window goes with the page.
        auto *gone = make<DisplayViewController>();
        EXPECT_EQ(gone->findChildren<ScreenTestWindowController *>().size(), 1);
        EXPECT_FALSE(gone->screenTestWindow());
        page.reset();
    }
    auto *p = make<DisplayViewController>();
    const QList<ScreenTestWindowController *> readied = p->findChildren<ScreenTestWindowController *>();
    ASSERT_EQ(readied.size(), 1);
    EXPECT_FALSE(readied.first()->isVisible());
    p->ScreenTestButtonPressed();
    ASSERT_EQ(p->screenTestWindow(), readied.first());
    EXPECT_TRUE(readied.first()->isVisible());
    EXPECT_TRUE(readied.first()->isFullScreen());

    QPointer<ScreenTestWindowController> first(readied.first());
    first->close();   // no verdict
    QTest::qWait(0);
    // Closing without a verdict destroys the window. The next press below then gets a new one.
    EXPECT_TRUE(first.isNull());
    p->ScreenTestButtonPressed();
    ASSERT_TRUE(p->screenTestWindow());
    EXPECT_TRUE(p->screenTestWindow()->isVisible());
}

TEST_F(DisplayPageTest, TheWindowOutsideFullScreenAndClosedWithoutVerdict)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    const std::optional<float> before = brightnessNow();
    auto *p = make<DisplayViewController>();
    p->StartButtonPressed();
    ScreenTestWindowController *w = p->screenTestWindow();
    ASSERT_TRUE(w);
    // A secondary click outside full screen only brings this window back to full screen.
    w->showNormal();
    ASSERT_FALSE(w->isFullScreen());
    // The first right click outside full screen only restores full screen. The window stays on the
    // white screen instead of moving on.
    click(w, Qt::RightButton);
    EXPECT_TRUE(w->isFullScreen());
    EXPECT_EQ(w->contentViewController()->screens().process(), DeadPixelScreens::White);
    // Escape leaves without a verdict: nothing reported, the brightness back, the countdown again.
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    QTest::keyClick(w->contentViewController(), Qt::Key_Escape);
    QTest::qWait(0);
    EXPECT_TRUE(p->screenTestWindow() == nullptr);
    EXPECT_EQ(row("Display"), -1);
    // No notification whose name starts with "ScreenTest" is posted.
    for (const auto &args : posted) EXPECT_FALSE(args.at(0).toString().startsWith("ScreenTest"));
    EXPECT_EQ(brightnessNow(), before);
    EXPECT_TRUE(p->testing());
    EXPECT_TRUE(p->timerActive()) << "a run is not held up by a window closed without verdict";
    // Sixteen timer ticks run the countdown out, so the item times out as failed (0).
    for (int i = 0; i < 16; ++i) p->timerFired();
    EXPECT_EQ(row("Display"), 0);
}

TEST_F(DisplayPageTest, ABrightnessThatCannotBeReadIsLeftAsItWas)
{
    ProfileVariant unreadable("macbookpro-intel-touchbar", "brightness",
                              [](QJsonObject &o) { o.insert("readFails", true); });
    ASSERT_TRUE(unreadable.ok());
    machine(QString());
    auto *sim = dynamic_cast<SimDisplayBrightness *>(Platform::find<DisplayBrightness>());
    ASSERT_TRUE(sim);
    // The count of brightness settings before the start. An unreadable brightness must never be
    // changed.
    const qsizetype setsBefore = sim->setValues().size();
    auto *p = make<DisplayViewController>();
    p->StartButtonPressed();
    ScreenTestWindowController *w = p->screenTestWindow();
    ASSERT_TRUE(w);
    click(w, Qt::RightButton);
    click(w, Qt::RightButton);
    QTest::qWait(0);
    // The test still passes without a brightness to restore.
    EXPECT_EQ(row("Display"), 1);
    EXPECT_EQ(sim->setValues().size(), setsBefore) << "never set to full, never set to 0.5";
}

TEST_F(DisplayPageTest, AutoRunWaitsForTheHintAndAPassIsNotSentTwice)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    // With the trackpad's secondary click set to its corner value, the hint shown is the
    // left-corner text.
    Platform::userDefaults().setPersistentDomain("com.apple.AppleMultitouchTrackpad",
                                                 {{"TrackpadCornerSecondaryClick", 1}});
    Alerts::setResponder(sheetsWait);   // the operator reads first
    auto *p = make<DisplayViewController>();
    EXPECT_EQ(p->HintLabel()->text(), Localized::text("ALERT_Display_Test_Left_Corner"));
    // Auto-run starts the item, but the run waits until the hint sheet is answered.
    AutoRunControl::AutoRun().setRunning(true);
    QTest::qWait(0);
    EXPECT_FALSE(p->testing()) << "not before the hint is closed";
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_EQ(sheets().last().informativeText, Localized::text("ALERT_Display_Test_Left_Corner"));
    ASSERT_TRUE(Alerts::answerOpenSheet(Alerts::FirstButton));
    EXPECT_TRUE(p->testing());
    ScreenTestWindowController *w = p->screenTestWindow();
    ASSERT_TRUE(w);
    click(w, Qt::RightButton);
    click(w, Qt::RightButton);
    QTest::qWait(0);
    EXPECT_EQ(row("Display"), 1);
    // Exactly one exam update is waited for. After the pass, auto-run selects the row two past
    // Display.
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 1));
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("Display") + 2);
    // The screen test again, without Start: the pass already sent is not sent again.
    AutoRunControl::AutoRun().setRunning(false);
    p->ScreenTestButton()->click();
    // The 200 ms wait leaves time for any second update to arrive before they are counted.
    QTest::qWait(200);
    EXPECT_EQ(s_standIn->requests("/api/app/exam/update").size(), 1);
    ASSERT_TRUE(p->screenTestWindow());
    p->screenTestWindow()->close();
}

// The MacBook Pro with its screen list changed, loaded from a copy (screens.json is a list).
bool loadWithScreens(const QTemporaryDir &dir, const std::function<void(QJsonArray &)> &change)
{
    // The default profile is copied into dir, its screens.json array is edited, and the copy is
    // loaded. The result is false if screens.json cannot be opened. dir must outlive the load,
    // since the copy is removed with it.
    const QString from = MachineProfile::resolve("macbookpro-intel-touchbar");
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, dir.path() + "/" + name);
    QFile screens(dir.path() + "/screens.json");
    if (!screens.open(QIODevice::ReadOnly)) return false;
    QJsonArray list = QJsonDocument::fromJson(screens.readAll()).array();
    screens.close();
    change(list);
    QFile::remove(screens.fileName());
    if (!screens.open(QIODevice::WriteOnly)) return false;
    screens.write(QJsonDocument(list).toJson());
    screens.close();
    return MachineProfile::load(dir.path());
}

TEST_F(DisplayPageTest, ASecondScreenIsToBeRemovedOrSkipped)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    QTemporaryDir dir;
    ASSERT_TRUE(loadWithScreens(dir, [](QJsonArray &list) {
        // A second, non-built-in 1920×1080 screen.
        list.append(QJsonObject{{"number", 2}, {"width", 1920}, {"height", 1080}, {"builtIn", false}});
    }));
    // The first sheet is answered OK and the second Skip. takeFirst on an empty list means a third
    // sheet would break the test.
    QList<int> answers{Alerts::FirstButton, Alerts::SecondButton};
    Alerts::setResponder([&answers](const AlertSpec &s) {
        return s.sheet ? std::optional<int>(answers.takeFirst()) : std::optional<int>(Alerts::FirstButton);
    });
    QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    auto *p = make<DisplayViewController>();
    p->StartButtonPressed();
    QTest::qWait(0);   // OK: asked again
    QTest::qWait(0);   // Skip
    EXPECT_EQ(sheets().size(), 2);
    EXPECT_EQ(sheets().first().message, Localized::text("ALERT_Remove_HDMI_Monitor"));
    EXPECT_FALSE(p->screenTestWindow());
    EXPECT_EQ(row("Display"), -1) << "Skip reports nothing";
    bool tab = false;
    // Skipping posts tabUpdated.
    for (const auto &args : posted) tab = tab || args.at(0).toString() == "tabUpdated";
    EXPECT_TRUE(tab);
}

// The operator keeps answering the remove-monitor sheet with OK (Return on
// its button) while the second screen stays: the countdown runs on under the
// sheet and the item still times out.
TEST_F(DisplayPageTest, OkOnTheMonitorSheetLeavesTheCountdownRunning)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    QTemporaryDir dir;
    ASSERT_TRUE(loadWithScreens(dir, [](QJsonArray &list) {
        list.append(QJsonObject{{"number", 2}, {"width", 1920}, {"height", 1080}, {"builtIn", false}});
    }));
    Alerts::setResponder(nullptr);   // real sheets, as the operator sees them
    auto *p = make<DisplayViewController>();
    // Finds OK, by its localized text, on whichever message box of the page is visible.
    const auto okOfOpenSheet = [p]() -> QAbstractButton * {
        for (QMessageBox *box : p->findChildren<QMessageBox *>())
            if (box->isVisible())
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == Localized::text("OK")) return b;
        return nullptr;
    };
    p->StartButtonPressed();
    // currSecond is where the countdown starts. It must be above 5 so the fake clock can be moved
    // to 5 seconds left.
    const int start = p->currSecond();
    ASSERT_GT(start, 5);
    clock.advance((start - 5) * 1000);
    ASSERT_EQ(p->CountDownLabel()->text(), "5");
    for (int shown = 5; shown > 0; --shown) {
        QAbstractButton *ok = okOfOpenSheet();
        ASSERT_TRUE(ok) << "the sheet is up at " << shown;
        // Return on OK dismisses the sheet, but it comes back while the second screen stays, and
        // the countdown keeps going underneath.
        QTest::keyClick(ok, Qt::Key_Return);
        clock.advance(1000);
        EXPECT_EQ(p->CountDownLabel()->text(), QString::number(shown - 1));
        EXPECT_EQ(Alerts::openSheetCount(), 1) << "asked again while the second screen is attached";
    }
    clock.advance(1000);   // the tick after zero
    EXPECT_EQ(row("Display"), 0) << "the item times out and fails";
    EXPECT_FALSE(p->screenTestWindow());
}

// A machine without a screen (none listed, or no screen service at all) has
// nothing to show the dead-pixel screens on: the item is not available at once
// and a run goes on without waiting for the hint.
TEST_F(DisplayPageTest, WithoutAScreenTheItemIsNotAvailableAndARunGoesOn)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    QTemporaryDir dir;
    // The screen list is emptied.
    ASSERT_TRUE(loadWithScreens(dir, [](QJsonArray &list) { list = {}; }));
    Alerts::setResponder(sheetsWait);   // no operator
    auto *p = make<DisplayViewController>();
    EXPECT_EQ(p->HintLabel()->text(), Localized::text("Display_No_Screen"));
    EXPECT_FALSE(p->ScreenTestButton()->isEnabled());
    p->StartButtonPressed();
    // With no screen, the item is marked not available at once, without opening a window.
    EXPECT_EQ(row("Display"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_FALSE(p->screenTestWindow());
    EXPECT_FALSE(p->testing());
    page.reset();

    // No screen service: the same, and under auto-run the next item follows with no sheet shown.
    std::unique_ptr<Backend> sim = Platform::install(nullptr);
    // A backend offering only the real Sysctl, so there is no screen service at all.
    struct NoScreens : Backend {
        explicit NoScreens(Backend &real) { provide<Sysctl>(*real.find<Sysctl>()); }
    };
    Platform::install(std::make_unique<NoScreens>(*sim));
    // The exam is set up again because the backend has just been swapped.
    UiExam::setUpExam(UiExam::macBookProItems());
    p = make<DisplayViewController>();
    // Row 50 is a starting point from which the auto-run's move to the next item can be seen.
    AppDelegate::shared().SelectedRow = 50;
    AutoRunControl::AutoRun().setRunning(true);
    QTest::qWait(0);
    EXPECT_TRUE(sheets().isEmpty()) << "no hint to read when there is nothing to test";
    EXPECT_EQ(row("Display"), -2);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("Display") + 2);
    page.reset();
    Platform::install(std::move(sim));
}

// ---------------------------------------------------------------- light sensor

TEST_F(DisplayPageTest, LightSensorPassesOnFiveChangesOfTheReading)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    auto *p = make<LightSensorViewController>();
    p->StartButtonPressed();
    EXPECT_TRUE(p->picturesShown());
    QTest::qWait(0);   // the operator closes the instruction sheet
    EXPECT_FALSE(p->picturesShown());
    EXPECT_TRUE(p->reader().polling());
    // At most 20 steps of 0.1 simulated seconds, stopping as soon as the page stops testing.
    for (int i = 0; i < 20 && p->testing(); ++i) { run(0.1); }
    EXPECT_EQ(row("LightSensor"), 1);
    EXPECT_EQ(p->status(), "Passed");
    // Readings 14, 36, 70, 132, 28: the fifth change passed.
    EXPECT_EQ(p->AmbientBrightnessLabel()->text(), QString::number(LightSensorRules::luxFromRaw(400000)));
    EXPECT_FALSE(p->reader().polling());
    // The controller connection is closed once the item has passed.
    EXPECT_EQ(lightController().openConnections(), 0);
}

TEST_F(DisplayPageTest, LightSensorFallsBackToTheBrightnessWithoutAController)
{
    machine(QStringLiteral("imac-intel"));
    auto *p = make<LightSensorViewController>();
    p->StartButtonPressed();
    QTest::qWait(0);
    // Without a light controller, the reader reports NoSensor and the changing display brightness
    // is used instead.
    EXPECT_EQ(p->reader().ambientBrightness(), LightSensorRules::NoSensor);
    int ticks = 0;
    for (; ticks < 200 && p->testing(); ++ticks) {
        run(0.1);
        // Forty changes are not enough to pass on this path. The loop runs until the item does
        // pass.
        if (p->rules().changes() == 40) { EXPECT_EQ(row("LightSensor"), -1) << "40 changes do not pass"; }
    }
    EXPECT_EQ(row("LightSensor"), 1);
}

TEST_F(DisplayPageTest, ASteadyReadingFailsAndAReadErrorIsNotAvailable)
{
    {
        ProfileVariant steady("macbookpro-intel-touchbar", "light", [](QJsonObject &o) {
            // A single initial reading that never changes.
            o.insert("sensor", QJsonObject{{"initial", 1000000}});
        });
        ASSERT_TRUE(steady.ok());
        machine(QString());
        auto *p = make<LightSensorViewController>();
        p->StartButtonPressed();
        QTest::qWait(0);
        // Five simulated seconds bring just one change, so the item has not passed. Only the
        // timeout then fails it.
        run(5.0);
        EXPECT_EQ(p->rules().changes(), 1);
        EXPECT_EQ(row("LightSensor"), -1);
        for (int i = 0; i < 16; ++i) p->timerFired();
        EXPECT_EQ(row("LightSensor"), 0);
        page.reset();
    }
    ProfileVariant broken("macbookpro-intel-touchbar", "light", [](QJsonObject &o) {
        // A reading at 0.1 s, an error code at 0.2 s, and a failed read at 0.3 s.
        o.insert("sensor", QJsonObject{{"values", QJsonArray{QJsonObject{{"at", 0.1}, {"value", 200000}},
                                                             QJsonObject{{"at", 0.2}, {"error", 3758097109.0}},
                                                             QJsonObject{{"at", 0.3}, {"fail", true}}}}});
    });
    ASSERT_TRUE(broken.ok());
    machine(QString());
    // A no-op quit handler, so any quit request is only recorded in quitRequests, which is checked
    // at the end.
    Sim::desktop().quitHandler = [](int) {};
    auto *p = make<LightSensorViewController>();
    AppDelegate::shared().SelectedRow = 50;
    p->StartButtonPressed();
    p->StartButtonPressed();   // a stop and a new start: one connection, one poll
    p->StartButtonPressed();
    QTest::qWait(0);
    EXPECT_EQ(lightController().openConnections(), 1);
    run(0.2);   // a reading, then busy: skipped
    EXPECT_TRUE(p->testing());
    run(0.1);   // an I/O error
    EXPECT_EQ(row("LightSensor"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_EQ(lightController().openConnections(), 0);
    EXPECT_TRUE(Sim::desktop().quitRequests.isEmpty()) << "the application goes on";
    Sim::desktop().quitHandler = nullptr;
}

// ---------------------------------------------------------------- S.M.A.R.T.

TEST_F(DisplayPageTest, SmartFailsOnAFailingSecondDiskAndOnTheCriticalWarning)
{
    // The iMac with a second internal disk whose read test failed.
    ProfileVariant fusion("imac-intel", "registry", [](QJsonObject &o) {
        // The AHCI controller entry is duplicated through its JSON text, with a new model, serial
        // and BSD name. The copy is inserted right after the original, so disk1 is listed after
        // disk0.
        QJsonArray entries = o.value("entries").toArray();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].toObject().value("class").toString() != "AppleAHCIDiskDriver") continue;
            QString text = QString::fromUtf8(QJsonDocument(entries[i].toObject()).toJson());
            text.replace("ST1000DM003", "SSD SM0128G")
                .replace("W1D3ABCD", "S1D3EFGH")
                .replace("\"disk0\"", "\"disk1\"");
            QJsonObject controller = QJsonDocument::fromJson(text.toUtf8()).object();
            QJsonArray children = controller.value("children").toArray();
            QJsonObject device = children[0].toObject();
            // The second disk's self-test status.
            device.insert("smart", QJsonObject{{"selfTestStatus", 0x70}});   // read test failed
            children[0] = device;
            controller.insert("children", children);
            entries.insert(i + 1, controller);
            break;
        }
        o.insert("entries", entries);
    });
    ASSERT_TRUE(fusion.ok());
    machine(QString());
    ASSERT_EQ(AppDelegate::shared().diskInfo->hardDriveBsdName, (QStringList{"disk0", "disk1"}));
    auto *p = make<DiskSmartViewController>();
    p->StartButtonPressed();
    // One line per disk in BSD-name order, "<name> S.M.A.R.T.:  <status>", with two spaces after
    // the colon.
    EXPECT_EQ(p->SmartStatusLabel()->text(), "disk0 S.M.A.R.T.:  No Error\ndisk1 S.M.A.R.T.:  Read test failed");
    // One failing disk among several fails the whole item.
    EXPECT_EQ(row("DiskSMART"), 0);
    page.reset();

    machine(QStringLiteral("macmini-intel"));
    p = make<DiskSmartViewController>();
    p->StartButtonPressed();
    EXPECT_EQ(p->SmartStatusLabel()->text(), "disk0 S.M.A.R.T.:  Error 0x04");
    EXPECT_EQ(row("DiskSMART"), 0);
    EXPECT_EQ(p->status(), "Failed");
    page.reset();

    machine(QStringLiteral("macbookair-m1"));
    p = make<DiskSmartViewController>();
    p->StartButtonPressed();
    EXPECT_EQ(row("DiskSMART"), 1);
}

TEST_F(DisplayPageTest, SmartWithoutDataIsNotAvailableAndHandsOverAfterItsSheet)
{
    machine(QStringLiteral("macbookair-m1"));
    // Clearing DiskSMART after the load leaves the page with no status to judge.
    AppDelegate::shared().DiskSMART.clear();
    Alerts::setResponder(sheetsWait);
    auto *p = make<DiskSmartViewController>();
    AppDelegate::shared().SelectedRow = 50;
    AutoRunControl::AutoRun().setRunning(true);
    // The start waits a second under auto-run.
    ASSERT_TRUE(QTest::qWaitFor([] { return row("DiskSMART") != -1; }, 60000));
    EXPECT_EQ(row("DiskSMART"), -2);
    EXPECT_EQ(p->SmartStatusLabel()->text(), Localized::text("No_Result"));
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), 50) << "not before the sheet is closed";
    ASSERT_TRUE(Alerts::answerOpenSheet(Alerts::FirstButton));
    QTest::qWait(0);
    // The hand-over to the next item happens only after the sheet is answered.
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("DiskSMART") + 2);
}

// The sheet left open until the countdown ends: no further result, and the
// next item follows whether or not auto-run runs.
TEST_F(DisplayPageTest, SmartSheetLeftOpenHandsOverAtTheTimeOut)
{
    machine(QStringLiteral("macbookair-m1"));
    AppDelegate::shared().DiskSMART.clear();
    Alerts::setResponder(sheetsWait);
    auto *p = make<DiskSmartViewController>();
    p->StartButtonPressed();
    // The result is set once at the start and is not changed by the timeout.
    EXPECT_EQ(row("DiskSMART"), -2);
    AppDelegate::shared().SelectedRow = 50;
    timeOut(p);
    EXPECT_EQ(row("DiskSMART"), -2);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("DiskSMART") + 2);
    EXPECT_EQ(Alerts::openSheetCount(), 1) << "the sheet stays until the page goes";
}

// ---------------------------------------------------------------- system information

TEST_F(DisplayPageTest, SystemInfoAsksForTheProfilesFactsAndOneWrongFails)
{
    struct Case {
        const char *profile, *model, *memory, *disk;
    };
    // Expected answers to the model, production, disk and memory questions. The disk text keeps
    // its trailing space.
    const Case cases[] = {
        {"macbookpro-intel-touchbar", "MacBookPro16,1", "16 GB", "512 GB "},
        {"macbookair-m1", "MacBookAir10,1", "16 GB", "256 GB "},
        {"imac-intel", "iMac19,1", "8 GB", "1000 GB "},
        {"macmini-intel", "Macmini8,1", "8 GB", "128 GB "},
    };
    for (const Case &c : cases) {
        machine(QLatin1String(c.profile));
        const getInfo &info = *AppDelegate::shared().deviceInfo;
        ASSERT_EQ(info.sysModelID(), c.model);
        QList<AlertSpec> asked;
        int n = 0;
        // The first three sheets are answered Correct and the fourth Wrong, so the item fails. The
        // confirmation flags record Correct for question 2 and Wrong for question 3.
        Alerts::setResponder([&](const AlertSpec &s) {
            if (!s.sheet) return std::optional<int>(Alerts::FirstButton);
            asked << s;
            return std::optional<int>(++n < 4 ? Alerts::FirstButton : Alerts::SecondButton);
        });
        auto *p = make<SystemInfoViewController>();
        p->StartButtonPressed();
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        ASSERT_EQ(asked.size(), 4) << c.profile;
        EXPECT_EQ(asked[0].accessoryText, info.ModelNameFromWeb());
        EXPECT_FALSE(asked[0].accessoryText.isEmpty());
        // The production question reads "<year> Week <week>", with -1 standing in for a missing
        // week.
        EXPECT_EQ(asked[1].accessoryText,
                  QStringLiteral("%1 Week %2").arg(info.ProduceYear()).arg(info.ProduceWeek().value_or(-1)));
        EXPECT_GT(info.ProduceYear(), 2000) << c.profile;
        EXPECT_EQ(asked[2].accessoryText, QLatin1String(c.disk)) << c.profile;
        EXPECT_EQ(asked[3].accessoryText, QLatin1String(c.memory)) << c.profile;
        EXPECT_EQ(asked[0].buttons, (QStringList{Localized::text("Correct"), Localized::text("Wrong")}));
        EXPECT_EQ(p->status(), "Failed");
        EXPECT_TRUE(p->confirmation().flag(2));
        EXPECT_FALSE(p->confirmation().flag(3));
        // The volume table shows the profile's own disk.
        EXPECT_EQ(p->diskTable()->item(0, 1)->text(), AppDelegate::shared().diskInfo->hardDriveModel.value(0));
        page.reset();
    }
}

TEST_F(DisplayPageTest, SystemInfoTimeOutClosesTheQuestionAndFailsOnce)
{
    machine(QStringLiteral("macbookpro-intel-touchbar"));
    int n = 0;
    Alerts::setResponder([&n](const AlertSpec &s) {
        if (!s.sheet) return std::optional<int>(Alerts::FirstButton);
        // The first two questions are answered. The third is left open so the timeout has a
        // question to close.
        return ++n < 3 ? std::optional<int>(Alerts::FirstButton) : std::nullopt;   // the third stays open
    });
    auto *p = make<SystemInfoViewController>();
    p->StartButtonPressed();
    for (int i = 0; i < 5; ++i) QTest::qWait(0);
    EXPECT_EQ(Alerts::openSheetCount(), 1);
    const qsizetype before = sheets().size();
    // The countdown runs out: the open question closes, the item fails, and no further question is
    // asked.
    for (int i = 0; i < 16; ++i) p->timerFired();
    EXPECT_EQ(Alerts::openSheetCount(), 0);
    EXPECT_EQ(row("SystemInfo"), 0);
    EXPECT_EQ(sheets().size(), before);
}

}   // namespace
