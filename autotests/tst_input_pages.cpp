// The input item pages on the simulated Mac: each passes, fails and is not
// available, driven by the profile's operator scripts on the manual clocks,
// with their reports and uploads recorded by the stand-in service.
#include "autotests/support/FakeInputDevices.h"
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TableViewController.h"
#include "platform/HidManager.h"
#include "platform/sim/SimAmbientLight.h"
#include "platform/sim/SimPlatform.h"
#include "tests/input/FiveFingerTouchViewController.h"
#include "tests/input/ForceTouchViewController.h"
#include "tests/input/KeyboardLedViewController.h"
#include "tests/input/KeyboardViewController.h"
#include "tests/input/LeftClickViewController.h"
#include "tests/input/RightClickViewController.h"
#include "tests/input/TouchBarViewController.h"
#include "tests/input/TouchIdViewController.h"
#include "platform/InputEvents.h"
#include "platform/KernelKeys.h"
#include "platform/host/EvdevKeys.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

using InputPageTest = ItemPageFixture;

// ---------------------------------------------------------------- keyboard

TEST_F(InputPageTest, KeyboardPassesFromTheScriptAndUploadsTheLayoutLog)
{
    // The product id and keyboard type are set after the page opens; they matter only for the
    // uploaded log, where they appear as data[3] and data[4].
    auto *p = open<KeyboardViewController>();
    AppDelegate::shared().KeyboardProductID = 0x27e;
    AppDelegate::shared().KeyboardType = 40;
    // Touch ID and a Touch Bar: no power key, Escape and F1-F12 start counted.
    EXPECT_FALSE(p->hasPowerButton());
    // 3537 is the ANSI target without a power key, as in the layout table of the next test.
    EXPECT_EQ(p->SumKeycode(), 3537);
    EXPECT_TRUE(p->keyHidden(53));
    EXPECT_TRUE(p->keyHidden(KeyboardSum::PowerKeyCode));
    EXPECT_TRUE(p->F11HelpButton()->isHidden());
    // Start locks the panel (LockPanel 1) until the item ends; after the pass it reads 0 again.
    p->StartButtonPressed();
    EXPECT_EQ(AppDelegate::shared().LockPanel, 1);
    // run advances the fixture's manual clocks. By 1.0 s the script has lit key 50 but the row is
    // still -1 (untested), and by 3.0 s in all the run has passed.
    run(1.0);
    EXPECT_TRUE(p->keyLit(50));
    EXPECT_EQ(row("Keyboard"), -1);
    run(2.0);
    EXPECT_EQ(row("Keyboard"), 1);
    EXPECT_EQ(p->keys().sum(), 3664);
    EXPECT_EQ(p->status(), "Passed");
    EXPECT_EQ(AppDelegate::shared().LockPanel, 0);

    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/log/upload", 1));
    const QJsonObject upload = s_standIn->requests("/api/app/exam/log/upload").first().toObject();
    EXPECT_FALSE(upload.contains("error")) << upload.value("error").toString().toStdString();
    const QJsonObject form = upload.value("form").toObject();
    EXPECT_EQ(form.value("EXAM").toString(), "Keyboard_Layout");
    EXPECT_EQ(form.value("EXAM_TOKEN").toString(), "ui-exam-token");
    // The layout upload carries the token but no RESULT field; the result sits inside the log
    // entry instead.
    EXPECT_FALSE(form.contains("RESULT"));
    // The stand-in records a JSON text field already parsed.
    const QJsonValue logField = form.value("EXAM_LOG_JSON");
    const QJsonArray log =
        logField.isArray() ? logField.toArray() : QJsonDocument::fromJson(logField.toString().toUtf8()).array();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    EXPECT_EQ(entry.value("RESULT").toInt(), 1);
    const QJsonArray data = entry.value("DATA").toArray();
    ASSERT_EQ(data.size(), 5);
    // toInt(-1) makes a missing Keyboard_Layout read -1 and fail rather than pass as 0.
    EXPECT_EQ(data[0].toObject().value("Keyboard_Layout").toInt(-1), 0);
    EXPECT_EQ(data[1].toObject().value("Language_OS").toString(), "en-US");
    EXPECT_EQ(data[2].toObject().value("localeIdentifier").toString(), "en_US");
    EXPECT_EQ(data[3].toObject().value("KeyboardProductID").toInt(), 0x27e);
    EXPECT_EQ(data[4].toObject().value("testDelegate.KeyboardType").toInt(), 40);
}

