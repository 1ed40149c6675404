// Auto-run over the main window: a whole exam on the simulated MacBook Pro
// against the stand-in service, and the top bar's start, stop and end.
#include "autotests/support/StandIn.h"
#include "autotests/support/UiExam.h"
#include "autotests/support/UiWindowTest.h"
#include "core/app/AppLaunch.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/app/TopViewController.h"
#include "core/base/CustomAPI.h"
#include "core/base/LoadProcesses.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Localized.h"
#include "core/base/TabViewController.h"
#include "core/base/TableRowToTabNum.h"
#include "core/base/TableViewController.h"
#include "hardware/getDiskInfo.h"
#include "platform/Platform.h"
#include "platform/Sysctl.h"
#include "platform/sim/SimPlatform.h"
#include "tests/input/TouchPadViewController.h"
#include "tests/ports/UsbViewController.h"
#include <QPushButton>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <iostream>
#include <memory>

namespace {

class AutoRunTest : public UiWindowTest {
public:
    SplitViewController *openSplitViewForTest(ItemPageHost host) { return openSplitView(std::move(host)); }
};

// Every page passes as soon as it starts: stand-in pages by their verdict,
// the trackpad by touching all of its cells.
ItemPageHost passEveryItem()
{
    return {.itemStarted = [](ItemPage &page) {
        QTimer::singleShot(5, &page, [p = &page] {
            if (auto *tp = qobject_cast<TouchPadViewController *>(p)) {
                QList<QPointF> all;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c) all << QPointF(0.1 + 0.2 * c, 0.1 + 0.2 * r);
                tp->touchesAtNormalizedPositions(all);
            } else if (p->testing()) {   // an item that decided at its start is not pressed again
                p->DoneButtonPressed();
            }
        });
    }};
}

TEST_F(AutoRunTest, WholeExamReportsEveryItemInOrderAndCompletesOnce)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam(UiExam::macBookProItems());
    AppDelegate &d = AppDelegate::shared();
    const QList<int> order = d.TestOrderArray.value();
    ASSERT_GT(order.size(), 15);

    SplitViewController *split = openSplitView(passEveryItem());
    QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    split->left()->top()->AutoRunButton()->click();
    ASSERT_TRUE(AutoRunControl::AutoRun().Running());

    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!AutoRunControl::AutoRun().Running()); }, 60000));
    EXPECT_EQ(UiExam::countPosts(posts, "AutoRunComplete"), 1);
    EXPECT_EQ(split->left()->top()->buttonStatus(), "AutoRun");

    // Every item row passed, but S.M.A.R.T. and system information: this window's machine read no
    // disks at launch, so the one has nothing to judge and the other no disk capacity to confirm:
    // both are not available. The questionnaire waits for its answers.
    const QSet<int> noDiskCodes{ItemCodes::reporterCodeTable().value(QStringLiteral("DiskSMART")),
                                ItemCodes::reporterCodeTable().value(QStringLiteral("SystemInfo"))};
    for (int row = 0; row < d.allKeys.size(); ++row) {
        const QString key = d.allKeys.at(row);
        if (key == "separator" || key == "QuarrowCosmetics" || key == "ContactPage" || key == "WarrantyPage") continue;
        EXPECT_EQ(d.checkKeys.value(row), key == "DiskSMART" || key == "SystemInfo" ? -2 : 1) << key.toStdString();
    }
    for (int code : order)
        EXPECT_EQ(d.ExamResult.value(QString::number(code)), noDiskCodes.contains(code) ? -2 : 1) << code;
    // The run ended on the questionnaire's page.
    EXPECT_EQ(split->tabView()->identifierAt(split->tabView()->selectedIndex()), "QuarrowCosmetics");

    ASSERT_TRUE(standIn.waitForRequests("/api/app/exam/end", int(order.size()), 20000));
    QTest::qWait(200);
    const QJsonArray all = standIn.requests();
    QList<int> updates;
    int ends = 0;
    for (const QJsonValue &v : all) {
        const QJsonObject r = v.toObject();
        const QString path = r.value("path").toString();
        const QJsonObject form = r.value("form").toObject();
        if (path == "/api/app/exam/update" && UiExam::isExtraResults(r)) {
            continue;   // an item's extra facts (Touch ID, the battery), not a result update
        } else if (path == "/api/app/exam/update") {
            const auto update = UiExam::examUpdateOf(r);
            ASSERT_TRUE(update) << r.value("body").toString().toStdString();
            updates << update->itemId;
            EXPECT_EQ(update->token, "ui-exam-token");
            EXPECT_EQ(update->imei, d.deviceInfo->sysSerialNumber());
        } else if (path == "/api/app/exam/end") {
            ++ends;
            // Each exam end follows its item's update.
            EXPECT_LE(ends, updates.size());
            EXPECT_EQ(form.value("EXAM_TOKEN").toString(), "ui-exam-token");
        }
    }
    // One update per exam item; items reported at the same moment (the three
    // audio rows) may reach the service in either order.
    QList<int> sortedUpdates = updates, sortedOrder = order;
    std::sort(sortedUpdates.begin(), sortedUpdates.end());
    std::sort(sortedOrder.begin(), sortedOrder.end());
    EXPECT_EQ(sortedUpdates, sortedOrder);
    EXPECT_EQ(ends, order.size());
    for (const AlertSpec &a : Alerts::history())   // no service error on the way
        EXPECT_TRUE(a.sheet) << a.message.toStdString();
}

