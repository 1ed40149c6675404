// The test list and its reporters, tab lookups, the progress pane, the left
// pane and the main window as the operator sees it.
#include "autotests/support/StandIn.h"
#include "autotests/support/UiExam.h"
#include "autotests/support/UiWindowTest.h"
#include "core/app/HomePageViewController.h"
#include "core/app/LeftBottomViewController.h"
#include "core/app/MainWindow.h"
#include "core/app/ProgressViewController.h"
#include "core/app/SplitViewController.h"
#include "core/base/CustomSlider.h"
#include "core/base/ApiError.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include "core/base/TableViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/WarrantyPageViewController.h"
#include "tests/common/ItemPage.h"
#include "tests/power_display/ExamUploads.h"
#include "platform/sim/SimPlatform.h"
#include "core/base/ResultOutbox.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QApplication>
#include <QHeaderView>
#include <QWindow>
#include <QLabel>
#include <QUrlQuery>
#include <QListView>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

using UiTest = UiWindowTest;

TEST_F(UiTest, ReportersWriteRowsResultsAndRequests)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam({1002, 1008});
    AppDelegate &d = AppDelegate::shared();
    QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);

    TableViewController::checkbox("QuarrowCosmetics");   // a row, never the service
    TableViewController::NotAvailableBox("BatteryHealth");   // not a row, still the service
    TableViewController::NotTestedBox("Fan");   // not a row: nothing at all
    TableViewController::failbox("USB");
    TableViewController::failbox("USB");   // twice: sent twice
    EXPECT_EQ(d.rowStatus(d.rowOfKey("QuarrowCosmetics")), 1);
    EXPECT_EQ(d.rowStatus(d.rowOfKey("USB")), 0);
    EXPECT_FALSE(d.ExamResult.contains("1000"));
    EXPECT_EQ(d.ExamResult.value("1014"), -2);
    EXPECT_EQ(d.ExamResult.value("1008"), 0);
    EXPECT_EQ(UiExam::countPosts(posts, "arrayUpdated"), 4);

    ASSERT_TRUE(standIn.waitForRequests("/api/app/exam/end", 3, 10000));
    const QJsonArray updates = standIn.requests("/api/app/exam/update");
    ASSERT_EQ(updates.size(), 3);
    // The update bodies exactly as the service reads them.
    const QString serial = QString::fromLatin1(QUrl::toPercentEncoding(d.deviceInfo->sysSerialNumber()));
    QList<int> ids;
    for (const QJsonValue &u : updates) {
        const QByteArray body = u.toObject().value("body").toString().toUtf8();
        const auto update = UiExam::examUpdateOf(u.toObject());
        ASSERT_TRUE(update) << body.constData();
        ids << update->itemId;
        const QByteArray expected =
            update->itemId == 1014
                ? "EXAM_ITEMS%5B%5D%5BEXAM_TIME%5D=0&EXAM_ITEMS%5B%5D%5BITEM_ID%5D=1014&EXAM_ITEMS%5B%5D%5BREASON%5D="
                  "&EXAM_ITEMS%5B%5D%5BRESULT%5D=-2&EXAM_TOKEN=ui-exam-token&IMEI="
                : "EXAM_ITEMS%5B%5D%5BEXAM_TIME%5D=0&EXAM_ITEMS%5B%5D%5BITEM_ID%5D=1008&EXAM_ITEMS%5B%5D%5BREASON%5D="
                  "&EXAM_ITEMS%5B%5D%5BRESULT%5D=0&EXAM_TOKEN=ui-exam-token&IMEI=";
        EXPECT_EQ(body, expected + serial.toLatin1());
    }
    for (const QJsonValue &e : standIn.requests("/api/app/exam/end"))
        EXPECT_EQ(e.toObject().value("body").toString(), "EXAM_TOKEN=ui-exam-token&IMEI=" + serial);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{1008, 1008, 1014}));
    EXPECT_FALSE(d.deviceInfo->sysSerialNumber().isEmpty());
}

TEST_F(UiTest, ResultsWaitWhileTheServiceCannotBeReachedWithOneAlert)
{
    UiExam::setUpExam({1008, 1002});   // the service address is a closed port: nothing answers
    ResultOutbox &outbox = ResultOutbox::shared();
    TableViewController::checkbox("USB");
    TableViewController::failbox("TouchPad");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Alerts::history().isEmpty(); }));
    QTest::qWait(ResultOutbox::FirstRetryMs * 2 + 500);   // tried again meanwhile
    ASSERT_EQ(Alerts::history().size(), 1) << "one alert for the outage, none per request";
    EXPECT_EQ(Alerts::history().at(0).message, Localized::text("ALERT_Results_Waiting_Title"));
    EXPECT_EQ(outbox.waitingItems(), (QStringList{"USB", "TouchPad"}));
    EXPECT_EQ(outbox.waitingRequests(), 4);
    EXPECT_TRUE(outbox.isAway());
    AppDelegate &d = AppDelegate::shared();
    EXPECT_EQ(d.rowStatus(d.rowOfKey("USB")), 1);   // nothing undone
    EXPECT_EQ(d.ExamResult.value("1002"), 0);

    // The exam's end tries at once and, failing, names the items.
    std::optional<bool> delivered;
    QObject context;
    outbox.whenDelivered(&context, [&](bool ok) { delivered = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 15000));
    EXPECT_FALSE(*delivered);
    Alerts::clearHistory();
    outbox.alertUndelivered();
    ASSERT_EQ(Alerts::history().size(), 1);
    EXPECT_EQ(Alerts::history().at(0).message, Localized::text("ALERT_Results_Not_Delivered_Title"));
    const QString named = Alerts::history().at(0).informativeText;
    EXPECT_TRUE(named.contains(Localized::text("USB")) && named.contains(Localized::text("TouchPad")))
        << named.toStdString();
}