TEST_F(InputPageTest, KeyboardLayoutsAndThePowerKeyFollowTheMachine)
{
    const struct {
        const char *language;
        bool biometrics;
        int error;
        int layout;
        bool power;
        int sum;
    } cases[] = {
        {"ja-JP", true, 0, KeyboardSum::JIS, false, 3819},
        {"ja", false, -6, KeyboardSum::ANSI, true, 3664},
        {"en-GB", false, -7, KeyboardSum::ANSI, false, 3537},
    };
    for (const auto &c : cases) {
        // Each case layers two profile changes on macbookair-m1, the preferred language and then
        // the biometrics answer, and opens the page while both are in place.
        ProfileVariant languages("macbookair-m1", "defaults",
                                 [&](QJsonObject &o) { o.insert("preferredLanguages", QJsonArray{c.language}); });
        ProfileVariant machine(languages.path(), "auth", [&](QJsonObject &o) {
            o = QJsonObject{{"biometrics", c.biometrics}, {"biometricsError", c.error}};
        });
        ASSERT_TRUE(machine.ok());
        auto *p = open<KeyboardViewController>(QString());
        // ja-JP gives JIS but a bare "ja" gives ANSI, so the layout follows the full tag. The
        // power key follows the biometrics answer: available gives none, error -6 gives one, error
        // -7 none. Traced through the sums, JIS is 3819 and ANSI is 3664 with the power key and
        // 3537 without, so that key adds 127.
        EXPECT_EQ(p->layout(), c.layout) << c.language;
        EXPECT_EQ(p->hasPowerButton(), c.power) << c.language;
        EXPECT_EQ(p->SumKeycode(), c.sum) << c.language;
        EXPECT_EQ(p->keyHidden(KeyboardSum::PowerKeyCode), !c.power);
        EXPECT_EQ(p->FnState(), 1);
        EXPECT_EQ(p->HintLabel()->text(), Localized::text("ALERT_Keyboard"));
    }
}

TEST_F(InputPageTest, KeyboardChangeLayoutStopsTheRunAndCyclesToIso)
{
    auto *p = open<KeyboardViewController>(QStringLiteral("macbookair-m1"));
    p->StartButtonPressed();
    p->keyPressed(0);
    EXPECT_TRUE(p->keyLit(0));
    // Changing the layout stops the run and leaves the row untested; from ANSI the presses cycle
    // JIS, ISO, ANSI.
    p->ChangeLayoutButtonClicked();
    EXPECT_FALSE(p->testing());
    EXPECT_EQ(row("Keyboard"), -1);
    EXPECT_EQ(p->LayoutLabel()->text(), "JIS");
    p->ChangeLayoutButtonClicked();
    EXPECT_EQ(p->LayoutLabel()->text(), "ISO");
    // ISO is ANSI plus key 10: 3537 + 10 = 3547.
    EXPECT_EQ(p->SumKeycode(), 3547);
    // ISO needs its own key (10); every other ANSI key is not enough.
    p->StartButtonPressed();
    for (quint16 c : KeyboardSum::layoutKeyCodes(KeyboardSum::ANSI)) p->keyPressed(c);
    EXPECT_EQ(row("Keyboard"), -1);
    EXPECT_EQ(p->keys().missing(), QList<quint16>{10});
    p->keyPressed(10);
    EXPECT_EQ(row("Keyboard"), 1);
    p->ChangeLayoutButtonClicked();
    EXPECT_EQ(p->LayoutLabel()->text(), "ANSI");
}

TEST_F(InputPageTest, KeyboardCountsKeysAndHidOnceAndFailsAtTheTimeOut)
{
    auto *p = open<KeyboardViewController>(QStringLiteral("macbookair-m1"));
    // Before Start no key is lit or counted.
    p->keyPressed(12);   // before Start: nothing
    EXPECT_FALSE(p->keyLit(12));
    p->StartButtonPressed();
    // Start opens the HID manager; destroying the page closes it again.
    ASSERT_TRUE(Platform::hidManager().isOpen());
    // F11 arrives twice, once as FxxPressed(68) and once as key 103, yet the sum stays 103, so it
    // is counted once. Home (115) never adds to the sum, and FxxPressed(4) leaves one counted key.
    p->FxxPressed(68);
    p->keyPressed(103);   // F11 again, now as a key
    EXPECT_EQ(p->keys().sum(), 103);
    EXPECT_TRUE(p->keyLit(103));
    p->keyPressed(115);   // Home: never counts
    EXPECT_EQ(p->keys().sum(), 103);
    p->FxxPressed(4);
    EXPECT_EQ(p->keys().counted().size(), 1);
    // Every key event sets the countdown back.
    for (int i = 0; i < 5; ++i) p->timerFired();
    Platform::inputEvents().postKey(119, false);
    EXPECT_EQ(p->currSecond(), 15);
    // With auto-run on, SelectedRow is set to 50 so the hand-over can be seen: the time-out writes
    // 0 and moves the selection to the item's row plus 2.
    AutoRunControl::AutoRun().setRunning(true);
    AppDelegate::shared().SelectedRow = 50;
    timeOut(p);
    EXPECT_EQ(row("Keyboard"), 0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("Keyboard") + 2);
    page.reset();
    EXPECT_FALSE(Platform::hidManager().isOpen());
}

