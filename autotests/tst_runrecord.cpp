// What the services hear during a whole auto-run, on every Mac profile: the
// requests with their decoded bodies, and the pages' trace
// lines in order, against a golden record. Page code
// may change shape; this record must not.
#include "autotests/support/GoldenFile.h"
#include "autotests/support/PartnerRoad.h"
#include "autotests/support/StandIn.h"
#include "core/app/AppLaunch.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/app/StartUp.h"
#include "core/app/TopViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "tests/common/ItemPage.h"
#include <QJsonDocument>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// Values that change from run to run, whatever the code, masked; numbers
// as the text a form carries, so that records of either encoding compare.
void maskVarying(QJsonValue &v)
{
    if (v.isDouble()) {
        v = QString::number(v.toDouble(), 'g', 17);
        return;
    }
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            static const QStringList varying{QStringLiteral("EXAM_TOKEN"), QStringLiteral("TIME"),
                                             QStringLiteral("DATE"), QStringLiteral("TIMESTAMP")};
            // Readings of the load items depend on how far the simulated
            // machine had warmed when the page was passed.
            static const QRegularExpression reading(QStringLiteral("(Temperature|Speed|Fan_Log)"));
            if (varying.contains(it.key()) || it.key().contains(reading)) {
                it.value() = QStringLiteral("<varies>");
                continue;
            }
            QJsonValue inner = it.value();
            maskVarying(inner);
            it.value() = inner;
        }
        v = o;
    } else if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            QJsonValue inner = a[i];
            maskVarying(inner);
            a[i] = inner;
        }
        v = a;
    }
}

// Requests in the order of their compact text.
QJsonArray sortedByText(const QJsonArray &requests)
{
    QStringList texts;
    for (const QJsonValue &r : requests)
        texts << QString::fromUtf8(QJsonDocument(r.toObject()).toJson(QJsonDocument::Compact));
    texts.sort();
    QJsonArray sorted;
    for (const QString &t : texts) sorted << QJsonDocument::fromJson(t.toUtf8()).object();
    return sorted;
}

class RunRecord : public ::testing::TestWithParam<const char *> {};

