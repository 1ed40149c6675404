// The whole road on a simulated MacBook Pro against the stand-in, in a real
// web engine: launch, partner pre-check, login, the partner's login page and
// its tokens, the device overview, auto-run over every page of the exam, the
// questionnaire, pricing, the partner's web page and its "back" link; then a
// second visit whose "end" link opens the final address and ends the
// application. No token may reach a logger upload or the console.
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryFile>
#include <QTest>
#include <QWebEngineView>
#include <unistd.h>
#include "autotests/support/StandIn.h"
#include "autotests/support/UiExam.h"
#include "core/app/AppLaunch.h"
#include "core/app/LeftBottomViewController.h"
#include "core/app/MainWindow.h"
#include "core/app/SplitViewController.h"
#include "core/app/StartUp.h"
#include "core/app/TopViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/LoadProcesses.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TableViewController.h"
#include "flows/OverviewPageViewController.h"
#include "flows/QuarrowLoginViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/QuarrowRecycleTabViewController.h"
#include "flows/QuarrowRecycleViewController.h"
#include "flows/QuarrowRecycleWebViewController.h"
#include "flows/WebPage.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "tests/common/ItemPage.h"
#include "platform/Commands.h"
#include <QPushButton>

namespace {
// Everything written to the standard error stream while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    QByteArray finish()
    {
        fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
            m_saved = -1;
        }
        QFile f(m_file.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    ~StderrCapture() { finish(); }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

void clickInPage(WebPane *pane, const QString &id)
{
    pane->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(id));
}
}   // namespace