// fn read from the kernel's input device passes the keyboard item; a keyboard
// unplugged during the test leaves fn out (its one trace line says why)
// rather than holding the item until its time-out; one plugged in later is
// read while the page is shown; devices refused for permission are named.
TEST_F(InputPageTest, KeyboardFnFromTheKernelAndAKeyboardUnpluggedOrRefused)
{
    // The profile's Keyboard script is removed so only the test presses keys.
    ProfileVariant noScript(QStringLiteral("macbookair-m1"), QStringLiteral("input"),
                            [](QJsonObject &o) { o.remove(QStringLiteral("Keyboard")); });
    ASSERT_TRUE(noScript.ok());
    auto *kernel = dynamic_cast<EvdevKeys *>(Platform::find<KernelKeys>());
    ASSERT_TRUE(kernel) << "the simulated Mac reads fn from this host's kernel";
    FakeInputDevices devices;
    ASSERT_TRUE(devices.dir.isValid());
    // The Restore destructor puts back /dev/input and the system access even when an ASSERT ends
    // the test early, so later tests read the real devices again.
    struct Restore {
        EvdevKeys *k;
        ~Restore()
        {
            k->close();
            k->setDeviceDirectory(QStringLiteral("/dev/input"));
            k->setAccess(EvdevKeys::systemAccess());
        }
    } restore{kernel};
    kernel->setDeviceDirectory(devices.dir.path());
    kernel->setAccess(devices.access);
    ASSERT_TRUE(devices.plug(QStringLiteral("event2")));

    auto *p = open<KeyboardViewController>(noScript.path());
    EXPECT_FALSE(p->keyUnreadable(63));
    // Every key of the layout, plus the power key when there is one, is pressed except fn (63), so
    // the run can end only through fn.
    const auto pressAllButFn = [p] {
        QList<quint16> keys = KeyboardSum::layoutKeyCodes(p->layout());
        if (p->hasPowerButton()) keys << KeyboardSum::PowerKeyCode;
        for (const quint16 k : keys)
            if (k != 63) p->keyPressed(k);
    };
    p->StartButtonPressed();
    pressAllButFn();
    EXPECT_TRUE(p->testing()) << "fn is still to press";
    // KEY_FN is written to the fake device event2, and the run has three seconds to notice it and
    // pass.
    ASSERT_TRUE(devices.key(QStringLiteral("event2"), KEY_FN, 1));
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->testing(); }, 3000)) << "fn from the device did not count";
    EXPECT_EQ(row("Keyboard"), 1);
    EXPECT_TRUE(p->keys().counted().contains(63));

    // A second run; the keyboard is pulled out before fn is pressed.
    p->StartButtonPressed();
    pressAllButFn();
    ASSERT_TRUE(p->testing());
    // Unplugging event2 with fn still missing lets the run pass with 63 marked unreadable instead
    // of waiting for the time-out, and exactly one trace line says why.
    devices.unplug(QStringLiteral("event2"));
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->testing(); }, 3000)) << "the unplugged fn is still required";
    EXPECT_EQ(p->status(), QStringLiteral("Passed"));
    EXPECT_EQ(p->keys().unreadable(), QSet<quint16>{63});
    EXPECT_TRUE(p->keyUnreadable(63));
    EXPECT_EQ(traceLines(QStringLiteral("not judged: 63 (no input device reports them)")).size(), 1);

    // Plugged in again while the page is shown: fn can be read once more.
    ASSERT_TRUE(devices.plug(QStringLiteral("event5")));
    // A device plugged in while the page is shown makes fn readable again, without reopening the
    // page.
    ASSERT_TRUE(QTest::qWaitFor([p] { return !p->keyUnreadable(63); }, 3000));

    // Devices this user may not open: the trace line names the cause.
    EvdevKeys::Access refused = devices.access;
    // Opening fails with EACCES. Hide and show make the page look at the devices again, so fn is
    // unreadable, and Start writes the input-group line exactly once.
    refused.open = [](const QByteArray &) {
        errno = EACCES;
        return -1;
    };
    kernel->setAccess(refused);
    p->hide();
    p->show();
    EXPECT_TRUE(p->keyUnreadable(63));
    p->StartButtonPressed();
    EXPECT_EQ(traceLines(QStringLiteral("not judged: 63 (the input devices may not be opened: this user is not in "
                                        "the input group)"))
                  .size(),
              1);
}

// ---------------------------------------------------------------- backlight

namespace {
SimAmbientLight &lightController()
{
    // The backlight tests count the simulated controller's connections, so any other controller
    // ends the process through qFatal.
    auto *sim = dynamic_cast<SimAmbientLight *>(Platform::find<AmbientLightController>());
    if (!sim) qFatal("the simulated Mac has no ambient-light controller");
    return *sim;
}
}   // namespace

