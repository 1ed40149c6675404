/*
 * Runs the display item page: the machine's secondary-click hint, plus a button that opens the
 * full-screen dead-pixel window. Start checks that a screen exists and that only one is attached,
 * asking the operator to remove an extra monitor otherwise, and then opens the window. The
 * window's verdict arrives through the ScreenTestPassed and ScreenTestFailed notifications and is
 * pressed as done or fail. Under auto-run a sheet with the hint comes first, and only its first
 * button starts the item. A window prepared in the constructor is used by the first opening.
 */
#include "tests/power_display/DisplayViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "platform/UserDefaults.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/ScreenTestWindowController.h"
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ITEM_PAGE(DisplayViewController, 110)

ItemSpec DisplayViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Display")},
            .logName = QStringLiteral("Display"),
            .appearLogName = QStringLiteral("Dislpay"),
            .titleKey = QStringLiteral("Display"),
            .countRunsOnUnderSheet = true};
}

DisplayViewController::DisplayViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    QFont f = m_hint->font();
    f.setPointSize(16);
    m_hint->setFont(f);
    layout->addStretch(1);
    layout->addWidget(m_hint);
    m_screenTestButton = new QPushButton(Localized::text(QStringLiteral("Display_Screen_Test")), contentArea());
    m_screenTestButton->setObjectName(QStringLiteral("ScreenTestButton"));
    auto *row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(m_screenTestButton);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);
    connect(m_screenTestButton, &QPushButton::clicked, this, [this] { ScreenTestButtonPressed(); });

    // The verdict counts whenever it comes, also while the page is not testing.
    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("ScreenTestPassed"), [this](const QVariantMap &) { DoneButtonPressed(); });
    nc.addObserver(this, QStringLiteral("ScreenTestFailed"), [this](const QVariantMap &) { FailButtonPressed(); });

    // reset reads the hint again on each showing, so a changed trackpad setting or screen count is
    // picked up.
    session().setHooks({.start = [this] { detectMonitor(); },
                        .reset = [this] { readHint(); },
                        .autoStart = [this] { askBeforeAutoRun(); }});
    // Reading it here as well gives the label and button a state from construction on.
    readHint();
    // The dead-pixel window follows soon after the page appears: its buffer
    // is readied meanwhile.
    if (screenAttached()) {
        // The prepared window is made only when a screen exists; otherwise the first opening
        // builds one.
        m_preparedWindow = new ScreenTestWindowController(this);
        m_preparedWindow->prepare();
    }
}

void DisplayViewController::readHint()
{
    const auto &info = AppDelegate::shared().deviceInfo;
    // Without device info the model is empty, which forMachine treats like any non-MacBook, giving
    // the plain hint.
    const QString model = info ? info->sysModelID() : QString();
    QVariant corner;
    // When no UserDefaults service is found, corner stays invalid, and a MacBook also gets the
    // plain hint.
    if (UserDefaults *defaults = Platform::find<UserDefaults>())
        corner = defaults->value(QStringLiteral("com.apple.AppleMultitouchTrackpad"),
                                 QStringLiteral("TrackpadCornerSecondaryClick"));
    m_currentHint = DisplayHint::forMachine(model, corner);
    const bool screen = screenAttached();
    // Without a screen, the label says so instead of giving the hint, and the button is disabled.
    m_hint->setText(Localized::text(screen ? m_currentHint.key : QStringLiteral("Display_No_Screen")));
    m_screenTestButton->setEnabled(screen);
}

bool DisplayViewController::screenAttached()
{
    Screens *screens = Platform::find<Screens>();
    // Both the platform's screen list and Qt's primary screen must be present; either one missing
    // counts as no screen.
    return screens && !screens->screens().isEmpty() && QGuiApplication::primaryScreen();
}

void DisplayViewController::askBeforeAutoRun()
{
    // No screen to test: the hint would only hold up the run.
    if (!screenAttached()) {
        StartButtonPressed();
        return;
    }
    const QString text = Localized::text(m_currentHint.key);
    // An informative hint goes under a "Display" title as the informative text; otherwise the hint
    // itself is the message.
    AlertSpec spec{m_currentHint.informative ? Localized::text(QStringLiteral("Display")) : text,
                   m_currentHint.informative ? text : QString(),
                   {},
                   true};
    // Only the operator's answer starts the item; a sheet ended by the page leaving starts nothing.
    Alerts::beginSheet(this, spec, [this](int answer) {
        // The testing() check keeps the item from being started a second time when something else
        // has already started it.
        if (answer == Alerts::FirstButton && !testing()) StartButtonPressed();
    });
}

void DisplayViewController::detectMonitor()
{
    if (!screenAttached()) {
        noScreen();
        return;
    }
    // A single listed screen is the built-in one, so the window opens at once.
    if (Platform::find<Screens>()->screens().size() < 2) {
        ScreenTestButtonPressed();
        return;
    }
    Alerts::beginSheet(this,
                       {Localized::text(QStringLiteral("ALERT_Remove_HDMI_Monitor")),
                        {},
                        {Localized::text(QStringLiteral("OK")), Localized::text(QStringLiteral("Skip"))},
                        true},
                       [this](int answer) {
                           // OK checks again, so the sheet comes back until the monitor is
                           // removed; Skip hands over through moveOn instead.
                           if (answer == Alerts::FirstButton) detectMonitor();
                           else if (answer == Alerts::SecondButton) session().moveOn();
                       });
}

void DisplayViewController::ScreenTestButtonPressed()
{
    if (!screenAttached()) {
        noScreen();
        return;
    }
    // Nothing times out while the window is open. A pass already reported is not sent again.
    session().stopCountdown();
    // A window still open is disconnected before it closes, so its closing does not report
    // closedWithoutVerdict and restart the countdown.
    if (m_window) {
        m_window->disconnect(this);
        m_window->close();
    }
    // The prepared window is used once and then dropped; every later opening builds a new one.
    m_window = m_preparedWindow ? m_preparedWindow.data() : new ScreenTestWindowController(this);
    m_preparedWindow = nullptr;
    connect(m_window, &ScreenTestWindowController::closedWithoutVerdict, this,
            [this] { windowClosedWithoutVerdict(); });
    m_window->showWindow();
}

void DisplayViewController::noScreen()
{
    // A machine without a screen has nothing to show the dead-pixel screens on.
    m_hint->setText(Localized::text(QStringLiteral("Display_No_Screen")));
    // The session is also marked not available, so the item is settled even though no window can
    // open.
    m_screenTestButton->setEnabled(false);
    session().notAvailable();
}

void DisplayViewController::windowClosedWithoutVerdict()
{
    // The operator left the window: the countdown runs again, so a run is not held up.
    if (testing()) startAutoRun();
}