// An item's extra facts and its exam log take the results' way: kept while the
// service is away and sent in order once it is back, unchanged; a gateway's 503
// is no answer and goes again, a refusal by the service does not.
TEST_F(UiTest, ExtrasAndExamLogsWaitWithTheResultsAndGoAgainUntilAnswered)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    UiExam::setUpExam({1008, 1014});
    ResultOutbox &outbox = ResultOutbox::shared();
    ASSERT_FALSE(standIn.control("POST", "/_standin/outage", R"({"seconds": 60, "how": "refuse"})").isEmpty());
    TableViewController::checkbox("USB");
    ExamUploads::sendExtras("BatteryHealth", {QVariantMap{{"EXTRA_ID", 40}, {"RESULT", 1}}});
    ExamUploads::sendExamLog("Fan", "Fan", "Fan_Log", 1, QVariantList{1200, 1800});
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isAway(); }, 15000));
    EXPECT_EQ(outbox.waitingItems(), (QStringList{"USB", "BatteryHealth", "Fan"}));
    EXPECT_EQ(outbox.waitingRequests(), 4);

    // Back: the first update is answered, the second (the extras) meets a
    // gateway's 503 once; the exam log is refused by the service itself.
    standIn.script({{"path", "/api/app/exam/update"}, {"json", QJsonObject{{"RESULT", 0}}}, {"times", 1}});
    standIn.script({{"path", "/api/app/exam/update"}, {"status", 503}, {"raw", "busy"}, {"times", 1}});
    standIn.script({{"path", "/api/app/exam/log/upload"}, {"json", QJsonObject{{"RESULT", -4}}}, {"times", 1}});
    ASSERT_FALSE(standIn.control("POST", "/_standin/outage", R"({"seconds": 0})").isEmpty());
    outbox.retryNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outbox.isEmpty(); }, 30000));

    QStringList paths;
    for (const QJsonValue &r : standIn.requests())
        if (r["path"].toString().startsWith("/api/app/exam/")) paths << r["path"].toString();
    EXPECT_EQ(paths, (QStringList{"/api/app/exam/update", "/api/app/exam/end", "/api/app/exam/update",
                                  "/api/app/exam/update", "/api/app/exam/log/upload"}));
    const QJsonArray updates = standIn.requests("/api/app/exam/update");
    ASSERT_EQ(updates.size(), 3);
    const QString serial =
        QString::fromLatin1(QUrl::toPercentEncoding(AppDelegate::shared().deviceInfo->sysSerialNumber()));
    const QString extras =
        "EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=40&EXAM_EXTRAS%5B%5D%5BRESULT%5D=1&EXAM_TOKEN=ui-exam-token&IMEI=" + serial;
    EXPECT_EQ(updates.at(1)["body"].toString(), extras);
    EXPECT_EQ(updates.at(2)["body"].toString(), extras);
    const QJsonObject log = standIn.requests("/api/app/exam/log/upload").at(0)["form"].toObject();
    EXPECT_EQ(log["EXAM"].toString(), "Fan");
    EXPECT_EQ(log["RESULT"].toString(), "1");
    EXPECT_TRUE(log["EXAM_LOG_JSON"].toString().contains("Fan_Log")) << log["EXAM_LOG_JSON"].toString().toStdString();
}

// RESULT is an integer: the text "0" is no success, for the update as for the login.
TEST_F(UiTest, TextResultZeroIsAFailedUpdate)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    for (const char *path : {"/api/app/exam/update", "/api/app/exam/end"})
        standIn.script({{"path", path}, {"json", QJsonObject{{"RESULT", "0"}}}});
    UiExam::setUpExam({1008});
    TableViewController::checkbox("USB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Alerts::history().size() == 2; }));
    for (const AlertSpec &a : Alerts::history()) {
        EXPECT_EQ(a.message, Localized::text("ALERT_API_Fail_Title"));
        EXPECT_EQ(a.informativeText, ApiError::getErrorStringFromResponse(-100));
    }
    EXPECT_EQ(standIn.requests("/api/app/exam/update").size(), 1);
}

TEST_F(UiTest, ListModelReadsWithoutSideEffects)
{
    UiExam::setUpExam({});
    TableViewController list;
    EXPECT_EQ(list.model()->rowCount(), 2);   // separator and the questionnaire
    AppDelegate &d = AppDelegate::shared();
    const QStringList keys = d.allKeys;
    const QList<int> states = d.checkKeys;
    // Reading every cell in every role changes nothing.
    for (int r = 0; r < list.model()->rowCount(); ++r)
        for (int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::SizeHintRole, Qt::UserRole})
            list.model()->data(list.model()->index(r), role);
    EXPECT_EQ(d.allKeys, keys);
    EXPECT_EQ(d.checkKeys, states);
    EXPECT_EQ(list.model()->flags(list.model()->index(0)) & Qt::ItemIsSelectable, 0);

    // The shared rows shrink under the view: the count stays until the list
    // is told, and reading stale rows is safe.
    d.allKeys.clear();
    d.checkKeys.clear();
    EXPECT_EQ(list.model()->rowCount(), 2);
    EXPECT_FALSE(list.model()->data(list.model()->index(1), Qt::DisplayRole).isValid());
    NotificationCenter::defaultCenter().post("arrayUpdated");
    EXPECT_EQ(list.model()->rowCount(), 0);
    UiExam::setUpExam({1002, 1008});
    NotificationCenter::defaultCenter().post("arrayUpdated");
    EXPECT_EQ(list.model()->rowCount(), 5);
    EXPECT_EQ(list.model()->data(list.model()->index(0), Qt::DisplayRole).toString(), Localized::text("TouchPad"));
}