TEST(EndToEnd, PartnerRoadBackThenEnd)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    QString error;
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), &error)) << qPrintable(error);
    AppDelegate::shared().resetForTesting();
    AppLaunch::shared().resetForTesting();
    StderrCapture console;

    QList<int> quits;
    // A quit ends the event loop, whose end runs the application's termination
    // (aboutToQuit); the test's loop never ends, so the handler runs it.
    Sim::desktop().quitHandler = [&quits](int status) {
        quits << status;
        AppLaunch::shared().applicationWillTerminate();
    };
    Sim::desktop().openedUrls.clear();
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
    // Every page passes as soon as it starts, but the USB item fails, so the
    // pricing request carries both groups.
    TimerClock fast(20);
    const ItemPageHost host{.clock = &fast, .itemStarted = [](ItemPage &page) {
                                if (page.itemKey() == QLatin1String("USB")) page.FailButtonPressed();
                                else page.DoneButtonPressed();
                            }};

    QStringList posted;
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                     [&posted](const QString &name, const QVariantMap &) { posted << name; });

    MainWindow window(host);
    startInWindow(window);

    // The partner's login page: its start link hands over the tokens.
    QuarrowLoginViewController *partnerLogin = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            partnerLogin = qobject_cast<QuarrowLoginViewController *>(window.centralWidget());
            return partnerLogin && partnerLogin->webPane()->isWebShown();
        },
        30000));
    EXPECT_EQ(standIn.requests(QStringLiteral("/quarrow/api/recycle/check")).size(), 1);
    EXPECT_EQ(standIn.requests(QStringLiteral("/api/app/exam/start")).size(), 1);
    clickInPage(partnerLogin->webPane(), QStringLiteral("start"));

    OverviewPageViewController *overview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            overview = qobject_cast<OverviewPageViewController *>(window.centralWidget());
            return overview != nullptr;
        },
        10000));
    const AppDelegate &d = AppDelegate::shared();
    const QString access = d.QuarrowAccessToken, refresh = d.QuarrowRefreshToken, examToken = d.ExamToken;
    EXPECT_EQ(access.size(), 24);
    EXPECT_EQ(refresh.size(), 24);
    // The start address is cancelled, never loaded.
    EXPECT_TRUE(standIn.requests(QStringLiteral("/quarrow/api/recycle/start")).isEmpty());
    EXPECT_EQ(overview->InfoArray().size(), 11);
    overview->StartButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.splitView() != nullptr; }, 5000));
    SplitViewController *split = window.splitView();

    const QList<int> order = d.TestOrderArray.value_or(QList<int>{});
    ASSERT_FALSE(order.isEmpty());
    split->left()->top()->AutoRunButtonPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.contains(QStringLiteral("AutoRunComplete")); }, 60000))
        << "auto-run stalled; rows: " << qPrintable(d.allKeys.join(','));
    EXPECT_FALSE(AutoRunControl::AutoRun().Running());
    TabViewController *tabs = split->tabView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->identifierAt(tabs->selectedIndex()) == "QuarrowCosmetics"; }, 5000));
    // Every exam item's result reached the service. The host's pass at the
    // start does not stop the battery-health and disk pages deciding by
    // themselves as well, so they report twice and the count of exam ends
    // runs ahead of the results: wait for the results themselves (the bound
    // only guards against a hang).
    QSet<int> reported;
    const auto readResults = [&] {
        reported.clear();
        const QJsonArray updates = standIn.requests(QStringLiteral("/api/app/exam/update"));
        for (const QJsonValue &u : updates) {
            if (UiExam::isExtraResults(u.toObject())) continue;   // extra facts (Touch ID, the battery)
            const auto update = UiExam::examUpdateOf(u.toObject());
            EXPECT_TRUE(update) << u.toObject().value("body").toString().toStdString();
            if (!update) continue;
            reported << update->itemId;
            EXPECT_EQ(update->token, d.ExamToken);
        }
        for (int code : order)
            if (!reported.contains(code)) return false;
        return true;
    };
    (void)QTest::qWaitFor(readResults, 60000);   // each missing code is named below
    for (int code : order) EXPECT_TRUE(reported.contains(code)) << "no result for " << code;

    // The questionnaire: eight single-choice answers and an optional one, then Send.
    auto *questionnaire =
        qobject_cast<QuarrowRecycleCosmeticsViewController *>(tabs->pageWithIdentifier("QuarrowCosmetics"));
    ASSERT_NE(questionnaire, nullptr);
    for (int code : {1000, 1015, 1017, 1019, 20, 17, 1032, 8, 512}) questionnaire->buttonWithCode(code)->click();
    questionnaire->SendButton()->click();

    auto *recycle = qobject_cast<QuarrowRecycleTabViewController *>(
        tabs->pageWithIdentifier(TabViewController::RecycleTabIdentifier));
    ASSERT_NE(recycle, nullptr);
    QuarrowRecycleWebViewController *web = recycle->QuarrowWebView();
    // The price page prices and leads on; the web page opens the partner's
    // page of that very order. Every pricing is a new order with the partner:
    // one Send, one pricing.
    const auto pricings = [&] { return standIn.requests(QStringLiteral("/quarrow/api/recycle/nb/pricing")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->webPane()->isWebShown(); }, 20000));
    const QJsonArray pricing = standIn.requests(QStringLiteral("/quarrow/api/recycle/nb/pricing"));
    ASSERT_EQ(pricing.size(), 1);
    const QString firstOrder = standIn.requests(QStringLiteral("/quarrow/recycle/order"))
                                   .at(0)
                                   .toObject()
                                   .value("query")
                                   .toObject()
                                   .value("order_id")
                                   .toString();
    EXPECT_EQ(firstOrder, web->OrderID());
    const QJsonObject body = pricing.at(0).toObject().value("json").toObject();
    EXPECT_EQ(body.value("access_token").toString(), access);
    EXPECT_EQ(body.value("refresh_token").toString(), refresh);
    EXPECT_EQ(body.value("exam_token").toString(), examToken);
    EXPECT_EQ(body.value("device_type").toString(), "macbook");
    EXPECT_EQ(body.value("cosmetics").toArray(), (QJsonArray{1000, 1015, 1017, 1019, 20, 17, 1032, 8, 512}));
    // Passed items first, then failed, each in ExamResult's key order; nothing undone.
    QJsonArray expectedExams;
    QStringList keys = d.ExamResult.keys();
    for (int wanted : {1, 0})
        for (const QString &k : keys)
            if (d.ExamResult.value(k) == wanted)
                expectedExams.append(QJsonObject{{"exam_id", k.toInt()}, {"result", wanted}});
    EXPECT_EQ(body.value("exams").toArray(), expectedExams);
    EXPECT_TRUE(d.ExamResult.values().contains(0));
    EXPECT_FALSE(split->left()->table()->canEnable()) << "the partner page locks the list";
    EXPECT_FALSE(split->left()->top()->AutoRunButton()->isEnabled());

    // "back": the recycle ends once and the list is unlocked.
    posted.clear();
    clickInPage(web->webPane(), QStringLiteral("back"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.contains(QStringLiteral("RecycleComplete")); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return split->left()->table()->canEnable(); }, 2000));
    QTest::qWait(300);
    EXPECT_EQ(posted.count(QStringLiteral("RecycleComplete")), 1);
    EXPECT_TRUE(split->left()->top()->AutoRunButton()->isEnabled());
    EXPECT_TRUE(split->left()->leftBottom()->RecycleButton()->isEnabled());
    EXPECT_TRUE(quits.isEmpty());
    EXPECT_TRUE(standIn.requests(QStringLiteral("/quarrow/recycle/back")).isEmpty());
    EXPECT_EQ(pricings(), 1) << "leaving the partner's page priced again";

    // One failure: the partner declines; Done ends the recycle.
    standIn.script({{"path", "/quarrow/api/recycle/nb/pricing"}, {"times", 1}, {"json", QJsonObject{{"result", -1}}}});
    posted.clear();
    split->left()->leftBottom()->RecycleButton()->click();
    QuarrowRecycleViewController *price = recycle->QuarrowRecycleView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return price->DoneButton()->isVisible(); }, 20000));
    price->DoneButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.contains(QStringLiteral("RecycleComplete")); }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(pricings(), 2);

    // Third visit by the Sell button: "end" opens the decoded address and ends the application.
    split->left()->leftBottom()->RecycleButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return web->webPane()->isWebShown(); }, 20000));
    EXPECT_EQ(pricings(), 3);
    ASSERT_GT(LoadProcesses::shared().start(), 0);
    clickInPage(web->webPane(), QStringLiteral("end"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !quits.isEmpty(); }, 10000));
    EXPECT_EQ(quits, QList<int>{0});
    ASSERT_EQ(Sim::desktop().openedUrls.size(), 1);
    const QUrl opened = Sim::desktop().openedUrls.first();
    EXPECT_EQ(opened.path(), "/site/thanks");
    EXPECT_EQ(opened.query(QUrl::FullyDecoded), QStringLiteral("order=%1&lang=zh-TW").arg(web->OrderID()));
    EXPECT_TRUE(LoadProcesses::shared().pids().isEmpty());
    EXPECT_TRUE(Platform::commands().running().isEmpty());

    // The trace log leaves without any token; the console carries none either.
    ASSERT_TRUE(standIn.waitForRequests(QStringLiteral("/logger/api/upload_log"), 1, 10000));
    QTest::qWait(1500);
    const QByteArray uploads = QJsonDocument(standIn.requests(QStringLiteral("/logger/api/upload_log"))).toJson();
    const QByteArray stderrText = console.finish();
    for (const QString &secret : {access, refresh, examToken}) {
        EXPECT_FALSE(uploads.contains(secret.toUtf8())) << "a token reached a logger upload";
        EXPECT_FALSE(stderrText.contains(secret.toUtf8())) << "a token reached the console";
    }

    Alerts::setResponder(nullptr);
    Sim::desktop().quitHandler = nullptr;
}
