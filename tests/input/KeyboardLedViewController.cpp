/*
 * Runs the keyboard backlight item. At each start it asks the platform which brightness source
 * exists, picks a path with BacklightRules and drives it from timers. On the HID path the check
 * timer both reads the HID property and checks it. On the light-sensor path a separate reader
 * timer polls an opened controller connection, and the check timer only checks. apply turns each
 * verdict into label text and a session pass or not-available, and an unreadable HID property
 * switches the page to manual Pass and Fail buttons.
 */
#include "tests/input/KeyboardLedViewController.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "platform/KeyboardBacklight.h"
#include "platform/AmbientLight.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/input/InputTrace.h"
#include "core/base/Redaction.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Buttons start hidden and disabled, and only showManualTest shows and enables them. The object
// name is the key plus "Button", e.g. "PassButton".
QPushButton *judgeButton(const QString &key, const char *colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(key), parent);
    b->setObjectName(key + QLatin1String("Button"));
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; font-size: 30pt;"
                       " border: none; border-radius: 3px; padding: 6px 24px; }")
            .arg(QLatin1String(colour)));
    b->hide();
    b->setEnabled(false);
    return b;
}
}   // namespace

ITEM_PAGE(KeyboardLedViewController, 200)

ItemSpec KeyboardLedViewController::itemSpec()
{
    // Pass and failure hand over once the row is reported; not available
    // hands over too, so that an automatic run goes on.
    return {.keys = {QStringLiteral("KeyboardLed")},
            .logName = QStringLiteral("Keyboard Led"),
            .titleKey = QStringLiteral("Keyboard Led"),
            .afterPass = HandOver::WhenRowReportedAndRunning,
            .afterFail = HandOver::WhenRowReportedAndRunning};
}