TEST_F(UiTest, TabSetUpAndLookups)
{
    UiExam::setUpExam({1002, 1004, 1005, 1006, 1008, 1009});
    SplitViewController *split = openSplitView();
    TabViewController *tabs = split->tabView();
    const QStringList ids = tabs->identifiers();
    EXPECT_EQ(ids, (QStringList{"TouchPad", "MicrophoneAndSpeaker", "USB", "QuarrowCosmetics", "ContactPage",
                                "WarrantyPage", TabViewController::RecycleTabIdentifier}));
    AppDelegate &d = AppDelegate::shared();
    EXPECT_EQ(d.tabCount.value_or(-1), ids.size());
    EXPECT_EQ(d.ExamResult.value("1002"), -1);
    const int mic = TabViewController::getTabNumWithIdentifier("MicrophoneAndSpeaker");
    for (const char *k : {"Microphone", "LeftSpeaker", "RightSpeaker"})
        EXPECT_EQ(TabViewController::getTabNumWithTableRowNew(d.rowOfKey(k)), mic) << k;
    for (int r : {-1, 1, int(d.allKeys.size()), 999})
        EXPECT_EQ(TabViewController::getTabNumWithTableRowNew(r), -1) << r;
    EXPECT_EQ(TabViewController::getTabNumWithIdentifier("Thunderbolt"), -1);

    // The first row's page is shown; besides it, only the next row's page is
    // made (ahead, see below); a list selection switches the tab (making its
    // page), unless locked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tabs->selectedIndex()) == (0); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(0); }));
    EXPECT_LE(tabs->findChildren<ItemPage *>().size(), 2);
    const int usb = TabViewController::getTabNumWithIdentifier("USB");
    EXPECT_FALSE(tabs->isPageMade(usb));
    d.setSelectedRowAndPost(d.rowOfKey("USB"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (tabs->identifierAt(tabs->selectedIndex())) == (QStringLiteral("USB")); }));
    EXPECT_TRUE(tabs->isPageMade(usb));
    EXPECT_TRUE(tabs->pageAt(usb)->isVisible());
    EXPECT_FALSE(tabs->pageAt(0)->isVisible());
    d.LockPanel = 1;
    d.setSelectedRowAndPost(d.rowOfKey("Microphone"));
    QTest::qWait(10);
    EXPECT_EQ(tabs->identifierAt(tabs->selectedIndex()), "USB");
    d.LockPanel = 0;
    // Out-of-range numbers change nothing.
    d.setSelectedRowAndPost(500);
    d.setTabNumberAndPost(ids.size());
    QTest::qWait(10);
    EXPECT_EQ(tabs->identifierAt(tabs->selectedIndex()), "USB");
    EXPECT_EQ(d.TabNumber.value_or(-9), tabs->selectedIndex());
}

// While a page is read, the pages of the next two rows in the test order are
// made, one at a time and each once: rows that share the page on show are
// passed over, and a page made ahead is the one shown later.
TEST_F(UiTest, NextPagesInTestOrderAreMadeWhileThePageOnShowIsRead)
{
    UiExam::setUpExam({1002, 1004, 1005, 1006, 1008, 1018});
    SplitViewController *split = openSplitView();
    TabViewController *tabs = split->tabView();
    AppDelegate &d = AppDelegate::shared();
    const int mic = TabViewController::getTabNumWithIdentifier("MicrophoneAndSpeaker");
    const int usb = TabViewController::getTabNumWithIdentifier("USB");
    const int wifi = TabViewController::getTabNumWithIdentifier("WiFi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(0) && tabs->selectedIndex() == 0; }));
    EXPECT_EQ(tabs->nextTabInTestOrder(), mic);
    EXPECT_EQ(tabs->nextTabsInTestOrder(3), (QList<int>{mic, usb, wifi}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(mic); }, 3000));
    EXPECT_FALSE(tabs->isPageMade(usb)) << "one page a turn";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(usb); }, 3000));
    QTest::qWait(3 * TabViewController::MakeAheadDelayMs);
    EXPECT_FALSE(tabs->isPageMade(wifi)) << "two pages ahead at most";
    EXPECT_FALSE(tabs->pageAt(mic)->isVisible());
    EXPECT_FALSE(tabs->pageAt(usb)->isVisible());
    QWidget *madeAhead = tabs->pageAt(mic);

    // The microphone's page holds three rows: the next pages are the USB and Wi-Fi ones.
    d.setSelectedRowAndPost(d.rowOfKey("LeftSpeaker"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->selectedIndex() == mic; }));
    EXPECT_EQ(tabs->pageAt(mic), madeAhead);
    EXPECT_TRUE(madeAhead->isVisible());
    EXPECT_EQ(tabs->nextTabInTestOrder(), usb);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(wifi); }, 3000));
    EXPECT_EQ(tabs->findChildren<ItemPage *>().size(), 4);
}

