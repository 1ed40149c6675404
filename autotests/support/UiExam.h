#pragma once
// Test helpers for the pages: a simulated machine, an exam set up as the
// login would leave it, and a clean auto-run state between tests.
#include "core/app/DeviceFactsProvider.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/ExamOrder.h"
#include "core/base/Settings.h"
#include "hardware/getInfo.h"
#include "platform/MachineProfile.h"
#include "tests/common/ItemPage.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QVariantMap>

namespace UiExam {

// The automatic items the service gives a 16-inch MacBook Pro.
inline QList<int> macBookProItems()
{
    return {1001, 1022, 1002, 1024, 1025, 1026, 1019, 1038, 1021, 1003, 1004, 1005, 1006,
            1007, 1027, 1008, 1028, 1012, 1018, 1013, 1020, 1014, 1015, 1016, 1017, 1023};
}

// A fresh shared state, no run, no hooks; alerts answered with their first
// button; the service pointed at a closed loopback port unless a stand-in
// is applied afterwards.
inline void reset()
{
    AutoRunControl &run = AutoRunControl::AutoRun();
    run.setRunning(false);
    run.setComplete(false);
    run.setStartSecond(15);
    AppDelegate::shared().resetForTesting();
    ItemPage::setStartHookForTesting({});
    ItemPage::setTickIntervalForTesting(0);
    Settings::instance().apiBase = QStringLiteral("https://127.0.0.1:9/");
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
    Alerts::clearHistory();
    installDeviceFactsProvider();
}

// The simulated machine's device facts in the shared state.
inline bool loadMachine(const QString &profile = QStringLiteral("macbookpro-intel-touchbar"))
{
    if (!MachineProfile::load(profile, nullptr)) return false;
    getInfo::Options o;
    o.lookupModelName = false;
    o.collectGpuReport = false;
    o.acceleratorPause = false;
    AppDelegate::shared().deviceInfo = std::make_shared<getInfo>(o);
    return true;
}

// The exam as a successful login leaves it.
inline void setUpExam(const QList<int> &autoItems, const QString &token = QStringLiteral("ui-exam-token"))
{
    AppDelegate &d = AppDelegate::shared();
    QVariantList codes;
    for (int c : autoItems) codes << c;
    const QVariantMap rule{{QStringLiteral("EXAM_AUTO_ITEMS"), codes}, {QStringLiteral("EXAM_MANUAL_ITEMS"), QVariantList{}}};
    QString model = QStringLiteral("MacBookPro16,1"), cpu = QStringLiteral("Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz");
    if (d.deviceInfo) {
        model = d.deviceInfo->sysModelID();
        cpu = d.deviceInfo->sysProcessorName();
    }
    ExamOrder::setExamOrder(rule, model, cpu);
    d.ExamToken = token;
}

// The ITEM_ID of a recorded exam update, whatever the form nesting.
inline int itemIdOf(const QJsonValue &v)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.contains(QStringLiteral("ITEM_ID"))) return o.value(QStringLiteral("ITEM_ID")).toVariant().toInt();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (int id = itemIdOf(it.value())) return id;
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray())
            if (int id = itemIdOf(e)) return id;
    }
    return 0;
}

} // namespace UiExam
