#include "tests/input/ForceTouchViewController.h"
#include "platform/Platform.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include "platform/InputEvents.h"
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

ForceTouchViewController::ForceTouchViewController(QWidget *parent)
    : TestItemViewController(QStringLiteral("ForceTouch"), QStringLiteral("Force Touch"), QStringLiteral("Force Touch"), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_message = new QLabel(contentArea());
    m_message->setObjectName(QStringLiteral("tfForceTouchPressure"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();
    layout->addWidget(m_message);
    auto *bars = new QHBoxLayout();
    bars->setSpacing(2);
    for (int i = 0; i < LevelBars; ++i) {
        auto *bar = new QLabel(contentArea());
        bar->setFixedSize(10, 60);
        bar->setStyleSheet(QStringLiteral("background: white; border: 1px solid #ccc;"));
        bars->addWidget(bar);
        m_levelArray << bar;
    }
    layout->addStretch(1);
    layout->addLayout(bars);
    layout->addStretch(1);
    m_metesTimer = new QTimer(this);
    m_metesTimer->setInterval(50);
    connect(m_metesTimer, &QTimer::timeout, this, [this] { setPressureImage(); });
    m_metesTimer->start();
    connect(&Platform::inputEvents(), &InputEvents::pressureChanged, this, [this](float p) { pressureEvent(p); });
}

void ForceTouchViewController::setPressureImage()
{
    if (!m_pressure) return;
    const int lit = ForceTouchSlots::barsLit(*m_pressure, int(m_levelArray.size()));
    if (lit == m_barsLit) return;
    m_barsLit = lit;
    for (int k = 0; k < m_levelArray.size(); ++k)
        m_levelArray[k]->setStyleSheet(k < lit ? QStringLiteral("background: #007aff; border: 1px solid #ccc;")
                                               : QStringLiteral("background: white; border: 1px solid #ccc;"));
}

void ForceTouchViewController::resetOnAppear()
{
    m_message->hide();
    m_slots.reset();
}

void ForceTouchViewController::cleanUpOnDisappear()
{
    m_monitoring = false;
    Platform::inputEvents().operatorStops(itemKey());
}

void ForceTouchViewController::StartButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    if (testing()) {
        setTesting(false);
        stopAutoRun();
        SetStatusForButton(StartButton(), stopStatus());
        return;
    }
    if (d.rowStatus(CheckKey()) != -1) TableViewController::NotTestedBox(itemKey());
    m_message->hide();
    setTesting(true);
    SetStatusForButton(StartButton(), QStringLiteral("Testing"));
    startAutoRun();
    log(QStringLiteral("MacBookInfoDict: %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(d.MacBookInfoDict)).toJson(QJsonDocument::Compact))),
        LogLevelInfo);
    if (modelInfoFlag(d.MacBookInfoDict, QStringLiteral("FORCE_TOUCH"))) {
        Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Force_Touch")), QString(), {}, true}, [](int) {});
        // A new monitor for this run, with empty slots: nothing from an earlier run counts.
        m_slots.reset();
        m_monitoring = true;
        Platform::inputEvents().operatorStarts(itemKey());
        runStartHook();
        return;
    }
    TableViewController::NotAvailableBox(itemKey());
    NotificationCenter::defaultCenter().post(QStringLiteral("arrayUpdated"));
    SetStatusForButton(StartButton(), QStringLiteral("NotAvailable"));
    setTesting(false);
    stopAutoRun();
    m_message->setText(Localized::text(QStringLiteral("Force Touch Not Available")));
    m_message->show();
    Alerts::beginSheet(this, {Localized::text(QStringLiteral("ALERT_Force_Touch_Not_Supported")), QString(), {}, true}, [](int) {});
    // An automatic run moves on without waiting for the operator to close the sheet.
    if (AutoRunControl::AutoRun().Running()) queueHandOver();
}

void ForceTouchViewController::pressureEvent(float pressure)
{
    if (!m_monitoring) return;
    m_pressure = pressure;
    // Pressure after the run ended (a failure, a stop) counts for nothing.
    if (!testing()) return;
    if (m_slots.pressure(pressure) && AppDelegate::shared().rowStatus(CheckKey()) != 1) DoneButtonPressed();
}

bool ForceTouchViewController::handOverAfterPass() const
{
    const int row = AppDelegate::shared().rowStatus(CheckKey());
    return (row == 1 || row == -2) && AutoRunControl::AutoRun().Running();
}

void ForceTouchViewController::timeOut()
{
    if (AppDelegate::shared().rowStatus(CheckKey()) != -2) {
        FailButtonPressed();
        return;
    }
    if (AutoRunControl::AutoRun().Running()) {
        const int row = CheckKey();
        AppDelegate::shared().setTabNumberAndPost(TabViewController::getTabNumWithTableRowNew(row + 2));
    }
}