// A page not made yet is made in one turn of the event loop and shown in the
// next (the two never hold the window together); a request that comes in
// between wins, and the page made is the one later shown.
TEST_F(UiTest, APageIsMadeInOneTurnAndShownInTheNext)
{
    UiExam::setUpExam({1002, 1004, 1005, 1006, 1008});
    SplitViewController *split = openSplitView();
    TabViewController *tabs = split->tabView();
    AppDelegate &d = AppDelegate::shared();
    const int usb = TabViewController::getTabNumWithIdentifier("USB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->isPageMade(0) && tabs->selectedIndex() == 0; }));
    ASSERT_FALSE(tabs->isPageMade(usb));

    QTest::qWait(20);   // no request of the set-up left
    d.setTabNumberAndPost(usb);
    // One pass of the event loop at a time, until the page is made.
    for (int pass = 0; pass < 2000 && !tabs->isPageMade(usb); ++pass) {
        QCoreApplication::processEvents();
        if (!tabs->isPageMade(usb)) QTest::qSleep(1);
    }
    ASSERT_TRUE(tabs->isPageMade(usb));
    EXPECT_EQ(tabs->selectedIndex(), 0) << "made, not shown yet";
    QWidget *made = tabs->pageAt(usb);
    EXPECT_FALSE(made->isVisible());
    // Another request before the showing turn: the first page stays.
    d.setTabNumberAndPost(0);
    QTest::qWait(20);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_FALSE(made->isVisible());

    d.setTabNumberAndPost(usb);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->selectedIndex() == usb; }));
    EXPECT_EQ(tabs->pageAt(usb), made);
    EXPECT_TRUE(made->isVisible());
}

TEST_F(UiTest, NotAvailableMarkingForModelsWithoutParts)
{
    ASSERT_TRUE(UiExam::loadMachine("imac-intel"));
    UiExam::setUpExam({1008});
    openSplitView();
    AppDelegate &d = AppDelegate::shared();
    for (const char *k : {"1014", "1002", "1001", "1021", "1028", "1031", "1034", "1038"})
        EXPECT_EQ(d.ExamResult.value(k), -2) << k;
    EXPECT_FALSE(d.ExamResult.contains("1003"));   // the camera stays on an iMac
    EXPECT_TRUE(d.initialed);
}

// The split view built ahead (while the operator is on the partner's page)
// stays out of sight and reports nothing until Start shows it; shown, it is
// the same view, set up as one built at that moment.
TEST_F(UiTest, APreparedSplitViewWaitsForStart)
{
    ASSERT_TRUE(UiExam::loadMachine("imac-intel"));
    UiExam::setUpExam({1008, 1003});
    window = std::make_unique<MainWindow>();
    auto *login = new QWidget;
    window->setLoginPage(login);
    window->show();
    QSignalSpy posts(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
    window->prepareSplitView();
    QTest::qWait(50);
    auto *prepared = window->findChild<SplitViewController *>();
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(window->splitView(), nullptr);
    EXPECT_EQ(window->centralWidget(), login);
    EXPECT_FALSE(prepared->isVisible());
    AppDelegate &d = AppDelegate::shared();
    EXPECT_FALSE(d.initialed);
    EXPECT_FALSE(d.ExamResult.contains("1014"));
    EXPECT_EQ(UiExam::countPosts(posts, "arrayUpdated"), 0);
    // The first row's page is made; the next one is not.
    TabViewController *tabs = prepared->tabView();
    EXPECT_TRUE(tabs->isPageMade(tabs->identifiers().indexOf("USB")));
    EXPECT_FALSE(tabs->isPageMade(tabs->identifiers().indexOf("Camera")));

    EXPECT_EQ(window->showSplitView(), prepared);
    EXPECT_EQ(window->splitView(), prepared);
    EXPECT_EQ(window->centralWidget(), prepared);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->identifierAt(tabs->selectedIndex()) == QStringLiteral("USB"); }));
    EXPECT_TRUE(prepared->isVisible());
    EXPECT_TRUE(tabs->pageAt(tabs->selectedIndex())->isVisible());
    EXPECT_TRUE(d.initialed);
    for (const char *k : {"1014", "1002", "1001"}) EXPECT_EQ(d.ExamResult.value(k), -2) << k;
    // Pages the exam does not list are gone, as in a view built at Start.
    EXPECT_EQ(tabs->identifiers().indexOf("Keyboard"), -1);
}

TEST_F(UiTest, APreparedSplitViewGoesWithItsWindow)
{
    UiExam::setUpExam({1008});
    window = std::make_unique<MainWindow>();
    window->setLoginPage(new QWidget);
    window->show();
    window->prepareSplitView();
    QTest::qWait(10);
    window.reset();
}

TEST_F(UiTest, ASplitViewPreparedForAnotherExamOrderIsBuiltAnew)
{
    UiExam::setUpExam({1008});
    window = std::make_unique<MainWindow>();
    window->setLoginPage(new QWidget);
    window->prepareSplitView();
    QPointer<SplitViewController> prepared = window->findChild<SplitViewController *>();
    ASSERT_TRUE(prepared);
    UiExam::setUpExam({1003, 1008});
    window->show();
    SplitViewController *shown = window->showSplitView();
    EXPECT_FALSE(prepared);
    TabViewController *tabs = shown->tabView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->identifierAt(tabs->selectedIndex()) == QStringLiteral("Camera"); }));
}