// The exam service goes away in the middle of a run (refusing connections, or
// reading requests and dropping them unanswered) and comes back: every result
// reaches it once, in the order reported, with the body it had; the operator
// gets one alert for the outage.
void runThroughAnOutage(AutoRunTest &test, const char *how)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam(UiExam::macBookProItems());
    const QList<int> order = AppDelegate::shared().TestOrderArray.value();
    const auto resultUpdates = [&](bool dropped) {
        QJsonArray out;
        for (const QJsonValue &r : standIn.requests("/api/app/exam/update"))
            if (r["dropped"].toBool() == dropped && !UiExam::isExtraResults(r.toObject())) out.append(r);
        return out;
    };

    SplitViewController *split = test.openSplitViewForTest(passEveryItem());
    split->left()->top()->AutoRunButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return resultUpdates(false).size() >= 3; }, 30000));
    const int before = int(resultUpdates(false).size());
    ASSERT_FALSE(
        standIn.control("POST", "/_standin/outage", QStringLiteral(R"({"seconds": 4, "how": "%1"})").arg(how).toUtf8())
            .isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!AutoRunControl::AutoRun().Running()); }, 60000));
    const auto delivered = [&](const QString &path) {
        QSet<QString> seen;
        int n = 0;
        for (const QJsonValue &r : standIn.requests(path))
            if (!r["dropped"].toBool() && !UiExam::isExtraResults(r.toObject())) {
                ++n;
                seen.insert(r["body"].toString());
            }
        return std::pair<int, int>(n, int(seen.size()));
    };
    const bool allArrived =
        QTest::qWaitFor([&] { return delivered("/api/app/exam/end").first >= order.size(); }, 30000);
    QTest::qWait(300);
    // What the stand-in recorded, for the record of this run.
    int generic = 0;
    for (const AlertSpec &a : Alerts::history()) generic += a.message == Localized::text("ALERT_API_Fail_Title");
    std::cout << "[outage " << how << "] exam items " << order.size() << "; result updates answered before the outage "
              << before << "; in all: " << delivered("/api/app/exam/update").first << " result updates answered ("
              << delivered("/api/app/exam/update").second << " different), " << delivered("/api/app/exam/end").first
              << " exam ends answered, " << resultUpdates(true).size()
              << " result updates read and dropped; alerts: " << generic << " generic service alerts, "
              << Alerts::history().size() << " in all" << std::endl;
    ASSERT_TRUE(allArrived) << "every result's exam end reached the service";
    EXPECT_TRUE(ResultOutbox::shared().isEmpty());

    // Results and ends alternate, each result once, in the order of the
    // list (the three audio rows report at one moment, in any order).
    QList<int> ids;
    QHash<int, QString> bodies;
    QString last;
    for (const QJsonValue &v : standIn.requests()) {
        const QJsonObject r = v.toObject();
        const QString path = r["path"].toString();
        if (r["dropped"].toBool() || UiExam::isExtraResults(r)) continue;
        if (path == "/api/app/exam/update") {
            const auto update = UiExam::examUpdateOf(r);
            ASSERT_TRUE(update) << r["body"].toString().toStdString();
            EXPECT_NE(last, path) << "an update without its end before it";
            ids << update->itemId;
            bodies.insert(update->itemId, r["body"].toString());
            last = path;
        } else if (path == "/api/app/exam/end") {
            EXPECT_EQ(last, "/api/app/exam/update") << "an end without its update";
            last = path;
        }
    }
    QList<int> sortedIds = ids, sortedOrder = order;
    std::sort(sortedIds.begin(), sortedIds.end());
    std::sort(sortedOrder.begin(), sortedOrder.end());
    EXPECT_EQ(sortedIds, sortedOrder) << "each result once";
    const QSet<int> audio{ItemCodes::reporterCodeTable().value("Microphone"),
                          ItemCodes::reporterCodeTable().value("LeftSpeaker"),
                          ItemCodes::reporterCodeTable().value("RightSpeaker")};
    for (int i = 1; i < ids.size(); ++i)
        if (!(audio.contains(ids[i]) && audio.contains(ids[i - 1])))
            EXPECT_LT(order.indexOf(ids[i - 1]), order.indexOf(ids[i])) << ids[i - 1] << " before " << ids[i];
    // What the service did not answer went again unchanged.
    const QJsonArray dropped = resultUpdates(true);
    for (const QJsonValue &r : dropped) {
        const auto update = UiExam::examUpdateOf(r.toObject());
        ASSERT_TRUE(update);
        EXPECT_EQ(r["body"].toString(), bodies.value(update->itemId)) << update->itemId;
    }
    int droppedEnds = 0;
    for (const QJsonValue &r : standIn.requests("/api/app/exam/end"))
        if (r["dropped"].toBool()) {
            ++droppedEnds;
            EXPECT_EQ(r["body"].toString(), standIn.requests("/api/app/exam/end").at(0)["body"].toString());
        }
    if (QLatin1String(how) == QLatin1String("drop")) EXPECT_GT(dropped.size() + droppedEnds, 0) << "the outage was met";

    int waiting = 0;
    for (const AlertSpec &a : Alerts::history()) {
        EXPECT_NE(a.message, Localized::text("ALERT_API_Fail_Title"));
        if (a.message == Localized::text("ALERT_Results_Waiting_Title")) ++waiting;
    }
    EXPECT_EQ(waiting, 1) << "one alert for the outage";
}

