#include "tests/input/KeyboardLedViewController.h"
#include "platform/Platform.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include "platform/InputEvents.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {
QPushButton *judgeButton(const QString &key, const char *colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(key), parent);
    b->setObjectName(key + QLatin1String("Button"));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold; font-size: 30pt;"
                                    " border: none; border-radius: 3px; padding: 6px 24px; }").arg(QLatin1String(colour)));
    b->hide();
    b->setEnabled(false);
    return b;
}
} // namespace

KeyboardLedViewController::KeyboardLedViewController(QWidget *parent)
    : TestItemViewController(QStringLiteral("KeyboardLed"), QStringLiteral("Keyboard Led"), QStringLiteral("Keyboard Led"), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *pictures = new QHBoxLayout();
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

    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(100);
    m_readerTimer = new QTimer(this);
    m_readerTimer->setInterval(100);
    connect(m_readerTimer, &QTimer::timeout, this, [this] { readerTick(); });
    connect(m_checkTimer, &QTimer::timeout, this, [this] {
        if (m_path == BacklightRules::Path::Hid) readKeyboardBrightnessForNewMacBook();
        else updateInfo();
    });
}

void KeyboardLedViewController::tick()
{
    if (m_readerTimer->isActive()) readerTick();
    if (!m_checkTimer->isActive()) return;
    if (m_path == BacklightRules::Path::Hid) readKeyboardBrightnessForNewMacBook();
    else updateInfo();
}

bool KeyboardLedViewController::manualTest() const { return !m_manualLabel->isHidden(); }

void KeyboardLedViewController::resetOnAppear()
{
    log(QStringLiteral("Keyboard Led View Will Appear"), LogLevelInfo);
    m_readerErrors = 0;
    m_firstTime = true;
    m_hand->hide();
    m_front->hide();
}

void KeyboardLedViewController::itemStart()
{
    m_rules.startRun();
    m_brightness->setText(m_rules.shownText());
    Platform::inputEvents().operatorStarts(itemKey());
    KeyboardBacklight &b = Platform::keyboardBacklight();
    const bool lmu = b.hasLightController(), hid = b.hasHidDriver();
    log(QStringLiteral("get keyboard brightness AppleLMUController service object: %1").arg(lmu ? 1 : 0), LogLevelWarning);
    log(QStringLiteral("get keyboard brightness AppleHIDKeyboardEventDriverV2 service object: %1").arg(hid ? 1 : 0), LogLevelWarning);
    if (lmu && hid)
        log(QStringLiteral("Have both AppleLMUController and AppleHIDKeyboardEventDriverV2. Try to get "
                           "KeyboardBacklightBrightness from AppleHIDKeyboardEventDriverV2 first"), LogLevelError);
    m_path = BacklightRules::choosePath(lmu, hid, hid ? b.hidBrightness() : QVariant());
    switch (m_path) {
    case BacklightRules::Path::None:
        log(QStringLiteral("get keyboard brightness ERROR, no AppleLMUController or AppleHIDKeyboardEventDriverV2."), LogLevelError);
        return;
    case BacklightRules::Path::Hid:
        log(QStringLiteral("get keyboard brightness for newer macbooks"), LogLevelInfo);
        break;
    case BacklightRules::Path::LightSensor:
        showHint();
        log(QStringLiteral("get keyboard brightness for older macbooks"), LogLevelInfo);
        startReader();
        break;
    }
    m_checkTimer->start();
}

void KeyboardLedViewController::itemStop()
{
    m_checkTimer->stop();
    endReader();
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardLedViewController::stopOwnTimers()
{
    m_checkTimer->stop();
    endReader();
}

void KeyboardLedViewController::cleanUpOnDisappear() { Platform::inputEvents().operatorStops(itemKey()); }

bool KeyboardLedViewController::handOverAfterPass() const
{
    return AppDelegate::shared().rowStatus(CheckKey()) != -1 && AutoRunControl::AutoRun().Running();
}

void KeyboardLedViewController::showHint()
{
    m_hand->show();
    m_front->show();
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Keyboard_LED")),
                              Localized::text(QStringLiteral("ALERT_Keyboard_Led_Hint")), {}, true},
                       [this](int) {
                           m_hand->hide();
                           m_front->hide();
                       });
}