TEST_F(UiTest, ProgressAndTheSellButton)
{
    UiExam::setUpExam({1008, 1010, 1011, 1012, 1013, 1015, 1017, 1018, 1023, 1027});
    SplitViewController *split = openSplitView();
    ProgressViewController *progress = split->left()->progress();
    LeftBottomViewController *bottom = split->left()->leftBottom();
    EXPECT_EQ(progress->ProgressLabel()->text(), "0.00 %");
    for (const char *k : {"USB", "HDMI", "SDcard", "Bluetooth", "Display"}) TableViewController::checkbox(k);
    EXPECT_EQ(progress->ProgressLabel()->text(), "45.45 %");
    for (const char *k : {"Fan", "DiskSMART", "WiFi", "SystemInfo"}) TableViewController::failbox(k);
    TableViewController::NotAvailableBox("HeadphoneJack");
    EXPECT_FALSE(bottom->RecycleButton()->isEnabled());
    TableViewController::checkbox("QuarrowCosmetics");
    EXPECT_EQ(progress->ProgressLabel()->text(), "100.00 %");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(bottom->RecycleButton()->isEnabled()); }));

    // Sell mode: the partner tab, the list dimmed, AutoRun off; leaving gives the list back.
    // (A complete questionnaire, so that the price page asks for a price instead of ending the recycle.)
    AppDelegate::shared().QuarrowCosmeticArray = {1000, 1015, 1017, 1019, 20, 17, 8, 512};
    const QMap<QString, int> results = AppDelegate::shared().ExamResult;
    const std::optional<int> tabCount = AppDelegate::shared().tabCount;
    bottom->RecycleButton()->click();
    TabViewController *tabs = split->tabView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tabs->selectedIndex()) == (tabs->count() - 1); }));
    EXPECT_FALSE(split->left()->table()->canEnable());
    EXPECT_FALSE(bottom->WarrantyButton()->isEnabled());
    // Showing the partner tab leaves the exam's results and the main tab view's numbers alone.
    QTest::qWait(50);
    EXPECT_EQ(AppDelegate::shared().ExamResult, results);
    EXPECT_EQ(AppDelegate::shared().tabCount, tabCount);
    EXPECT_EQ(AppDelegate::shared().TabNumber, tabs->count() - 1);
    EXPECT_FALSE(AppDelegate::shared().ExamResult.values().contains(-1));
    NotificationCenter::defaultCenter().post("RecycleComplete");
    EXPECT_TRUE(split->left()->table()->canEnable());
    EXPECT_TRUE(bottom->WarrantyButton()->isEnabled());
    TableViewController::NotTestedBox("USB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!bottom->RecycleButton()->isEnabled()); }));
}

// Send with items undone: "The exam is not complete." closes inside the
// switch to the trade-in tab, and the window is then on the first row's page,
// out of sell mode, not on the trade-in tab; Sell later asks again.
TEST_F(UiTest, AnIncompleteExamAtSendLeavesTheWindowOnTheFirstRow)
{
    UiExam::setUpExam({1008, 1012});   // USB and Bluetooth, neither done
    SplitViewController *split = openSplitView();
    TabViewController *tabs = split->tabView();
    LeftBottomViewController *bottom = split->left()->leftBottom();
    const auto onShow = [tabs] { return tabs->identifierAt(tabs->selectedIndex()); };
    const auto backOnTheFirstRow = [&] {
        return onShow() == QStringLiteral("USB") && !LeftBottomViewController::sellMode()
               && bottom->statusOf(bottom->RecycleButton()) == QStringLiteral("Sell")
               && split->left()->table()->canEnable();
    };
    // The operator reads each alert a moment, its own event loop running, before OK.
    Alerts::setResponder([](const AlertSpec &) {
        QTest::qWait(50);
        return std::optional<int>(Alerts::FirstButton);
    });
    const QString notComplete = Localized::text("ALERT_Quarrow_Exam_Not_Complete");
    const auto notCompleteAlerts = [&] {
        int n = 0;
        for (const AlertSpec &a : Alerts::history()) n += a.message == notComplete;
        return n;
    };

    // The questionnaire, answered in full, as the operator does.
    AppDelegate::shared().setSelectedRowAndPost(AppDelegate::shared().rowOfKey("QuarrowCosmetics"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return onShow() == QStringLiteral("QuarrowCosmetics"); }));
    auto *questionnaire =
        qobject_cast<QuarrowRecycleCosmeticsViewController *>(tabs->pageWithIdentifier("QuarrowCosmetics"));
    ASSERT_TRUE(questionnaire);
    for (int code : {1000, 1015, 1017, 1019, 20, 17, 8, 512}) {
        QPushButton *answer = questionnaire->buttonWithCode(code);
        ASSERT_TRUE(answer) << code;
        answer->click();
    }
    ASSERT_EQ(questionnaire->countedAnswers(), 8);
    Alerts::clearHistory();
    questionnaire->SendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notCompleteAlerts() == 1; }));
    EXPECT_TRUE(QTest::qWaitFor(backOnTheFirstRow))
        << "on show: " << onShow().toStdString() << ", sell mode " << LeftBottomViewController::sellMode();
    EXPECT_EQ(AppDelegate::shared().SelectedRow.value_or(-1), 0);

    // Sell enters the trade-in tab again and asks again, and the alert leads back the same way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(bottom->RecycleButton()->isEnabled()); }));
    bottom->RecycleButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notCompleteAlerts() == 2; })) << "Sell asked nothing";
    EXPECT_TRUE(QTest::qWaitFor(backOnTheFirstRow)) << "on show: " << onShow().toStdString();
}

TEST_F(UiTest, WarrantyAndContactButtonsRespectTheLock)
{
    UiExam::setUpExam({1008});
    SplitViewController *split = openSplitView();
    LeftBottomViewController *bottom = split->left()->leftBottom();
    AppDelegate &d = AppDelegate::shared();
    d.LockPanel = 1;
    d.TabNumber = 0;
    bottom->ContactButton()->click();
    EXPECT_EQ(bottom->statusOf(bottom->ContactButton()), "Off");
    EXPECT_EQ(d.TabNumber.value_or(-9), 0);
    d.LockPanel = 0;
    bottom->ContactButton()->click();
    EXPECT_EQ(bottom->statusOf(bottom->ContactButton()), "On");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (split->tabView()->identifierAt(split->tabView()->selectedIndex())) == (QStringLiteral("ContactPage"));
    }));
    d.setTabNumberAndPost(TabViewController::getTabNumWithIdentifier("USB"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (bottom->statusOf(bottom->ContactButton())) == (QStringLiteral("Off")); }));
}