TEST_F(InputPageTest, BacklightPassesOnBothPathsAndClosesItsReader)
{
    // hidDriver true takes the Hid path with no reader; false takes the light sensor with a
    // reader. On both, the label reads 400 at 0.5 s and the row passes by 1.1 s.
    for (bool hid : {true, false}) {
        ProfileVariant machine("macbookpro-intel-touchbar", "backlight",
                               [&](QJsonObject &o) { o.insert("hidDriver", hid); });
        ASSERT_TRUE(machine.ok());
        auto *p = open<KeyboardLedViewController>(QString());
        const int opened = lightController().openedConnections();
        p->StartButtonPressed();
        EXPECT_EQ(p->path(), hid ? BacklightRules::Path::Hid : BacklightRules::Path::LightSensor);
        EXPECT_EQ(p->readerRunning(), !hid);
        run(0.5);
        EXPECT_EQ(p->KeyboardLedBrightnessLabel()->text(), "400");
        EXPECT_EQ(row("KeyboardLed"), -1);
        run(0.6);
        EXPECT_EQ(row("KeyboardLed"), 1) << hid;
        EXPECT_EQ(p->status(), "Passed");
        // The light-sensor run opened one connection and closed it at the end.
        EXPECT_EQ(lightController().openedConnections() - opened, hid ? 0 : 1);
        EXPECT_EQ(lightController().openConnections(), 0);
        EXPECT_FALSE(p->readerRunning());
        page.reset();
    }
}