void KeyboardLedViewController::startReader()
{
    endReader();   // one reader per run
    m_connection = Platform::keyboardBacklight().openLightController();
    if (!m_connection) {
        log(QStringLiteral("KBgetALSvalue IOServiceOpen error: %1").arg(-1), LogLevelInfo);
        return;
    }
    m_readerTimer->start();
}

void KeyboardLedViewController::endReader()
{
    m_readerTimer->stop();
    m_connection.reset();   // closes the connection
}

void KeyboardLedViewController::readerTick()
{
    if (!m_connection) return;
    if (const std::optional<qint64> v = m_connection->readBrightness()) {
        m_rules.reading(*v);
        log(QStringLiteral("KBupdateTimerCallBack KeyboardLedBrightness: %1").arg(*v), LogLevelInfo);
    } else {
        m_rules.failedRead();
        if (m_readerErrors++ <= 48) log(QStringLiteral("KBupdateTimerCallBack error: %1").arg(-1), LogLevelError);
    }
}

void KeyboardLedViewController::updateInfo()
{
    if (!testing()) return;
    apply(m_rules.check(AppDelegate::shared().rowStatus(CheckKey()) == 1), QStringLiteral("Led Brightess not found"));
}

void KeyboardLedViewController::readKeyboardBrightnessForNewMacBook()
{
    KeyboardBacklight &b = Platform::keyboardBacklight();
    if (!b.hasHidDriver()) {
        std::fputs("failed to find ambient light sensors\n", stderr);
        log(QStringLiteral("readKeyboardBrightnessForNewMacBooks failed to find ambient light sensors"), LogLevelError);
        showManualTest();
        return;
    }
    const QVariant property = b.hidBrightness();
    log(QStringLiteral("KeyboardBacklightBrightness String = %1").arg(property.toString()), LogLevelInfo);
    if (!property.isValid()) {
        showManualTest();
        return;
    }
    if (m_firstTime) {
        m_firstTime = false;
        showHint();
    }
    m_rules.reading(property.toLongLong());
    log(QStringLiteral("readKeyboardBrightnessForNewMacBooks KB Brightness = %1").arg(property.toLongLong()), LogLevelInfo);
    if (!testing()) return;
    apply(m_rules.check(AppDelegate::shared().rowStatus(CheckKey()) == 1),
          QStringLiteral("readKeyboardBrightnessForNewMacBooks Led Brightess not found"));
}

void KeyboardLedViewController::showManualTest()
{
    m_manualLabel->setText(Localized::text(QStringLiteral("Led_Brightess_not_found")));
    m_manualLabel->show();
    m_caption->hide();
    m_brightness->hide();
    log(QStringLiteral("readKeyboardBrightnessForNewMacBooks Failed"), LogLevelError);
    for (QPushButton *b : {m_pass, m_fail}) {
        b->setEnabled(true);
        b->show();
    }
}

void KeyboardLedViewController::apply(ItemVerdict verdict, const QString &notFoundLog)
{
    m_brightness->setText(m_rules.shownText());
    if (verdict == ItemVerdict::Pass) {
        DoneButtonPressed();
    } else if (verdict == ItemVerdict::NotAvailable) {
        m_brightness->setText(Localized::text(QStringLiteral("Keyboard_Led_Brightess_Not_Found")));
        log(notFoundLog, LogLevelError);
        TableViewController::NotAvailableBox(itemKey());
        if (testing()) StartButtonPressed();
        if (AutoRunControl::AutoRun().Running()) queueHandOver();   // the run goes on
    }
}