TEST(WarrantyAddress, RegionAndEncodedSerial)
{
    EXPECT_EQ(WarrantyPageViewController::regionPath("zh_TW"), "tw/zh/");
    EXPECT_EQ(WarrantyPageViewController::regionPath("zh-Hans_TW"), "cn/zh/");
    EXPECT_EQ(WarrantyPageViewController::regionPath("de_DE"), "us/en/");
    const QUrl url =
        WarrantyPageViewController::coverageUrl("https://127.0.0.1:1/vendor/coverage/", "en_US", "C02X&sn=evil#x");
    EXPECT_EQ(url.path(), "/vendor/coverage/us/en/");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("sn", QUrl::FullyDecoded), "C02X&sn=evil#x");
    EXPECT_TRUE(url.fragment().isEmpty());
}

TEST_F(UiTest, HomePageOpensOnlyTitleClicks)
{
    QList<QUrl> opened;
    HomePageViewController::setUrlOpener([&](const QUrl &u) { opened << u; });
    Settings::instance().officialWebSite = "https://127.0.0.1:1/site";
    HomePageViewController home;
    ASSERT_EQ(home.ArticleTableView()->rowCount(), 1);
    EXPECT_EQ(home.ArticleTableView()->item(0, 0)->text(), "09/23 21:00");
    home.tableItemClicked(0, 0);   // date column
    home.tableItemClicked(-1, 1);   // below the last row
    EXPECT_TRUE(opened.isEmpty());
    home.tableItemClicked(0, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl("https://127.0.0.1:1/site"));
    HomePageViewController::setUrlOpener({});

    // Without a test opener, links (and Help) go to the platform's browser.
    Sim::desktop().openedUrls.clear();
    home.tableItemClicked(0, 1);
    MainWindow window;
    window.showHelp();
    EXPECT_EQ(Sim::desktop().openedUrls,
              (QList<QUrl>{QUrl("https://127.0.0.1:1/site"), QUrl("https://127.0.0.1:1/site")}));
}

// A click on a column's header sorts the articles by it, the next click the
// other way; the rows and their links stay together.
TEST_F(UiTest, HomePageSortsByTheClickedHeader)
{
    QList<QUrl> opened;
    HomePageViewController::setUrlOpener([&](const QUrl &u) { opened << u; });
    HomePageViewController home;
    const double day = 24 * 3600;
    const double first = QDateTime(QDate(2019, 9, 23), QTime(21, 0)).toSecsSinceEpoch();
    home.setTestDataArray({ArticleObject(first + day, "Beta", "https://127.0.0.1:1/b"),
                           ArticleObject(first, "Gamma", "https://127.0.0.1:1/g"),
                           ArticleObject(first + 2 * day, "Alpha", "https://127.0.0.1:1/a")});
    home.resize(800, 400);
    home.show();
    QHeaderView *header = home.ArticleTableView()->horizontalHeader();
    const auto click = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    const auto column = [&home](int c) {
        QStringList out;
        for (int r = 0; r < home.ArticleTableView()->rowCount(); ++r)
            out << home.ArticleTableView()->item(r, c)->text();
        return out;
    };
    EXPECT_EQ(column(1), (QStringList{"Beta", "Gamma", "Alpha"})) << "unsorted until asked";
    click(1);
    EXPECT_EQ(column(1), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(home.ArticleTableView()->selectedItems().isEmpty()) << "sorting selects nothing";
    click(1);
    EXPECT_EQ(column(1), (QStringList{"Gamma", "Beta", "Alpha"}));
    click(0);
    EXPECT_EQ(column(0), (QStringList{"09/23 21:00", "09/24 21:00", "09/25 21:00"}));
    EXPECT_EQ(column(1), (QStringList{"Gamma", "Beta", "Alpha"}));
    home.sortDescriptorsDidChange(0, Qt::DescendingOrder);
    EXPECT_EQ(column(1), (QStringList{"Alpha", "Beta", "Gamma"}));
    home.tableItemClicked(0, 1);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://127.0.0.1:1/a")});
    HomePageViewController::setUrlOpener({});
}

// The slider's knob: 20 x 20, at the value's share of the width less the
// knob, centred on the height; drawn flat in one blue; a press takes the
// value under it.
TEST_F(UiTest, CustomSliderKnob)
{
    const struct {
        double value, minimum, maximum;
        std::optional<QRectF> bounds;
        QRect knob;
    } cases[] = {
        {0, 0, 100, QRectF(0, 0, 300, 30), QRect(0, 5, 20, 20)},
        {100, 0, 100, QRectF(0, 0, 300, 30), QRect(280, 5, 20, 20)},
        {50, 0, 100, QRectF(0, 0, 301, 31), QRect(141, 6, 20, 20)},   // 140.5 and 5.5: halves away from zero
        {25, 0, 100, QRectF(0, 4, 122, 20), QRect(26, 4, 20, 20)},   // the bounds' origin y counts
        {5, 0, 10, QRectF(0, 0, 20, 10), QRect(0, -5, 20, 20)},   // no room: at the start, -5 from the height
        {30, 10, 50, QRectF(0, 0, 220, 20), QRect(100, 0, 20, 20)},   // the minimum is not zero
        {50, 0, 100, std::nullopt, QRect(-10, -10, 20, 20)},   // no control: width and height 0
        {7, 7, 7, QRectF(0, 0, 100, 20), QRect(0, 0, 20, 20)},   // an empty range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CustomSlider::knobRect(c.value, c.minimum, c.maximum, c.bounds), c.knob);
    }

    CustomSlider slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.resize(300, 30);
    slider.show();
    for (const int value : {0, 100}) {
        slider.setValue(value);
        const QRect knob = slider.knobRectFlipped();
        EXPECT_EQ(knob.x(), value == 0 ? 0 : 280);
        const QImage image = slider.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        for (const QPoint p : {knob.center(), knob.topLeft() + QPoint(1, 1), knob.bottomRight() - QPoint(1, 1)})
            EXPECT_EQ(image.pixelColor((QPointF(p) * ratio).toPoint()).rgb(), CustomSlider::knobColor().rgb())
                << "flat, to its corners: " << p.x() << "," << p.y();
    }
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(150, 15));
    EXPECT_EQ(slider.value(), 50);
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(2, 15));
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(UiTest, HomePageLogsAClickBelowTheLastRow)
{
    HomePageViewController::setUrlOpener([](const QUrl &) { ADD_FAILURE() << "a click below the rows opened a link"; });
    HomePageViewController home;
    home.resize(520, 320);
    home.show();
    QTableWidget *table = home.ArticleTableView();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
    const QRect last = table->visualItemRect(table->item(0, 1));
    const QPoint below(last.center().x(), last.bottom() + 40);
    ASSERT_LT(below.y(), table->viewport()->height());
    const auto clickLines = [] {
        return ZevLogSender::sharedInstance().queuedLines().filter("Home View Table Clicked Row: -1 ,");
    };
    const qsizetype before = clickLines().size();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, below);
    const QStringList lines = clickLines().mid(before);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains("Cokumn: 1")) << qPrintable(lines.first());
    HomePageViewController::setUrlOpener({});
}