TEST_F(InputPageTest, BacklightOneFailedReadIsNotAvailableAndTheTraceLinesFollow)
{
    ProfileVariant noDriver("macbookpro-intel-touchbar", "backlight", [](QJsonObject &o) {
        o = QJsonObject{{"hidDriver", false}};
    });
    ProfileVariant machine(noDriver.path(), "light", [](QJsonObject &o) {
        // The script reads 300 at 0.1 s, fails at 0.3 s and reads 200 at 0.4 s.
        o = QJsonObject{{"controller", true},
                        {"keyboard", QJsonObject{{"values", QJsonArray{QJsonObject{{"at", 0.1}, {"value", 300}},
                                                                       QJsonObject{{"at", 0.3}, {"fail", true}},
                                                                       QJsonObject{{"at", 0.4}, {"value", 200}}}}}}};
    });
    ASSERT_TRUE(machine.ok());
    auto *p = open<KeyboardLedViewController>(QString());
    AppDelegate::shared().SelectedRow = 50;
    // Auto-run starts the item; the two presses after it stop and restart it, and one connection
    // stays open.
    AutoRunControl::AutoRun().setRunning(true);   // starts the item
    p->StartButtonPressed();   // a stop and a new start: still one reader
    p->StartButtonPressed();
    EXPECT_EQ(lightController().openConnections(), 1);
    // By 0.2 s only the 300 read has arrived, which counts one change.
    run(0.2);
    EXPECT_TRUE(p->testing());
    EXPECT_EQ(p->rules().changes(), 1);
    // The read at 0.3 s fails: the check right after it marks the item not
    // available, though the next read would succeed again.
    run(0.1);
    EXPECT_EQ(row("KeyboardLed"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_EQ(p->KeyboardLedBrightnessLabel()->text(), Localized::text("Keyboard_Led_Brightess_Not_Found"));
    // Marking the item not available closes the connection.
    EXPECT_EQ(lightController().openConnections(), 0);
    // The run goes on to the next item.
    QTest::qWait(0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("KeyboardLed") + 2);
    // The page's own trace lines: every press of the status button (the
    // not-available stop is one too), the start that auto-run makes, and the
    // observation after the appearance.
    EXPECT_EQ(traceLines("Keyboard Led Start Button Pressed").size(), 4);
    EXPECT_EQ(traceLines("Before StartButtonPressed").size(), 1);
    EXPECT_EQ(traceLines("[AutoRunControl AutoRun]addObserver:self").size(), 1);
    EXPECT_EQ(traceLines("KBupdateTimerCallBack error: ").size(), 1);
    EXPECT_EQ(traceLines("Led Brightess not found").size(), 1);
}

TEST_F(InputPageTest, BacklightDriverWithoutThePropertyLeavesItToTheOperator)
{
    // With no light controller and a HID driver that lacks the property, the page cannot measure,
    // so the Pass and Fail buttons decide. A new Start followed by Fail overwrites the earlier 1
    // with 0.
    ProfileVariant noController("macbookpro-intel-touchbar", "light", [](QJsonObject &o) {
        o = QJsonObject{{"controller", false}};
    });
    ProfileVariant machine(noController.path(), "backlight", [](QJsonObject &o) {
        o = QJsonObject{{"hidDriver", true}, {"hidProperty", false}};
    });
    ASSERT_TRUE(machine.ok());
    auto *p = open<KeyboardLedViewController>(QString());
    p->StartButtonPressed();
    run(0.1);
    EXPECT_TRUE(p->manualTest());
    ASSERT_TRUE(p->PassButton()->isVisible());
    p->PassButton()->click();
    EXPECT_EQ(row("KeyboardLed"), 1);
    p->StartButtonPressed();
    p->FailButton()->click();
    EXPECT_EQ(row("KeyboardLed"), 0);
}

// ---------------------------------------------------------------- five fingers and clicks

TEST_F(InputPageTest, FiveFingersPassOnceAndTheTimeOutHandsOverInARun)
{
    auto *p = open<FiveFingerTouchViewController>();
    // Touches posted before Start count nothing.
    Platform::inputEvents().postTouches(TouchPhase::Began, QList<QPointF>(5));   // before Start
    EXPECT_EQ(row("FiveFingerTouch"), -1);
    p->StartButtonPressed();
    EXPECT_TRUE(p->picturesShown());
    // The script reaches four fingers by 0.5 s and five by 0.7 s; only five passes.
    run(0.5);   // four fingers
    EXPECT_EQ(row("FiveFingerTouch"), -1);
    run(0.2);   // five
    EXPECT_EQ(row("FiveFingerTouch"), 1);
    EXPECT_TRUE(p->labelOrange());
    // A touch after the pass leaves the status Passed.
    p->touchesBeganWithEvent(QList<QPointF>(5));
    EXPECT_EQ(p->status(), "Passed");

    // Six fingers after a new Start do not pass.
    p->StartButtonPressed();   // again: the label back to normal, the row not tested
    EXPECT_FALSE(p->labelOrange());
    p->touchesBeganWithEvent(QList<QPointF>(6));
    EXPECT_EQ(row("FiveFingerTouch"), -1);
    AutoRunControl::AutoRun().setRunning(true);
    AppDelegate::shared().SelectedRow = 50;
    timeOut(p);
    EXPECT_EQ(row("FiveFingerTouch"), 0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("FiveFingerTouch") + 2);
}

TEST_F(InputPageTest, ClicksPassFromTheSimulatedMacAndFromThisMachine)
{
    {
        // The script clicks by 0.4 s. After a new Start a right click does not count and the row
        // is back to -1; a left click passes.
        auto *p = open<LeftClickViewController>();
        p->StartButtonPressed();
        run(0.4);
        EXPECT_EQ(row("LeftClick"), 1);
        EXPECT_TRUE(p->labelOrange());
        p->StartButtonPressed();
        QTest::mouseClick(p->resultLabel(), Qt::RightButton);
        EXPECT_EQ(row("LeftClick"), -1);
        QTest::mouseClick(p->resultLabel(), Qt::LeftButton);
        EXPECT_EQ(row("LeftClick"), 1);
        // A click on Start toggles the run and is not counted.
        QTest::mouseClick(p->StartButton(), Qt::LeftButton);
        EXPECT_TRUE(p->testing());
        EXPECT_EQ(row("LeftClick"), -1);
    }
    {
        auto *p = open<RightClickViewController>();
        p->StartButtonPressed();
        // The mirror case: the right-click page ignores a left click; the script passes it by 0.4
        // s, and after a new Start a right click passes again.
        QTest::mouseClick(p->resultLabel(), Qt::LeftButton);
        EXPECT_EQ(row("RightClick"), -1);
        run(0.4);
        EXPECT_EQ(row("RightClick"), 1);
        p->StartButtonPressed();
        QTest::mouseClick(p->resultLabel(), Qt::RightButton);
        EXPECT_EQ(row("RightClick"), 1);
    }
}

TEST_F(InputPageTest, ClickAfterTheTimeOutPassesAndSendsOneAfterTheZero)
{
    auto *p = open<LeftClickViewController>();
    p->StartButtonPressed();
    // After the time-out the row is 0 but the status stays Testing and the timer stops. The
    // service has the 0 before the late click.
    timeOut(p);
    EXPECT_EQ(row("LeftClick"), 0);
    EXPECT_EQ(p->status(), "Testing");   // the timed-out state: the run stays open
    EXPECT_FALSE(p->timerActive());
    EXPECT_TRUE(traceLines("Left Click Failed").isEmpty()) << "the time-out reports without the failure's line";
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/end", 1));
    // The late left click turns 0 into 1, both on the row and in ExamResult under 1025.
    QTest::mouseClick(p->resultLabel(), Qt::LeftButton);
    EXPECT_EQ(row("LeftClick"), 1);
    EXPECT_EQ(p->status(), "Passed");
    EXPECT_TRUE(p->labelOrange());
    EXPECT_EQ(AppDelegate::shared().ExamResult.value("1025"), 1);
    // The service hears the 0 and then the 1.
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/end", 2));
    QList<int> results;
    for (const QJsonValue &r : s_standIn->requests("/api/app/exam/update"))
        if (const auto u = UiExam::examUpdateOf(r.toObject()); u && u->itemId == 1025) results << u->result;
    EXPECT_EQ(results, (QList<int>{0, 1}));
    // Further clicks do nothing: the row reads passed and the run has stopped.
    Platform::inputEvents().postMouseDown(MouseButton::Left);
    EXPECT_EQ(traceLines("Left Click Done").size(), 1);
}

TEST_F(InputPageTest, RightClickHintFollowsTheSettingAtEachStart)
{
    // The setting must be a number: 0, 1 and 2 choose a gesture, while the text "2" and an absent
    // setting choose none and show no informative text.
    const struct {
        QJsonValue setting;
        ClickRule::Gesture gesture;
        const char *text;
    } cases[] = {
        {0, ClickRule::Gesture::TwoFinger, "ALERT_RightClick_Two_Finger"},
        {1, ClickRule::Gesture::LeftCorner, "ALERT_RightClick_Left_Corner"},
        {2, ClickRule::Gesture::RightCorner, "ALERT_RightClick_Right_Corner"},
        {QJsonValue("2"), ClickRule::Gesture::None, ""},
        {QJsonValue(), ClickRule::Gesture::None, ""},
    };
    auto *p = open<RightClickViewController>();
    // The operator reads the sheet; a modal alert (a late service error) is answered at once.
    Alerts::setResponder(
        [](const AlertSpec &s) { return s.sheet ? std::nullopt : std::optional<int>(Alerts::FirstButton); });
    for (const auto &c : cases) {
        // The domain is changed before each Start, so each Start reads the setting as it is then.
        Platform::userDefaults().setPersistentDomain(
            "com.apple.AppleMultitouchTrackpad",
            c.setting.isNull() ? QVariantMap() : QVariantMap{{"TrackpadCornerSecondaryClick", c.setting.toVariant()}});
        Alerts::clearHistory();
        p->StartButtonPressed();
        ASSERT_EQ(Alerts::history().size(), 1);
        EXPECT_EQ(Alerts::history().first().message, Localized::text("ALERT_RightClick"));
        EXPECT_EQ(Alerts::history().first().informativeText, *c.text ? Localized::text(c.text) : QString());
        EXPECT_EQ(p->shownGesture(), c.gesture);
        EXPECT_EQ(p->trackpadPictureShown(), c.gesture != ClickRule::Gesture::None);
        // Answering the sheet hides the trackpad picture once the event loop has run; the second
        // Start stops the run before the next case.
        ASSERT_TRUE(Alerts::answerOpenSheet(Alerts::FirstButton));
        QTest::qWait(0);
        EXPECT_FALSE(p->trackpadPictureShown());
        p->StartButtonPressed();
    }
}

// ---------------------------------------------------------------- Force Touch

TEST_F(InputPageTest, ForceTouchKeepsItsSlotsWithinOneVisit)
{
    auto *p = open<ForceTouchViewController>();
    p->StartButtonPressed();
    // The script passes by 0.8 s; 0.1 s later the bars show 0 because the ramp ended at 0.0.
    run(0.8);
    EXPECT_EQ(row("ForceTouch"), 1);
    EXPECT_EQ(p->status(), "Passed");
    run(0.1);   // the bars' own beat
    EXPECT_EQ(p->barsLit(), 0);   // the ramp ended at 0.0

    // A second run of the same visit starts with the slots of the first: its
    // first pressure event passes it at once.
    p->StartButtonPressed();
    EXPECT_TRUE(p->pressureSlots().slot(0));
    EXPECT_EQ(row("ForceTouch"), -1);
    Platform::inputEvents().postPressure(0.5f);
    EXPECT_EQ(row("ForceTouch"), 1);
    run(0.1);
    // One pressure of 0.5 lights 25 bars on the next beat.
    EXPECT_EQ(p->barsLit(), 25);

    // Leaving the page empties them; pressing on after a time-out can still pass.
    p->hide();
    p->show();
    EXPECT_FALSE(p->pressureSlots().slot(0));
    p->StartButtonPressed();
    Platform::inputEvents().postPressure(0.5f);
    timeOut(p);
    EXPECT_EQ(row("ForceTouch"), 0);
    for (float v = 0.0f; v <= 1.0f; v += 0.05f) Platform::inputEvents().postPressure(v);
    EXPECT_EQ(row("ForceTouch"), 1);
    // Out-of-range values never write past the slots.
    p->hide();
    p->show();
    p->StartButtonPressed();
    // Values above 1, below 0 and NaN are fed in; the count stays at 10 slots.
    for (float v : {1.05f, 7.0f, -0.5f, std::nanf("")}) p->pressureEvent(v);
    EXPECT_EQ(p->pressureSlots().slotCount(), 10);
}

TEST_F(InputPageTest, ForceTouchNotAvailableDoesNotStallAnAutomaticRun)
{
    auto *p = open<ForceTouchViewController>();
    AppDelegate::shared().MacBookInfoDict.insert("FORCE_TOUCH", QStringLiteral("1"));   // not the number 1
    // The responder never answers, so the sheet stays open (one open sheet), yet the row is -2 and
    // the run still moves on.
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(); });   // nobody closes the sheet
    AppDelegate::shared().SelectedRow = 50;
    AutoRunControl::AutoRun().setRunning(true);   // starts the item
    QTest::qWait(0);
    EXPECT_EQ(row("ForceTouch"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_FALSE(p->testing());
    EXPECT_FALSE(p->tfForceTouchPressure()->isHidden());
    EXPECT_EQ(Alerts::openSheetCount(), 1);
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("ForceTouch") + 2);
}

// ---------------------------------------------------------------- Touch ID

TEST_F(InputPageTest, TouchIdPassesAndSendsOneExtraResultPerStart)
{
    auto *p = open<TouchIdViewController>();
    p->StartButtonPressed();
    // A stop during the prompt withdraws it and the status reads "Start" again; the third press
    // passes by 1.1 s.
    p->StartButtonPressed();   // stopped during the prompt: withdrawn
    EXPECT_EQ(p->status(), "Start");
    p->StartButtonPressed();
    run(1.1);
    EXPECT_EQ(row("TouchID"), 1);
    EXPECT_EQ(p->TouchIDstatus()->text(), Localized::text("Touch ID Verification Successed"));
    // After three updates the test waits 300 ms more so that no late extra is missed.
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", 3));
    QTest::qWait(300);
    int extras = 0;
    const QString serial = AppDelegate::shared().deviceInfo->sysSerialNumber();
    for (const QJsonValue &r : s_standIn->requests("/api/app/exam/update")) {
        if (!UiExam::isExtraResults(r.toObject())) continue;
        ++extras;
        EXPECT_FALSE(r.toObject().contains("error")) << r.toObject().value("error").toString().toStdString();
        // Each extra is form-encoded with EXTRA_ID 30 and RESULT 1. Both bodies carry RESULT 1,
        // the withdrawn start's as well.
        EXPECT_EQ(r.toObject().value("body").toString(),
                  "EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=30&EXAM_EXTRAS%5B%5D%5BRESULT%5D=1&EXAM_TOKEN=ui-exam-token&IMEI="
                      + serial);
    }
    EXPECT_EQ(extras, 2);
}

TEST_F(InputPageTest, TouchIdAnswersAndLateReplies)
{
    const struct {
        QJsonObject auth;
        int row;
        const char *status;
    } cases[] = {
        {{{"biometrics", true}, {"evaluateResult", false}, {"evaluateError", -2}},
         0,
         "Touch ID Verification was cancelled by user"},
        {{{"biometrics", true}, {"evaluateResult", false}, {"evaluateError", -3}},
         0,
         "User selected to enter custom password"},
        {{{"biometrics", false}, {"biometricsError", -5}}, 0, "A passcode has not been set"},
        {{{"biometrics", false}, {"biometricsError", -7}}, 0, "TouchID is not enrolled"},
        {{{"biometrics", false}, {"biometricsError", -6}}, -2, "TouchID not available"},
        {{{"biometrics", true}, {"evaluateResult", false}, {"evaluateError", -1}}, -1, ""},
    };
    // From the rows: cancel (-2) and password (-3) answers give 0 with a message. Errors -5 and -7
    // also give 0, while -6 gives -2 (not available). Evaluate error -1 leaves the row untested
    // and the status empty.
    for (const auto &c : cases) {
        ProfileVariant machine("macbookpro-intel-touchbar", "auth", [&](QJsonObject &o) { o = c.auth; });
        ASSERT_TRUE(machine.ok());
        auto *p = open<TouchIdViewController>(QString());
        p->StartButtonPressed();
        run(1.1);
        EXPECT_EQ(row("TouchID"), c.row) << c.status;
        EXPECT_EQ(p->TouchIDstatus()->text(), *c.status ? Localized::text(c.status) : QString());
        page.reset();
    }
    // A success that arrives after the time-out records nothing.
    ProfileVariant slow("macbookpro-intel-touchbar", "auth", [](QJsonObject &o) { o.insert("evaluateDelay", 20.0); });
    ASSERT_TRUE(slow.ok());
    auto *p = open<TouchIdViewController>(QString());
    p->StartButtonPressed();
    timeOut(p);
    EXPECT_EQ(row("TouchID"), 0);
    // 21 s goes past the 20 s delay: the late success leaves the 0 and no status text.
    run(21);
    EXPECT_EQ(row("TouchID"), 0);
    EXPECT_EQ(p->TouchIDstatus()->text(), QString());
}

// ---------------------------------------------------------------- Touch Bar

TEST_F(InputPageTest, TouchBarSliderPassesAndTheSettingsComeBack)
{
    auto *p = open<TouchBarViewController>();
    // The settings are copied before Start so the test can compare them after the run.
    const std::optional<QVariantMap> before = Platform::userDefaults().persistentDomain("com.apple.controlstrip");
    ASSERT_TRUE(before);
    const int reloads = Sim::touchBar().reloads;
    p->StartButtonPressed();
    EXPECT_TRUE(Platform::touchBar().testBarShown());
    EXPECT_TRUE(p->strip()->isVisible());
    // During the run the strip's customised list is emptied.
    EXPECT_TRUE(Platform::userDefaults()
                    .persistentDomain("com.apple.controlstrip")
                    ->value("MiniCustomized")
                    .toList()
                    .isEmpty());
    run(0.4);
    // At 0.4 s the indicator shows 70 and the row is still untested; by 0.5 s it passes. The
    // settings come back as they were, with two reloads over the run, and the test bar is gone.
    EXPECT_EQ(p->Indicator()->value(), 70);
    EXPECT_EQ(row("TouchBar"), -1);
    run(0.1);
    EXPECT_EQ(row("TouchBar"), 1);
    EXPECT_EQ(Platform::userDefaults().persistentDomain("com.apple.controlstrip"), before);
    EXPECT_EQ(Sim::touchBar().reloads, reloads + 2);
    EXPECT_FALSE(Platform::touchBar().testBarShown());
    // A bar value after the run counts nothing; the operator's strip works like the bar.
    Platform::touchBar().sliderTouched(100);
    p->StartButtonPressed();
    p->strip()->setValue(60);
    EXPECT_EQ(p->Indicator()->value(), 60);
    p->strip()->setValue(100);
    EXPECT_EQ(row("TouchBar"), 1);
    // The strip leaves with the page.
    p->StartButtonPressed();
    p->hide();
    EXPECT_FALSE(Platform::touchBar().testBarShown());
    EXPECT_EQ(Platform::userDefaults().persistentDomain("com.apple.controlstrip"), before);
}

TEST_F(InputPageTest, TouchBarSettingsThatDidNotExistAreRemovedAgain)
{
    ProfileVariant machine("macbookpro-intel-touchbar", "defaults",
                           [](QJsonObject &o) { o.insert("domains", QJsonObject{}); });
    ASSERT_TRUE(machine.ok());
    auto *p = open<TouchBarViewController>(QString());
    // A machine without the domain gets one at Start; the time-out removes it again instead of
    // leaving an empty one behind.
    p->StartButtonPressed();
    EXPECT_TRUE(Platform::userDefaults().persistentDomain("com.apple.controlstrip"));
    timeOut(p);
    EXPECT_EQ(row("TouchBar"), 0);
    EXPECT_FALSE(p->testing());
    EXPECT_TRUE(traceLines("TouchBar Failed").isEmpty()) << "the time-out reports without the failure's line";
    EXPECT_FALSE(Platform::userDefaults().persistentDomain("com.apple.controlstrip"));
}

TEST_F(InputPageTest, TouchBarLeftWithoutARunWritesTheSettingsBack)
{
    auto *p = open<TouchBarViewController>();
    const std::optional<QVariantMap> before = Platform::userDefaults().persistentDomain("com.apple.controlstrip");
    ASSERT_TRUE(before);
    // Someone changes them while the page is shown; leaving it restores the page's copy.
    Platform::userDefaults().setPersistentDomain("com.apple.controlstrip", QVariantMap{{"MiniCustomized", 1}});
    const int reloads = Sim::touchBar().reloads;
    p->hide();
    EXPECT_EQ(Platform::userDefaults().persistentDomain("com.apple.controlstrip"), before);
    EXPECT_EQ(Sim::touchBar().reloads, reloads + 1);
}

TEST_F(InputPageTest, TouchBarNotAvailableWithoutABarHandsOver)
{
    auto *p = open<TouchBarViewController>(QStringLiteral("macbookair-m1"));
    AutoRunControl::AutoRun().setRunning(true);
    AppDelegate::shared().SelectedRow = 50;
    const int reloads = Sim::touchBar().reloads;
    // Without a bar the item is -2 at once: no bar is shown, the reload count is unchanged, and
    // the run moves on to the item's row plus 2.
    p->StartButtonPressed();
    QTest::qWait(0);
    EXPECT_EQ(row("TouchBar"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_FALSE(Platform::touchBar().testBarShown());
    EXPECT_EQ(Sim::touchBar().reloads, reloads);   // the settings were not touched
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), AppDelegate::shared().rowOfKey("TouchBar") + 2);
}

}   // namespace