KeyboardLedViewController::KeyboardLedViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *pictures = new QHBoxLayout();
    // Both hint labels stay hidden until showHint, and the sheet's close handler hides them again.
    m_hand = new QLabel(Localized::text(QStringLiteral("Keyboard_Led_Hint_Hand")), contentArea());
    m_front = new QLabel(Localized::text(QStringLiteral("Keyboard_Led_Hint_Keys")), contentArea());
    for (QLabel *pic : {m_hand, m_front}) {
        pic->setAlignment(Qt::AlignCenter);
        pic->setStyleSheet(QStringLiteral("border: 1px dashed #999; padding: 8px;"));
        pic->hide();
        pictures->addWidget(pic);
    }
    layout->addLayout(pictures);
    m_caption = new QLabel(Localized::text(QStringLiteral("Keyboard_Led_Brightness")), contentArea());
    m_brightness = new QLabel(QStringLiteral("0"), contentArea());
    m_brightness->setObjectName(QStringLiteral("KeyboardLedBrightnessLabel"));
    QFont f = m_brightness->font();
    f.setPointSize(36);
    m_brightness->setFont(f);
    m_manualLabel = new QLabel(contentArea());
    m_manualLabel->setObjectName(QStringLiteral("ManualTestLabel"));
    m_manualLabel->setWordWrap(true);
    m_manualLabel->hide();
    for (QLabel *l : {m_caption, m_brightness, m_manualLabel}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    auto *buttons = new QHBoxLayout();
    m_pass = judgeButton(QStringLiteral("Pass"), "#8fe295", contentArea());
    m_fail = judgeButton(QStringLiteral("Fail"), "#f98172", contentArea());
    buttons->addStretch(1);
    buttons->addWidget(m_pass);
    buttons->addWidget(m_fail);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(m_pass, &QPushButton::clicked, this, [this] { DoneButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { FailButtonPressed(); });
    // The session calls start and stop around each run and reset before the page appears.
    // stopOwnTimers also maps to stop, which ends the reader and tells the input events the
    // operator stopped.
    session().setHooks(
        {.start = [this] { start(); },
         .stop = [this] { stop(); },
         .reset = [this] { resetOnAppear(); },
         .stopOwnTimers = [this] { stop(); },
         .toggling = [] { inputTrace(QStringLiteral("Keyboard Led Start Button Pressed"), LogLevelWarning); },
         .runObserved = [] { inputTrace(QStringLiteral("Before StartButtonPressed"), LogLevelInfo); },
         .didAppear = [] { inputTrace(QStringLiteral("[AutoRunControl AutoRun]addObserver:self"), LogLevelInfo); }});
    m_checkTimer = makeTicks(100);
    m_readerTimer = makeTicks(100);
}

// Manual mode is read off the label's visibility, which showManualTest sets.
bool KeyboardLedViewController::manualTest() const { return !m_manualLabel->isHidden(); }

void KeyboardLedViewController::resetOnAppear()
{
    inputTrace(QStringLiteral("Keyboard Led View Will Appear"), LogLevelInfo);
    // These reset once per appearance, not per run, so the error log limit and the one-time hint
    // of the HID path carry over across runs of one visit.
    m_readerErrors = 0;
    m_firstTime = true;
    m_hand->hide();
    m_front->hide();
}

void KeyboardLedViewController::start()
{
    m_rules.startRun();
    m_brightness->setText(m_rules.shownText());
    Platform::inputEvents().operatorStarts(itemKey());
    KeyboardBacklight &b = Platform::keyboardBacklight();
    const AmbientLightController *controller = Platform::find<AmbientLightController>();
    const bool lmu = controller && controller->present(), hid = b.hasHidDriver();
    inputTrace(QStringLiteral("get keyboard brightness AppleLMUController service object: %1").arg(lmu ? 1 : 0),
               LogLevelWarning);
    inputTrace(
        QStringLiteral("get keyboard brightness AppleHIDKeyboardEventDriverV2 service object: %1").arg(hid ? 1 : 0),
        LogLevelWarning);
    if (lmu && hid)
        inputTrace(QStringLiteral("Have both AppleLMUController and AppleHIDKeyboardEventDriverV2. Try to get "
                                  "KeyboardBacklightBrightness from AppleHIDKeyboardEventDriverV2 first"),
                   LogLevelError);
    // The HID property is only queried when the driver exists; otherwise an invalid QVariant is
    // passed.
    m_path = BacklightRules::choosePath(lmu, hid, hid ? b.hidBrightness() : QVariant());
    switch (m_path) {
    case BacklightRules::Path::None:
        inputTrace(
            QStringLiteral("get keyboard brightness ERROR, no AppleLMUController or AppleHIDKeyboardEventDriverV2."),
            LogLevelError);
        // With no source the method returns before the check timer starts, so no readings or
        // checks happen in this run.
        return;
    case BacklightRules::Path::Hid:
        inputTrace(QStringLiteral("get keyboard brightness for newer macbooks"), LogLevelInfo);
        break;
    case BacklightRules::Path::LightSensor:
        // The light-sensor path shows the hint at every start, while the HID path shows it once
        // per appearance, on its first valid read.
        showHint();
        inputTrace(QStringLiteral("get keyboard brightness for older macbooks"), LogLevelInfo);
        startReader();
        break;
    }
    // On the HID path each tick reads and checks in one call. Otherwise readerTick supplies the
    // readings and updateInfo only checks, so a check may see the previous tick's value.
    m_checkTimer->start([this] {
        if (m_path == BacklightRules::Path::Hid) readKeyboardBrightnessForNewMacBook();
        else updateInfo();
    });
}

void KeyboardLedViewController::stop()
{
    m_checkTimer->stop();
    endReader();
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardLedViewController::showHint()
{
    m_hand->show();
    m_front->show();
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Keyboard_LED")),
                        Localized::text(QStringLiteral("ALERT_Keyboard_Led_Hint")),
                        {},
                        true},
                       [this](int) {
                           m_hand->hide();
                           m_front->hide();
                       });
}

void KeyboardLedViewController::startReader()
{
    // Closing any earlier reader first stops a repeated start from running two timers on two
    // connections.
    endReader();   // one reader per run
    AmbientLightController *controller = Platform::find<AmbientLightController>();
    // kr starts as the not-found code, which is what the log shows when no controller exists.
    qint32 kr = IOReturnNotFound;
    if (controller) m_connection = controller->open(&kr);
    // Without a connection no reader timer starts. The check timer still runs, and with no reading
    // check returns None each time.
    if (!m_connection) {
        inputTrace(QStringLiteral("KBgetALSvalue IOServiceOpen error: %1").arg(kr), LogLevelInfo);
        return;
    }
    m_readerTimer->start([this] { readerTick(); });
}