TEST_F(UiTest, ClosingTheMainWindowLeavesNoNewsWindowBehind)
{
    window = std::make_unique<MainWindow>();
    window->show();
    window->showHomePage();
    const auto news = [] {
        QList<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<HomePageViewController *>(w) && w->isVisible()) shown << w;
        return shown;
    };
    ASSERT_EQ(news().size(), 1);
    // A primary window of its own would keep the application running.
    ASSERT_TRUE(news().first()->windowHandle());
    EXPECT_NE(news().first()->windowHandle()->transientParent(), nullptr);
    QList<int> quits;
    Sim::desktop().quitHandler = [&quits](int status) { quits << status; };
    window->close();
    Sim::desktop().quitHandler = nullptr;
    EXPECT_TRUE(news().isEmpty());
    EXPECT_EQ(quits, QList<int>{0}) << "closing the main window ends the application";
}

TEST_F(UiTest, SplitViewLeavesFullScreen)
{
    UiExam::setUpExam({1008});
    window = std::make_unique<MainWindow>();
    window->setLoginPage(new QWidget);
    window->showFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isFullScreen(); }));
    window->showSplitView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isFullScreen(); }));
}

// A locked left pane looks locked: the list is faded and the disabled
// buttons are grey, whatever their state's colour.
TEST_F(UiTest, LockedPaneLooksLocked)
{
    UiExam::setUpExam(UiExam::macBookProItems());
    SplitViewController *split = openSplitView();
    window->resize(1280, 800);
    LeftBottomViewController *bottom = split->left()->leftBottom();
    QListView *list = split->left()->table()->menuTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const auto colourAt = [](QWidget *w, QPoint at) { return w->grab().toImage().pixelColor(at); };
    const auto listImage = [&] {
        return window->grab(QRect(list->mapTo(window.get(), QPoint(0, 0)), list->size())).toImage();
    };
    const QImage unlocked = listImage();
    QPushButton *contact = bottom->ContactButton();
    EXPECT_EQ(colourAt(contact, QPoint(6, 6)), QColor(69, 165, 224));

    auto &nc = NotificationCenter::defaultCenter();
    nc.post("enableTable", {{"bool", false}});
    nc.post("EnableButtons", {{"Enable", false}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contact->isEnabled(); }));
    for (QPushButton *b : {bottom->ContactButton(), bottom->WarrantyButton(), bottom->RecycleButton()})
        EXPECT_EQ(colourAt(b, QPoint(6, 6)), QColor(211, 211, 211)) << qPrintable(b->objectName());
    const QImage locked = listImage();
    // Faded: the dark pixels of the open list (text, circles) are lighter now.
    int darker = 0, lighter = 0;
    for (int y = 0; y < unlocked.height(); y += 3)
        for (int x = 0; x < unlocked.width(); x += 3) {
            const int before = qGray(unlocked.pixel(x, y)), after = qGray(locked.pixel(x, y));
            if (before < 128) (after > before + 40 ? lighter : darker)++;
        }
    EXPECT_GT(lighter, 0);
    EXPECT_LT(darker * 50, lighter) << darker << " of " << darker + lighter << " dark pixels stayed dark";
}