// The texts the input pages show the operator are in the string table; a
// missing one shows its bare key ("Change_Keyboard_Layout_Button").
TEST(InputPageTexts, EveryShownKeyHasAText)
{
    const char *const keys[] = {
        "Keyboard_Lock_Hint",
        "Change_Keyboard_Layout_Button",
        "F11HelpButtonTitle",
        "ALERT_Keyboard",
        "ALERT_Hold_Fn",
        "ALERT_Keyboard_LED",
        "ALERT_Keyboard_Led_Hint",
        "Keyboard_Led_Hint_Hand",
        "Keyboard_Led_Hint_Keys",
        "Keyboard_Led_Brightness",
        "Keyboard_Led_Brightess_Not_Found",
        "Led_Brightess_not_found",
        "Five_Finger_Label",
        "ALERT_Five_Finger",
        "ALERT_RightClick",
        "ALERT_RightClick_Two_Finger",
        "ALERT_RightClick_Left_Corner",
        "ALERT_RightClick_Right_Corner",
        "ALERT_Force_Touch",
        "ALERT_Force_Touch_Not_Supported",
        "TouchID_Description",
        "ALERT_TouchID_Not_Supported",
    };
    for (const char *key : keys) EXPECT_NE(Localized::text(QString::fromLatin1(key)), QLatin1String(key)) << key;
    // The keyboard page names its own item in the lock hint, not the trackpad.
    EXPECT_TRUE(Localized::text(QStringLiteral("Keyboard_Lock_Hint")).contains(QLatin1String("keyboard")));
}