void KeyboardLedViewController::endReader()
{
    m_readerTimer->stop();
    m_connection.reset();   // closes the connection
}

void KeyboardLedViewController::readerTick()
{
    if (!m_connection) return;
    const LightControllerReply reply = m_connection->readKeyboardBrightness();
    if (reply.ok()) {
        const qint64 v = qint64(reply.output0);
        m_rules.reading(v);
        inputTrace(QStringLiteral("KBupdateTimerCallBack KeyboardLedBrightness: %1").arg(v), LogLevelInfo);
    } else {
        m_rules.failedRead();
        // The post-increment logs while the count is 0 to 48, so at most 49 error lines per
        // appearance. Later failures still store -1, which the next check reports as not
        // available.
        if (m_readerErrors++ <= 48)
            inputTrace(QStringLiteral("KBupdateTimerCallBack error: %1").arg(reply.kr), LogLevelError);
    }
}

void KeyboardLedViewController::updateInfo()
{
    if (!testing()) return;
    // rowPassed keeps the rules from passing again once the row already reads Passed.
    apply(m_rules.check(session().port().rowStatus() == ItemStatus::Passed), QStringLiteral("Led Brightess not found"));
}

void KeyboardLedViewController::readKeyboardBrightnessForNewMacBook()
{
    KeyboardBacklight &b = Platform::keyboardBacklight();
    if (!b.hasHidDriver()) {
        Redaction::consoleLog(QStringLiteral("failed to find ambient light sensors"));
        inputTrace(QStringLiteral("readKeyboardBrightnessForNewMacBooks failed to find ambient light sensors"),
                   LogLevelError);
        // The check timer keeps running, so this repeats at each tick while the driver is absent.
        showManualTest();
        return;
    }
    const QVariant property = b.hidBrightness();
    inputTrace(QStringLiteral("KeyboardBacklightBrightness String = %1").arg(property.toString()), LogLevelInfo);
    // Only an invalid property switches to manual mode. A value that is not a number goes on, and
    // toLongLong reads it as 0.
    if (!property.isValid()) {
        showManualTest();
        return;
    }
    if (m_firstTime) {
        m_firstTime = false;
        showHint();
    }
    // The reading is stored even when not testing, but it is only checked and shown while testing.
    m_rules.reading(property.toLongLong());
    inputTrace(QStringLiteral("readKeyboardBrightnessForNewMacBooks KB Brightness = %1").arg(property.toLongLong()),
               LogLevelInfo);
    if (!testing()) return;
    apply(m_rules.check(session().port().rowStatus() == ItemStatus::Passed),
          QStringLiteral("readKeyboardBrightnessForNewMacBooks Led Brightess not found"));
}

void KeyboardLedViewController::showManualTest()
{
    m_manualLabel->setText(Localized::text(QStringLiteral("Led_Brightess_not_found")));
    m_manualLabel->show();
    // The live reading and its caption give way to the message and the two judge buttons.
    m_caption->hide();
    m_brightness->hide();
    inputTrace(QStringLiteral("readKeyboardBrightnessForNewMacBooks Failed"), LogLevelError);
    for (QPushButton *b : {m_pass, m_fail}) {
        b->setEnabled(true);
        b->show();
    }
}

void KeyboardLedViewController::apply(ItemVerdict verdict, const QString &notFoundLog)
{
    // The label follows the rules' shown text on every check, even when the verdict is None.
    m_brightness->setText(m_rules.shownText());
    if (verdict == ItemVerdict::Pass) {
        session().pass();
    } else if (verdict == ItemVerdict::NotAvailable) {
        // The not-available text replaces the number before the session is told, so that text is
        // what stays on screen.
        m_brightness->setText(Localized::text(QStringLiteral("Keyboard_Led_Brightess_Not_Found")));
        inputTrace(notFoundLog, LogLevelError);
        session().notAvailable();
    }
}