TEST_F(AutoRunTest, ResultsReportedWhileTheServiceDropsRequestsAllArriveOnceInOrder)
{
    runThroughAnOutage(*this, "drop");
}

TEST_F(AutoRunTest, ResultsReportedWhileTheServiceRefusesConnectionsAllArriveOnceInOrder)
{
    runThroughAnOutage(*this, "refuse");
}

// The quit begins (as SIGTERM begins it) during an auto-run while the exam
// service is away, and the test brings the service back at a known moment of
// the quit's last chance (made long here, so that each row leaves the outbox
// seconds to deliver whatever the machine's speed): what was judged before the
// quit arrives, each request once; after the quit no item starts or is judged,
// and no load process starts. The service either refuses connections until
// it is back, or first holds the try under way at the quit unanswered (its
// connection stays open past the end) and refuses the rest.
struct QuitRow {
    int backAfterMs;
    bool held;
};

void PrintTo(const QuitRow &row, std::ostream *os)
{
    *os << (row.held ? "try under way held, " : "") << "back after " << row.backAfterMs << " ms";
}

class AutoRunQuitTest : public AutoRunTest, public ::testing::WithParamInterface<QuitRow> {};

constexpr int kTestLastChanceMs = 8000;

TEST_P(AutoRunQuitTest, TheQuitStopsTheRunAndDeliversOnlyWhatWasJudgedBefore)
{
    const auto [backAfterMs, held] = GetParam();
    // Shorter than a try's own time-out, so a held try that nobody gives up outlasts it.
    ASSERT_LT(kTestLastChanceMs, CustomAPI::FormTimeoutMs);
    ASSERT_LE(backAfterMs + 3000, kTestLastChanceMs) << "the row must leave the outbox seconds to deliver";
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam(UiExam::macBookProItems());
    AppDelegate &d = AppDelegate::shared();
    struct Restore {
        ~Restore()
        {
            Sim::desktop().quitHandler = nullptr;
            AppLaunch::setFinalResultsMsForTesting(0);
            AppLaunch::shared().resetForTesting();
            ResultOutbox::shared().resetForTesting();
        }
    } restore;
    AppLaunch::setFinalResultsMsForTesting(kTestLastChanceMs);
    QList<int> quits;
    Sim::desktop().quitHandler = [&quits](int status) { quits << status; };

    bool quitting = false;
    int startedInTheQuit = 0;
    ItemPageHost host = passEveryItem();
    host.itemStarted = [passEvery = host.itemStarted, &quitting, &startedInTheQuit](ItemPage &page) {
        startedInTheQuit += quitting;
        passEvery(page);
    };
    const auto judged = [&d] {
        QSet<int> codes;
        for (auto it = d.ExamResult.cbegin(); it != d.ExamResult.cend(); ++it)
            if (it.value() != -1) codes << it.key().toInt();
        return codes;
    };
    const auto heldRequests = [&standIn] {
        QJsonArray out;
        for (const QJsonValue &r : standIn.requests())
            if (r["held"].toBool()) out.append(r);
        return out;
    };
    SplitViewController *split = openSplitViewForTest(host);
    // Away until the test itself brings it back.
    const QByteArray refuse = R"({"seconds": 120, "how": "refuse", "prefixes": ["/api/app/"]})";
    ASSERT_FALSE(standIn.control("POST", "/_standin/outage", refuse).isEmpty());
    split->left()->top()->AutoRunButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ResultOutbox::shared().isAway() && judged().size() >= 2; }, 30000));
    if (held) {
        // The next try is read and held unanswered; the tries after it are refused.
        ASSERT_FALSE(
            standIn.control("POST", "/_standin/outage", R"({"seconds": 120, "how": "hold", "prefixes": ["/api/app/"]})")
                .isEmpty());
        ResultOutbox::shared().retryNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !heldRequests().isEmpty(); }, 10000)) << "no try was held";
        ASSERT_FALSE(standIn.control("POST", "/_standin/outage", refuse).isEmpty());
    }

    // The service comes back backAfterMs after the last chance began.
    bool serviceBack = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!ResultOutbox::shared().inLastChance()) return;
        watch.stop();
        QTimer::singleShot(backAfterMs, Qt::PreciseTimer, &watch, [&] {
            serviceBack = !standIn.control("POST", "/_standin/outage", R"({"seconds": 0})").isEmpty();
        });
    });
    watch.start();

    // As the signal's notifier does: the quit runs inside an event of the main loop.
    QSet<int> judgedBefore;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        judgedBefore = judged();
        quitting = true;
        AppLaunch::shared().terminate(0);
        loop.quit();
    });
    loop.exec();
    ASSERT_EQ(quits, QList<int>{0});
    ASSERT_TRUE(serviceBack) << "the service was not brought back within the last chance";
    // What the events still queued at the quit's end would do.
    QTest::qWait(100);

    QSet<int> delivered;
    QList<int> deliveredInOrder;
    QSet<QString> answeredBodies;
    for (const QJsonValue &r : standIn.requests())
        if (!r["dropped"].toBool() && !r["held"].toBool()) answeredBodies << r["body"].toString();
    for (const QJsonValue &r : standIn.requests("/api/app/exam/update"))
        if (const auto update = UiExam::examUpdateOf(r.toObject());
            update && !r["dropped"].toBool() && !r["held"].toBool() && !UiExam::isExtraResults(r.toObject())) {
            delivered << update->itemId;
            deliveredInOrder << update->itemId;
        }
    const auto listed = [](QSet<int> codes) {
        QList<int> sorted(codes.begin(), codes.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList out;
        for (int c : sorted) out << QString::number(c);
        return out.join(' ').toStdString();
    };
    std::cout << "[quit in a run, " << (held ? "try under way held, " : "") << "service back " << backAfterMs
              << " ms into the last chance of " << kTestLastChanceMs
              << " ms] judged before the quit: " << judgedBefore.size() << " items (" << listed(judgedBefore)
              << "); judged in all: " << judged().size() << "; results at the service: " << delivered.size() << " ("
              << listed(delivered) << "); items started during the quit: " << startedInTheQuit << std::endl;
    EXPECT_EQ(listed(judgedBefore - delivered), "") << "results judged before the quit did not arrive";
    EXPECT_TRUE(ResultOutbox::shared().isEmpty()) << ResultOutbox::shared().waitingRequests() << " requests left";
    EXPECT_EQ(deliveredInOrder.size(), delivered.size()) << "a result reached the service twice";
    EXPECT_EQ(listed(delivered - judgedBefore), "") << "results of items judged during the quit reached the service";
    EXPECT_EQ(listed(judged() - judgedBefore), "") << "items judged during the quit";
    EXPECT_EQ(startedInTheQuit, 0);
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    if (held) {
        // The held try went again unchanged, and was then answered.
        const QJsonArray heldOnes = heldRequests();
        ASSERT_EQ(heldOnes.size(), 1);
        EXPECT_TRUE(answeredBodies.contains(heldOnes.at(0)["body"].toString())) << "the held try was not sent again";
    }
}