// The window as the operator sees it: the list shows the exam's rows with
// their states, and the selected page shows its title and countdown.
TEST_F(UiTest, MainWindowShowsTheExam)
{
    UiExam::setUpExam(UiExam::macBookProItems());
    SplitViewController *split = openSplitView();
    window->resize(1280, 800);
    TabViewController *tabs = split->tabView();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tabs->identifierAt(tabs->selectedIndex()) == QStringLiteral("Keyboard"); }));
    TableViewController::checkbox("Keyboard");
    TableViewController::failbox("KeyboardLed");
    AppDelegate &d = AppDelegate::shared();
    d.setSelectedRowAndPost(d.rowOfKey("TouchPad"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tabs->identifierAt(tabs->selectedIndex()) == QStringLiteral("TouchPad"); }));
    EXPECT_EQ(window->windowTitle(), "Quarrow Recycle");

    // Every exam row but the four hidden page rows, in exam order, with its state.
    QListView *list = split->left()->table()->menuTable();
    ASSERT_TRUE(list->isVisible());
    const QAbstractItemModel *model = list->model();
    ASSERT_EQ(model->rowCount(), d.allKeys.size() - 4);
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString key = d.allKeys.at(r);
        EXPECT_EQ(model->index(r, 0).data(Qt::DisplayRole).toString(),
                  key == "separator" ? QString() : Localized::text(key))
            << r;
    }
    EXPECT_EQ(model->index(d.rowOfKey("Keyboard"), 0).data(Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(model->index(d.rowOfKey("KeyboardLed"), 0).data(Qt::UserRole + 1).toInt(), 0);
    EXPECT_EQ(model->index(d.rowOfKey("TouchPad"), 0).data(Qt::UserRole + 1).toInt(), -1);
    EXPECT_EQ(list->currentIndex().row(), d.rowOfKey("TouchPad"));
    EXPECT_FALSE(list->visualRect(list->currentIndex()).intersected(list->viewport()->rect()).isEmpty());

    // The page on show: its title and the countdown at the start second, both on screen.
    QWidget *page = tabs->pageAt(tabs->selectedIndex());
    ASSERT_TRUE(page && page->isVisible());
    const auto *title = page->findChild<QLabel *>(QStringLiteral("TitleLabel"));
    const auto *countdown = page->findChild<QLabel *>(QStringLiteral("CountDownLabel"));
    ASSERT_TRUE(title && countdown);
    EXPECT_EQ(title->text(), Localized::text("TouchPad"));
    EXPECT_EQ(countdown->text(), QString::number(AutoRunControl::AutoRun().startSecond()));
    for (const QWidget *w : {static_cast<const QWidget *>(title), static_cast<const QWidget *>(countdown)}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->visibleRegion().isEmpty()) << qPrintable(w->objectName());
    }
}

}   // namespace

namespace {
// A sheet that asks to confirm an answer shows that answer on one line of the
// 500-point field, in its large bold font: the model name and the production
// date are not broken after their first word.
TEST(AlertSheets, TheAnswerToConfirmStaysOnOneLine)
{
    Alerts::setResponder(nullptr);
    QWidget page;
    page.resize(980, 760);
    page.show();
    for (const QString &answer : {QStringLiteral("MacBook Pro"), QStringLiteral("2019 Week 42"),
                                  QStringLiteral("MacBook Pro (16-inch, 2019)")}) {
        AlertSpec spec{QStringLiteral("Is this the model of the machine?"), {}, {"Correct", "Wrong"}, true};
        spec.accessoryText = answer;
        Alerts::beginSheet(&page, spec, [](int) {});
        auto *box = page.findChild<QMessageBox *>();
        ASSERT_TRUE(box);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QLabel *shown = nullptr;
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->text().contains(answer.toHtmlEscaped())) shown = l;
        ASSERT_TRUE(shown) << qPrintable(answer);
        QFont big = shown->font();
        big.setPointSize(25);
        big.setBold(true);
        EXPECT_GE(shown->width(), QFontMetrics(big).horizontalAdvance(answer)) << qPrintable(answer);
        Alerts::endSheets(&page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(page.findChild<QMessageBox *>()) << "the ended sheet is gone";
    }
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
}

// An item's sheet answered once the item is no longer the current one acts on
// nothing: its page left before the sheet came, or the sheet went with it.
TEST(AlertSheets, ALateAnswerActsOnNoLaterPage)
{
    Alerts::setResponder(
        [](const AlertSpec &s) { return s.sheet ? std::nullopt : std::optional<int>(Alerts::FirstButton); });
    QWidget window;
    auto *left = new QWidget(&window);
    auto *current = new QWidget(&window);
    window.show();
    left->hide();
    int ran = 0;
    Alerts::beginSheet(left, {QStringLiteral("Hint"), {}, {}, true}, [&ran](int) { ++ran; });
    EXPECT_EQ(Alerts::openSheetCount(), 0) << "no sheet over a page off the screen";
    Alerts::answerOpenSheet(Alerts::FirstButton);
    EXPECT_EQ(ran, 0);
    Alerts::beginSheet(current, {QStringLiteral("Hint"), {}, {}, true}, [&ran](int) { ++ran; });
    ASSERT_EQ(Alerts::openSheetCount(), 1);
    current->hide();
    EXPECT_FALSE(Alerts::answerOpenSheet(Alerts::FirstButton));
    EXPECT_EQ(ran, 0);
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
}

// Closing the main window ends the application whatever is open: a sheet over
// its page and a modal alert waiting in an event loop of its own.
TEST(MainWindowClose, EndsTheApplicationWhateverIsOpen)
{
    Alerts::setResponder(nullptr);
    Sim::desktop().quitHandler = [](int status) { QCoreApplication::exit(status); };   // as the platform quits
    MainWindow window;
    auto *page = new QWidget;
    window.setLoginPage(page);
    window.show();
    bool sheetRan = false;
    int modal = 0;
    QTimer::singleShot(0, [&] {
        Alerts::beginSheet(page, {QStringLiteral("A sheet"), {}, {}, true}, [&sheetRan](int) { sheetRan = true; });
        QTimer::singleShot(300, &window, [&window] { window.close(); });
        modal = Alerts::runModal({QStringLiteral("An alert")});
    });
    // Still running after 10 s: the application did not end.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(modal, Alerts::Stopped) << "an alert closed by the ending answers no button";
    EXPECT_FALSE(sheetRan);
    Sim::desktop().quitHandler = nullptr;
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
}
}   // namespace