TEST_P(RunRecord, WholeAutoRunSendsTheGoldenRequests)
{
    const char *profile = GetParam();
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    // The partner's pre-check sends the marketing name known at that moment:
    // the family name while the product-page lookup still runs. A late
    // product page makes that the case in every run.
    standIn.script({{"path", "/vendor/sp/product"}, {"delay", 1.5}});
    ASSERT_TRUE(MachineProfile::load(QString::fromLatin1(profile), nullptr));
    AppDelegate::shared().resetForTesting();
    AppLaunch::shared().resetForTesting();
    Sim::desktop().quitHandler = [](int) {};
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
    TimerClock fast(20);
    // An item that decided at its start (the battery health) is not pressed again.
    const ItemPageHost host{.clock = &fast, .itemStarted = [](ItemPage &page) {
                                if (page.testing()) page.DoneButtonPressed();
                            }};

    bool complete = false;
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                     [&complete](const QString &name, const QVariantMap &) {
                         if (name == QLatin1String("AutoRunComplete")) complete = true;
                     });
    MainWindow window(host);
    PartnerRoad::walk(window);
    startInWindow(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.splitView() != nullptr; }, 30000));
    const int order = int(AppDelegate::shared().TestOrderArray.value_or(QList<int>{}).size());
    ASSERT_GT(order, 0);

    window.splitView()->left()->top()->AutoRunButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete; }, 120000)) << profile;
    ASSERT_TRUE(standIn.waitForRequests(QStringLiteral("/api/app/exam/end"), order, 20000));
    // Every trace line has left (they leave once a second).
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const ZevLogSender &log = ZevLogSender::sharedInstance();
            return log.queuedLines().isEmpty() && log.pendingBatchSize() == 0;
        },
        20000));
    // Until no request has come for a second: late ones show in the record.
    for (qsizetype seen = -1; seen != standIn.requests().size();) {
        seen = standIn.requests().size();
        QTest::qWait(1000);
    }

    // Requests sent together (the three audio rows, say) may overtake each
    // other on the way, so the requests of each path are compared as a sorted
    // list; the order in which the pages reported is in their trace lines.
    QJsonObject record;
    QJsonArray pageLines;
    const QJsonArray all = standIn.requests();
    QHash<QString, QJsonArray> bodies;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QJsonObject r = all.at(i).toObject();
        const QString path = r.value("path").toString();
        if (path.endsWith(QLatin1String("/upload_log"))) {
            for (const QJsonValue &line : r.value("json").toObject().value("DATA").toArray()) {
                const QString text = line.toObject().value("MESSAGE").toString();
                if (text.endsWith(QLatin1String(" View Did Appear")) || text.endsWith(QLatin1String(" Done"))
                    || text.endsWith(QLatin1String(" Failed")))
                    pageLines << text;
            }
            continue;
        }
        // The exam's results; the launch's requests and the login body have
        // tests of their own.
        if (!path.startsWith(QLatin1String("/api/app/exam/")) || path.endsWith(QLatin1String("/exam/start"))) continue;
        QJsonObject kept{{"method", r.value("method")}, {"query", r.value("query")}};
        for (const char *k : {"form", "json"})
            if (r.contains(QLatin1String(k))) {
                QJsonValue body = r.value(QLatin1String(k));
                // An exam log's JSON text, read as the service reads it.
                if (QJsonObject form = body.toObject(); form.value("EXAM_LOG_JSON").isString()) {
                    const QJsonDocument log = QJsonDocument::fromJson(form.value("EXAM_LOG_JSON").toString().toUtf8());
                    if (!log.isNull()) {
                        form["EXAM_LOG_JSON"] = log.isArray() ? QJsonValue(log.array()) : QJsonValue(log.object());
                        body = form;
                    }
                }
                maskVarying(body);
                kept[QLatin1String(k)] = body;
            }
        bodies[path] << kept;
    }
    for (auto it = bodies.begin(); it != bodies.end(); ++it) record[it.key()] = sortedByText(it.value());
    record[QStringLiteral("page trace lines")] = pageLines;

    const QString goldenName = QStringLiteral("autorun-%1.json").arg(profile);
    // Regenerating writes the record from this run; review its diff before committing.
    if (GoldenFile::updating()) { ASSERT_TRUE(GoldenFile::write(goldenName, record)) << qPrintable(goldenName); }
    const QByteArray goldenText = GoldenFile::read(goldenName);
    ASSERT_FALSE(goldenText.isEmpty()) << qPrintable(GoldenFile::path(goldenName));
    const QJsonObject golden = QJsonDocument::fromJson(goldenText).object();
    EXPECT_EQ(record.keys(), golden.keys()) << profile;
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        const QJsonArray got = record.value(it.key()).toArray();
        QJsonValue wanted = it.value();
        maskVarying(wanted);
        const QJsonArray want =
            it.key() == QLatin1String("page trace lines") ? wanted.toArray() : sortedByText(wanted.toArray());
        EXPECT_EQ(got.size(), want.size()) << profile << " " << qPrintable(it.key());
        for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
            EXPECT_EQ(got.at(i), want.at(i)) << profile << " " << qPrintable(it.key()) << " #" << i << ":\n"
                                             << QJsonDocument(QJsonArray{got.at(i)}).toJson().constData();
    }
    // Regenerating on this tree would leave the file byte for byte as it is.
    if (!HasFailure()) {
        EXPECT_EQ(GoldenFile::difference(goldenText, record), "")
            << goldenName.toStdString() << " is not in its writer's layout: regenerate it (docs/item-pages.md)";
    }

    Alerts::setResponder(nullptr);
    Sim::desktop().quitHandler = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Macs, RunRecord,
                         ::testing::Values("macbookpro-intel-touchbar", "macbookair-m1", "imac-intel",
                                           "macmini-intel"));

}   // namespace