INSTANTIATE_TEST_SUITE_P(ServiceBack, AutoRunQuitTest,
                         ::testing::Values(QuitRow{500, false}, QuitRow{2500, false}, QuitRow{4500, false},
                                           QuitRow{500, true}, QuitRow{2500, true}, QuitRow{4500, true}),
                         [](const ::testing::TestParamInfo<QuitRow> &row) {
                             return std::string(row.param.held ? "HeldTry" : "") + "After"
                                    + std::to_string(row.param.backAfterMs) + "ms";
                         });

// The service lists items twice: each is kept once, and auto-run walks to the end.
TEST_F(AutoRunTest, DuplicateItemCodesAreWalkedToTheEnd)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam({1008, 1012, 1008, 1018, 1012, 1008});
    AppDelegate &d = AppDelegate::shared();
    ASSERT_EQ(d.TestOrderArray.value(), (QList<int>{1008, 1012, 1018}));
    SplitViewController *split = openSplitView(passEveryItem());
    QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    split->left()->top()->AutoRunButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!AutoRunControl::AutoRun().Running()); }, 30000));
    EXPECT_EQ(UiExam::countPosts(posts, "AutoRunComplete"), 1);
    for (const char *key : {"USB", "Bluetooth", "WiFi"}) EXPECT_EQ(d.rowStatus(d.rowOfKey(key)), 1) << key;
    EXPECT_EQ(split->tabView()->identifierAt(split->tabView()->selectedIndex()), "QuarrowCosmetics");
}

