#pragma once
// Test helpers for the pages: a simulated machine, an exam set up as the
// login would leave it, and a clean auto-run state between tests.
#include "core/app/DeviceFactsProvider.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/ExamOrder.h"
#include "core/base/Quitting.h"
#include "core/base/Settings.h"
#include "hardware/getInfo.h"
#include "platform/sim/MachineProfile.h"
#include "tests/common/ItemPage.h"
#include "CorvanePaths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace UiExam {

// The automatic items the service gives a 16-inch MacBook Pro, as the
// stand-in's list has them (standin/models.json), never a copy of it.
inline QList<int> macBookProItems()
{
    static const QList<int> items = [] {
        const QString path = QFileInfo(QStringLiteral(CORVANE_STANDIN_SCRIPT)).dir().filePath("models.json");
        QFile file(path);
        QList<int> codes;
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject model = QJsonDocument::fromJson(file.readAll())
                                          .object()
                                          .value(QLatin1String("models"))
                                          .toObject()
                                          .value(QLatin1String("MacBookPro16,1"))
                                          .toObject();
            for (const QJsonValue &v : model.value(QLatin1String("EXAM_AUTO_ITEMS")).toArray()) codes << v.toInt();
        }
        // Every page test builds its exam from this list: without it none can run.
        if (codes.isEmpty()) qFatal("no MacBookPro16,1 automatic items in %s", qPrintable(path));
        return codes;
    }();
    return items;
}

// A fresh shared state, no run; alerts answered with their first
// button; the service pointed at a closed loopback port unless a stand-in
// is applied afterwards.
inline void reset()
{
    Quitting::resetForTesting();   // a test that closed its window began a quit
    AutoRunControl &run = AutoRunControl::AutoRun();
    run.setRunning(false);
    run.setComplete(false);
    run.setStartSecond(15);
    AppDelegate::shared().resetForTesting();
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
    const QVariantMap rule{{QStringLiteral("EXAM_AUTO_ITEMS"), codes},
                           {QStringLiteral("EXAM_MANUAL_ITEMS"), QVariantList{}}};
    QString model = QStringLiteral("MacBookPro16,1"), cpu = QStringLiteral("Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz");
    if (d.deviceInfo) {
        model = d.deviceInfo->sysModelID();
        cpu = d.deviceInfo->sysProcessorName();
    }
    ExamOrder::setExamOrder(rule, model, cpu);
    d.ExamToken = token;
    // The model information the stand-in service gives these models.
    const bool pro = model == QLatin1String("MacBookPro16,1"), book = model.startsWith(QLatin1String("MacBook"));
    d.MacBookInfoDict = {{QStringLiteral("TOUCH_BAR"), pro ? 1 : 0}, {QStringLiteral("FORCE_TOUCH"), book ? 1 : 0}};
}

// A recorded exam update read from its raw body. Only the form the service
// reads is accepted: one item as EXAM_ITEMS[][...] pairs in ascending key
// order, then the token and the serial; anything else gives nothing.
struct ExamUpdate {
    int itemId = 0;
    int result = 0;
    QString token;
    QString imei;
};
inline std::optional<ExamUpdate> examUpdateOf(const QJsonObject &request)
{
    static const QRegularExpression shape(
        QStringLiteral("^EXAM_ITEMS%5B%5D%5BEXAM_TIME%5D=0&EXAM_ITEMS%5B%5D%5BITEM_ID%5D=([0-9]+)"
                       "&EXAM_ITEMS%5B%5D%5BREASON%5D=&EXAM_ITEMS%5B%5D%5BRESULT%5D=(-2|0|1)"
                       "&EXAM_TOKEN=([A-Za-z0-9._~%-]*)&IMEI=([A-Za-z0-9._~%-]*)$"));
    if (request.contains(QStringLiteral("error"))) return std::nullopt;   // the stand-in refused it
    const QRegularExpressionMatch m = shape.match(request.value(QStringLiteral("body")).toString());
    if (!m.hasMatch()) return std::nullopt;
    return ExamUpdate{m.captured(1).toInt(), m.captured(2).toInt(), QUrl::fromPercentEncoding(m.captured(3).toLatin1()),
                      QUrl::fromPercentEncoding(m.captured(4).toLatin1())};
}

// An extra-results record (API type 14), which shares the exam update's path.
inline bool isExtraResults(const QJsonObject &request)
{
    return request.value(QStringLiteral("body")).toString().startsWith(QLatin1String("EXAM_EXTRAS"));
}

}   // namespace UiExam