TEST_F(AutoRunTest, CompleteWithoutARunStartsNothing)
{
    UiExam::setUpExam({1008, 1012});
    SplitViewController *split = openSplitView();
    NotificationCenter::defaultCenter().post(QStringLiteral("AutoRunComplete"));
    QTest::qWait(0);
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    EXPECT_EQ(split->left()->top()->buttonStatus(), "AutoRun");
}

TEST_F(AutoRunTest, StartingWhileTheFirstItemTestsDoesNotStallTheRun)
{
    UiExam::setUpExam({1008, 1012});
    SplitViewController *split = openSplitView();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (split->tabView()->identifierAt(split->tabView()->selectedIndex())) == (QStringLiteral("USB"));
    }));
    auto *usb = qobject_cast<UsbViewController *>(split->tabView()->pageWithIdentifier("USB"));
    ASSERT_TRUE(usb);
    usb->StartButtonPressed();
    ASSERT_TRUE(usb->testing());

    split->left()->top()->AutoRunButton()->click();
    EXPECT_TRUE(usb->testing());   // not stopped by the start of the run
    usb->DoneButtonPressed();
    auto &d = AppDelegate::shared();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (split->tabView()->identifierAt(split->tabView()->selectedIndex())) == (QStringLiteral("Bluetooth"));
    }));
    auto *next = qobject_cast<ItemPage *>(split->tabView()->pageAt(split->tabView()->selectedIndex()));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->testing());   // the next item started by itself
    next->FailButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!AutoRunControl::AutoRun().Running()); }));
    EXPECT_EQ(d.rowStatus(d.rowOfKey("USB")), 1);
    EXPECT_EQ(d.rowStatus(d.rowOfKey("Bluetooth")), 0);
}

TEST_F(AutoRunTest, StartResetsRowsAndStopSelectsTheFirstRow)
{
    UiExam::setUpExam({1008, 1012});
    SplitViewController *split = openSplitView();
    AppDelegate &d = AppDelegate::shared();
    TableViewController::checkbox("USB");
    TableViewController::checkbox("QuarrowCosmetics");
    QPushButton *button = split->left()->top()->AutoRunButton();
    button->click();
    EXPECT_EQ(split->left()->top()->buttonStatus(), "Running");
    for (int row = 0; row < d.allKeys.size(); ++row)
        EXPECT_EQ(d.checkKeys.at(row), d.allKeys.at(row) == "separator" ? -3 : -1);
    EXPECT_EQ(d.ExamResult.value("1008"), 1);   // kept until the item reports again
    d.SelectedRow = 2;
    button->click();   // the operator stops the run
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    EXPECT_EQ(d.SelectedRow.value_or(-9), 0);
    NotificationCenter::defaultCenter().post("EnableAutoRunButton", {{"bool", false}});
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
}

}   // namespace

namespace {
// A machine that tells who it is (its sysctl names) and has nothing else: no
// registry, SMC, battery, input, camera, network, Bluetooth or processes.
class IdentityOnlyMachine : public Backend {
public:
    explicit IdentityOnlyMachine(Backend &real) { provide<Sysctl>(*real.find<Sysctl>()); }
};
}   // namespace

TEST_F(AutoRunTest, AMachineWithoutItsServicesRunsTheWholeExamToTheEnd)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    std::unique_ptr<Backend> sim = Platform::install(nullptr);
    Platform::install(std::make_unique<IdentityOnlyMachine>(*sim));
    // The facts as a launch on this machine reads them.
    AppDelegate &d = AppDelegate::shared();
    getInfo::Options facts;
    facts.lookupModelName = false;
    facts.collectGpuReport = false;
    facts.acceleratorPause = false;
    d.deviceInfo = std::make_shared<getInfo>(facts);
    d.diskInfo = std::make_shared<getDiskInfo>();
    d.DiskSMART.clear();
    UiExam::setUpExam(UiExam::macBookProItems());
    const QList<int> order = d.TestOrderArray.value();
    ASSERT_GT(order.size(), 15);
    {
        // Nobody acts: each item ends on its own, by its not-available path or its count running out.
        TimerClock fast(5);
        SplitViewController *split = openSplitView({.clock = &fast});
        QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        split->left()->top()->AutoRunButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bool(!AutoRunControl::AutoRun().Running()); }, 120000))
            << "auto-run stalled on " << qPrintable(split->tabView()->identifierAt(split->tabView()->selectedIndex()));
        EXPECT_EQ(UiExam::countPosts(posts, "AutoRunComplete"), 1);
        for (int row = 0; row < d.allKeys.size(); ++row) {
            const QString key = d.allKeys.at(row);
            if (key == "separator" || key == "QuarrowCosmetics" || key == "ContactPage" || key == "WarrantyPage")
                continue;
            EXPECT_NE(d.checkKeys.value(row), 1) << key.toStdString() << " passed on a machine that has nothing";
            // Without battery facts the health item hands over with no result, as its page is meant to.
            if (key != "BatteryHealth")
                EXPECT_NE(d.checkKeys.value(row), -1) << key.toStdString() << " was left untested";
        }
        EXPECT_TRUE(standIn.waitForRequests("/api/app/exam/end", int(order.size()) - 1, 20000));
        window.reset();
    }
    Platform::install(std::move(sim));
}
