// The web-view pages and the price page in a real web engine against the
// stand-in: frames of another origin that navigate to every marker change
// nothing, failed loads offer Retry, script dialogs answer without a window,
// certificates verify only against the extra authority, and pricing replies
// that cannot be read end with a way on.
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QPointer>
#include <QWebEngineView>
#include "autotests/support/StandInSuite.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/ZevLogSender.h"
#include "flows/EvaluateWebViewController.h"
#include "flows/PartnerRequest.h"
#include "flows/ExteriorAndAccessoryViewController.h"
#include "flows/QuarrowLoginViewController.h"
#include "flows/QuarrowRecycleCosmeticsViewController.h"
#include "flows/QuarrowRecycleViewController.h"
#include "core/base/ResultOutbox.h"
#include "core/base/TableViewController.h"
#include "flows/QuarrowRecycleWebViewController.h"
#include "flows/ResultViewController.h"
#include "flows/TindrelCosmeticsViewController.h"
#include "flows/WarrantyPageViewController.h"
#include "flows/WebPage.h"
#include "platform/sim/SimPlatform.h"

namespace {
const QList<int> kAnswers{1000, 1015, 1017, 1019, 20, 17, 8, 512};

// A finished exam and questionnaire, as the price and web pages expect them.
void completeExam()
{
    AppDelegate &d = AppDelegate::shared();
    d.ExamResult = {{"1001", 1}, {"1002", 0}, {"1008", -2}};
    d.QuarrowCosmeticArray = kAnswers;
    d.ExamToken = QStringLiteral("web-exam-token-1");
    d.QuarrowAccessToken = QStringLiteral("web-access-token-2");
    d.QuarrowRefreshToken = QStringLiteral("web-refresh-token-3");
}

int postsOf(const QStringList &posted, const char *name) { return int(posted.count(QLatin1String(name))); }

int linesWith(const char *text) { return int(ZevLogSender::sharedInstance().queuedLines().filter(text).size()); }
int refusals() { return linesWith("started by another document"); }
int redirectRefusals() { return linesWith("through a redirect from another origin refused"); }
QString enc(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// What a pane shows and what reached the server, for a wait that ran out.
std::string paneState(const WebPane *pane, const StandIn *standIn)
{
    QStringList paths;
    for (const QJsonValue &r : standIn->requests()) paths << r["path"].toString();
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines().filter("Web page");
    return QString("shown %1, spinning %2, failure '%3', page %4, requests [%5], last log [%6]")
        .arg(pane->isWebShown())
        .arg(pane->isSpinning())
        .arg(pane->isShowingFailure() ? pane->failureText() : QString())
        .arg(pane->page() ? pane->page()->url().toString().left(200) : QString("none"))
        .arg(paths.join(", "))
        .arg(lines.mid(std::max(0, int(lines.size()) - 4)).join(" | ").left(800))
        .toStdString();
}

// What a script in the page's own document answers (its address, say).
QString evaluate(WebPane *pane, const QString &script)
{
    QString value = QStringLiteral("(no answer)");
    bool answered = false;
    pane->page()->runJavaScript(script, [&](const QVariant &v) {
        value = v.toString();
        answered = true;
    });
    // Only a guard against a hang: an answer on a busy machine may take long.
    (void)QTest::qWaitFor([&] { return answered; }, 60000);
    return value;
}
QString href(WebPane *pane) { return evaluate(pane, QStringLiteral("location.href")); }
void navigate(WebPane *pane, const QString &address)
{
    pane->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(address));
}

// A click of the operator's mouse on the page's view (a user activation for
// whatever lies there).
void clickView(WebPane *pane, QPoint at)
{
    QWidget *target = pane->view()->focusProxy() ? pane->view()->focusProxy() : pane->view();
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}
}   // namespace

class WebPages : public StandInSuite {
protected:
    // The bound of a wait for a page (it guards against a hang only).
    static constexpr int kWaitMs = 60000;
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        UiExam::reset();
        ASSERT_TRUE(UiExam::loadMachine());
        Settings::instance().apiBase = s_standIn->baseUrl();
        Sim::desktop().openedUrls.clear();
        Sim::desktop().quitHandler = [this](int status) { quits << status; };
        // A page on a loaded machine may take longer than its pane allows; a
        // test of something else must not fail on that time-out, and a page
        // failure then comes from the engine's word. Tests of the time-out
        // set it back.
        WebPane::setFirstLoadTimeoutForTesting(kWaitMs);
        connection = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                                      [this](const QString &name, const QVariantMap &) { posted << name; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        Sim::desktop().quitHandler = nullptr;
        PartnerRequest::setTimeoutForTesting(0);
        WebPane::setFirstLoadTimeoutForTesting(0);
        WebPane::setWarmPageWaitForTesting(0);
        UiExam::reset();
    }
    static bool waitTitle(WebPane *pane, const QString &title, int ms = kWaitMs)
    {
        return QTest::qWaitFor([&] { return pane->page() && pane->page()->title() == title; }, ms);
    }
    QString base() const { return s_standIn->baseUrl(); }
    // Shows the partner's login page until its pane shows the page (or fails).
    static void showLogin(QuarrowLoginViewController &login)
    {
        login.resize(800, 600);
        login.show();
        WebPane *pane = login.webPane();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown() || pane->isShowingFailure(); }, kWaitMs))
            << paneState(pane, s_standIn);
        EXPECT_TRUE(pane->isWebShown()) << paneState(pane, s_standIn);
    }
    // The warm-up's blank page, which no pane holds yet (nullptr when there is none).
    static CorvaneWebPage *blankPage()
    {
        const QList<CorvaneWebPage *> pages =
            CorvaneWebPage::sharedProfile()->findChildren<CorvaneWebPage *>(Qt::FindDirectChildrenOnly);
        return pages.size() == 1 ? pages.first() : nullptr;
    }
    // The web engine keeps a certificate decision per host for the session;
    // frames of another origin load only once that origin was accepted in a
    // main frame (a real foreign site would carry a public certificate).
    void acceptOtherOrigin()
    {
        WebPane pane;
        pane.load(QUrl(otherOrigin() + "elsewhere/page"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isWebShown(); }, kWaitMs));
    }
    QString otherOrigin() const { return base().replace("127.0.0.1", "localhost"); }
    // Frames of another document that send the top window to an address at
    // once: of another origin, on the stand-in's other port, of no origin.
    struct Frame {
        const char *name;
        std::function<QString(const QString &)> src;
    };
    QList<Frame> foreignFrames() const
    {
        return {
            {"another origin",
             [this](const QString &to) { return otherOrigin() + "elsewhere/top?how=location&to=" + enc(to); }},
            {"another port",
             [](const QString &to) { return s_standIn->otherPortBase() + "elsewhere/top?how=replace&to=" + enc(to); }},
            {"data:",
             [](const QString &to) {
                 return "data:text/html," + enc("<script>top.location.href = '" + to + "';</script>");
             }},
        };
    }
    // A partner page replaced at its own address, its new document holding
    // frames that move the top window to one marker (0 start, 1 back, 2 end).
    void replacedAtItsOwnAddress(int markerIndex);
    // The same, the new document moving its own address by the history API at
    // once (hist: to a new "query" or a "fragment"); start (login page) or
    // back (recycle page) marker.
    void replacedThenMovedByHistory(bool login, const QString &hist);

    // The partner's page makes an entry in its session history (its server
    // now redirects it to one marker, 0 start, 1 back, 2 end, or a pushState
    // entry at that marker or at the partner's redirect route to it) and goes
    // on; a document that is not the one showing that entry then moves back
    // onto it: every one refused.
    void historyMovesNeverAct(int markerIndex);
    // A frame of another origin moves back in its own history, its server
    // holding that move; meanwhile the partner's own navigation reaches the
    // marker (0 start, 1 back).
    void aFramesHistoryMoveLeavesThePartnersOwn(int markerIndex);

    // A marker and the page it belongs to (the login page's, else the recycle page's).
    struct Marker {
        const char *name;
        QString address;
        bool login;
    };
    // The page a marker belongs to, opened on `address`: the login page through
    // the partner's login redirect, else the recycle page from a pricing reply.
    struct PartnerPage {
        std::unique_ptr<QuarrowLoginViewController> login;
        std::unique_ptr<QuarrowRecycleWebViewController> recycle;
        std::unique_ptr<QSignalSpy> segue;
        WebPane *pane() const { return login ? login->webPane() : recycle->webPane(); }
    };
    static PartnerPage openPartnerPage(bool asLogin, const QString &address)
    {
        PartnerPage p;
        if (asLogin) {
            s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                               {"status", 302},
                               {"times", 1},
                               {"headers", QJsonObject{{"Location", address}}},
                               {"raw", ""}});
            p.login = std::make_unique<QuarrowLoginViewController>();
            p.segue = std::make_unique<QSignalSpy>(p.login.get(), &QuarrowLoginViewController::segueToOverviewPage);
            p.login->resize(800, 600);
            p.login->show();
        } else {
            s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                               {"json", QJsonObject{{"result", 0}, {"price", 100}, {"callback_url", address}}}});
            p.recycle = std::make_unique<QuarrowRecycleWebViewController>();
            p.recycle->resize(800, 600);
            p.recycle->show();
        }
        return p;
    }
    // The page's marker acted: the login page went on, the recycle page
    // completed, or the application was asked to end.
    bool acted(const PartnerPage &p) const
    {
        return (p.segue && !p.segue->isEmpty()) || postsOf(posted, "RecycleComplete") > 0 || !quits.isEmpty();
    }
    QString startMarker() const
    {
        return base() + "quarrow/api/recycle/start?action=start_exam&access_token=F1&refresh_token=F2";
    }
    QString backMarker() const { return base() + "quarrow/recycle/back?action=backto_corvane"; }
    QString endMarker() const { return "quarrow://?action=end&url=" + enc(otherOrigin() + "site/foreign"); }
    QString throughPartnersRedirect(const QString &marker) const
    {
        return base() + "quarrow/recycle/redirect?to=" + enc(marker);
    }
    // The partner page at its own address replacing itself by how, its new
    // document with a slow image; field is "frame" or "to", hist (if any) how
    // that document moves its address by the history API.
    QString replacing(const QString &how, const QString &field, const QString &value, const QString &hist = {}) const
    {
        return base() + "quarrow/recycle/replace?how=" + how + "&" + field + "=" + enc(value)
               + "&image=" + enc("/quarrow/slow.png") + (hist.isEmpty() ? QString() : "&hist=" + hist);
    }
    // Shows the page of marker m on address (the partner's answer to its
    // first request); true once it acted, false once it refused. A marker
    // reached through a server's redirect may reach the partner's own server
    // (the engine reports that request after it went out); any other never does.
    bool visit(const Marker &m, const QString &address, bool expectAct, bool throughServerRedirect = false);

    QStringList posted;
    QList<int> quits;
    QMetaObject::Connection connection;
};

// First of all: the engine keeps a certificate it accepted for a host for the
// rest of the session.
TEST_F(WebPages, CertificatesOnlyFromTheExtraAuthority)
{
    Settings::instance().extraCaFile.clear();
    QuarrowLoginViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_FALSE(page.webPane()->isWebShown());
    EXPECT_EQ(page.webPane()->failureText(), Localized::text("Web_Certificate_Refused"));
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/login").isEmpty()) << "no request passed the handshake";
}

TEST_F(WebPages, LoginTakesNoTokensFromFramesOrBrokenAddresses)
{
    // The partner's page holds frames of another origin, each navigating to a marker.
    acceptOtherOrigin();
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"status", 302},
                       {"times", 1},
                       {"headers", QJsonObject{{"Location", base() + "quarrow/recycle/frames"}}},
                       {"raw", ""}});
    QuarrowLoginViewController page;
    QSignalSpy segue(&page, &QuarrowLoginViewController::segueToOverviewPage);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitTitle(page.webPane(), "frames-done", kWaitMs))
        << qPrintable(page.webPane()->page()->title())
        << " frames asked: " << s_standIn->requests("/elsewhere/frame").size();
    EXPECT_GE(linesWith("marker in a frame refused"), 1);
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty()) << "a marker is never on the wire";
    QTest::qWait(200);
    EXPECT_EQ(segue.size(), 0);
    EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    EXPECT_TRUE(quits.isEmpty());
    page.hide();

    // A start address without "&refresh_token=" stays on the partner page.
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"times", 1},
                       {"content_type", "text/html"},
                       {"raw", "<a id='start' href='" + base()
                                   + "quarrow/api/recycle/start?action=start_exam&access_token=ONLYACCESS'>go</a>"}});
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    page.webPane()->page()->runJavaScript("document.getElementById('start').click()");
    QTest::qWait(800);
    EXPECT_EQ(segue.size(), 0);
    EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
    EXPECT_TRUE(page.webPane()->isWebShown());
}

// The attack page's frame (another origin) sends the top window to markers
// once clicked; the refusals in the trace log show that each step reached
// the application.
TEST_F(WebPages, LoginTakesNoTokensFromAnotherDocument)
{
    acceptOtherOrigin();
    for (const char *step : {"location:start", "form:start"}) {
        s_standIn->reset();
        s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                           {"status", 302},
                           {"times", 1},
                           {"headers", QJsonObject{{"Location", base() + "quarrow/recycle/attack?step=" + step}}},
                           {"raw", ""}});
        QuarrowLoginViewController page;
        QSignalSpy segue(&page, &QuarrowLoginViewController::segueToOverviewPage);
        page.resize(800, 600);
        page.show();
        // The click only once the frame's script is ready for it (the bounds only guard against a hang).
        ASSERT_TRUE(waitTitle(page.webPane(), "Quarrow attack ready", kWaitMs)) << step;
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs)) << step;
        const QString attackPage = href(page.webPane());
        const int before = refusals();
        clickView(page.webPane(), QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() > before; }, kWaitMs)) << step;
        EXPECT_EQ(refusals(), before + 1);
        QTest::qWait(300);
        // The refused navigation is cancelled: the partner's page stays, no error page in its place.
        EXPECT_EQ(href(page.webPane()), attackPage) << step;
        EXPECT_TRUE(page.webPane()->isWebShown()) << step;
        EXPECT_EQ(segue.size(), 0) << step;
        EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty()) << step;
        EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty()) << step;
    }

    // The partner's own link on such a page still acts, and its address is never loaded.
    s_standIn->reset();
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"status", 302},
                       {"times", 1},
                       {"headers", QJsonObject{{"Location", base() + "quarrow/recycle/attack?step=location:start"}}},
                       {"raw", ""}});
    QuarrowLoginViewController page;
    QSignalSpy segue(&page, &QuarrowLoginViewController::segueToOverviewPage);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    page.webPane()->page()->runJavaScript("document.getElementById('start').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return segue.size() == 1; }, kWaitMs));
    EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken.size(), 24);
    EXPECT_EQ(AppDelegate::shared().QuarrowRefreshToken.size(), 24);
    QTest::qWait(300);
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty());
}

// A frame with no origin of its own (data:) moving the top window once clicked.
TEST_F(WebPages, ARefusedMarkerFromADataFrameLeavesThePageAsItWas)
{
    const QString start = base() + "quarrow/api/recycle/start?action=start_exam&access_token=D1&refresh_token=D2";
    const QString frame = "<style>body{margin:0}button{width:600px;height:300px}</style>"
                          "<button onclick=\"top.location.href='"
                          + start + "'\">go</button>";
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"times", 1},
                       {"content_type", "text/html"},
                       {"raw", "<title>Sign in</title><style>body{margin:0}</style><iframe style='border:0;width:600px;"
                               "height:300px;display:block' src='data:text/html,"
                                   + enc(frame) + "'></iframe><p>Partner</p>"}});
    QuarrowLoginViewController page;
    QSignalSpy segue(&page, &QuarrowLoginViewController::segueToOverviewPage);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    QTest::qWait(800);
    const QString signIn = href(page.webPane());
    const int before = refusals();
    clickView(page.webPane(), QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() > before; }, kWaitMs));
    EXPECT_EQ(refusals(), before + 1);
    QTest::qWait(300);
    EXPECT_EQ(href(page.webPane()), signIn);
    EXPECT_EQ(page.webPane()->page()->title(), "Sign in");
    EXPECT_EQ(segue.size(), 0);
    EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty());
}

// The engine names the partner's document as the initiator of a whole
// redirect chain; a hop answered by another origin refuses the marker.
TEST_F(WebPages, AMarkerReachedThroughAnotherOriginsRedirectNeverActs)
{
    acceptOtherOrigin();
    const QString start = base() + "quarrow/api/recycle/start?action=start_exam&access_token=R1&refresh_token=R2";
    QuarrowLoginViewController login;
    QSignalSpy segue(&login, &QuarrowLoginViewController::segueToOverviewPage);
    login.resize(800, 600);
    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.webPane()->isWebShown(); }, kWaitMs));
    const QString signIn = href(login.webPane());
    int before = redirectRefusals();
    navigate(login.webPane(), otherOrigin() + "elsewhere/redirect?to=" + enc(start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return redirectRefusals() > before; }, kWaitMs));
    EXPECT_EQ(redirectRefusals(), before + 1);
    QTest::qWait(300);
    EXPECT_EQ(segue.size(), 0);
    EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
    EXPECT_EQ(href(login.webPane()), signIn);
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty()) << "refused before it went out";
    // The partner's own redirect acts, on the engine's report of the marker's
    // request, which comes after that request went out to the partner's server.
    navigate(login.webPane(), base() + "quarrow/recycle/redirect?to=" + enc(start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return segue.size() == 1; }, kWaitMs));
    EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken, "R1");
    EXPECT_EQ(AppDelegate::shared().QuarrowRefreshToken, "R2");
    login.hide();

    completeExam();
    const QString end = "quarrow://?action=end&url=" + enc(base() + "site/thanks");
    const QString back = base() + "quarrow/recycle/back?action=backto_corvane";
    s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                       {"json", QJsonObject{{"result", 0},
                                            {"price", 100},
                                            {"order_id", "o-9"},
                                            {"callback_url", base() + "quarrow/recycle/order?order_id=o-9"}}}});
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    const QString order = href(page.webPane());
    for (const QString &marker : {end, back}) {
        before = redirectRefusals();
        navigate(page.webPane(), otherOrigin() + "elsewhere/redirect?to=" + enc(marker));
        ASSERT_TRUE(QTest::qWaitFor([&] { return redirectRefusals() > before; }, kWaitMs)) << qPrintable(marker);
        EXPECT_EQ(redirectRefusals(), before + 1);
        QTest::qWait(300);
        EXPECT_EQ(href(page.webPane()), order);
    }
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    EXPECT_TRUE(quits.isEmpty());
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty()) << "refused before it went out";
    // From the partner's own origin both act.
    navigate(page.webPane(), base() + "quarrow/recycle/redirect?to=" + enc(back));
    ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(posted, "RecycleComplete") == 1; }, kWaitMs));
    page.hide();
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    navigate(page.webPane(), base() + "quarrow/recycle/redirect?to=" + enc(end));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits.size() == 1; }, kWaitMs));
    ASSERT_EQ(Sim::desktop().openedUrls.size(), 1);
    EXPECT_EQ(Sim::desktop().openedUrls.at(0), QUrl(base() + "site/thanks"));
    // Only the partner's own server's redirect may have put its marker on the
    // wire, to that server, once.
    EXPECT_LE(s_standIn->requests("/quarrow/recycle/back").size(), 1);
    EXPECT_LE(s_standIn->requests("/quarrow/api/recycle/start").size(), 1);
}

// Before it acted and after, as the main frame, a frame or an image: a marker
// address never goes on the wire.
TEST_F(WebPages, AMarkerAddressNeverReachesTheServer)
{
    completeExam();
    s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                       {"json", QJsonObject{{"result", 0},
                                            {"price", 100},
                                            {"order_id", "o-3"},
                                            {"callback_url", base() + "quarrow/recycle/order?order_id=o-3"}}}});
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    // As an image, a fetch and a frame: each refused before it goes out.
    const int frameRefusals = linesWith("marker in a frame refused");
    page.webPane()->page()->runJavaScript(
        "var back = document.getElementById('back').href, left = 2;"
        "function refused() { if (--left === 0) document.title = 'refused'; }"
        "var image = new Image(); image.onerror = refused; image.src = back;"
        "fetch(back).catch(refused);"
        "var f = document.createElement('iframe'); f.src = back; document.body.appendChild(f);");
    ASSERT_TRUE(waitTitle(page.webPane(), "refused", kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesWith("marker in a frame refused") > frameRefusals; }, kWaitMs));
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
    page.webPane()->page()->runJavaScript("document.getElementById('back').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(posted, "RecycleComplete") == 1; }, kWaitMs));
    // After acting, a thousand more tries, then a page of the partner's: by
    // the time it is asked for, every try before it was decided.
    page.webPane()->page()->runJavaScript(
        "var n = 0; (function again() { location.href = document.getElementById('back').href;"
        " if (++n < 1000) setTimeout(again, 1); else document.title = 'set'; })();");
    ASSERT_TRUE(waitTitle(page.webPane(), "set", 300000));
    navigate(page.webPane(), base() + "quarrow/after");
    ASSERT_TRUE(s_standIn->waitForRequests("/quarrow/after", 1, kWaitMs));
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty());
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 1);
}

// The engine's signals for a navigation that another replaced come in either
// order: a page moving on by script at once still loads, every time. On a
// slow machine the script's move may come well after its empty document
// ended loading (here: a script that waits, as such a machine would).
TEST_F(WebPages, ALoginPageThatMovesOnAtOnceLoads)
{
    for (const char *moves : {"location.replace('/quarrow/login2');",
                              "setTimeout(function () { location.replace('/quarrow/login2'); }, 400);"}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(moves) + " round " + std::to_string(round));
            s_standIn->reset();
            s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                               {"times", 1},
                               {"content_type", "text/html"},
                               {"raw", QStringLiteral("<script>%1</script>").arg(moves)}});
            QuarrowLoginViewController page;
            QSignalSpy failed(page.webPane(), &WebPane::firstLoadFailed);
            page.resize(800, 600);
            page.show();
            // The page it moved on to shows; the one it left never failed meanwhile.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !failed.isEmpty()
                           || (page.webPane()->isWebShown()
                               && page.webPane()->page()->url().path() == "/quarrow/login2");
                },
                kWaitMs));
            EXPECT_TRUE(failed.isEmpty());
            EXPECT_FALSE(page.webPane()->isShowingFailure());
            EXPECT_EQ(s_standIn->requests("/quarrow/login2").size(), 1);
        }
    }
}

// The application's own load of the partner's login address, which the
// partner's server redirects straight to the start marker: it acts, every
// round (the first of them in the warm-up's page, as at launch).
TEST_F(WebPages, TheApplicationsOwnLoadRedirectedToTheStartMarkerAlwaysActs)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        s_standIn->reset();
        AppDelegate::shared().QuarrowAccessToken.clear();
        const QString access = QStringLiteral("OWN%1").arg(round);
        s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                           {"status", 302},
                           {"headers", QJsonObject{{"Location", base()
                                                                    + "quarrow/api/recycle/start?action=start_exam"
                                                                      "&access_token="
                                                                    + access + "&refresh_token=R"}}},
                           {"raw", ""}});
        if (round % 2 == 0) CorvaneWebPage::warmUp();
        const int before = refusals() + linesWith("never reported");
        QuarrowLoginViewController login;
        QSignalSpy segue(&login, &QuarrowLoginViewController::segueToOverviewPage);
        login.resize(800, 600);
        login.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !segue.isEmpty() || refusals() + linesWith("never reported") > before
                       || login.webPane()->isShowingFailure();
            },
            kWaitMs));
        EXPECT_EQ(segue.size(), 1);
        EXPECT_EQ(refusals() + linesWith("never reported"), before);
        EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken, access);
        EXPECT_EQ(s_standIn->requests("/quarrow/api/recycle/login").size(), 1);
        EXPECT_LE(s_standIn->requests("/quarrow/api/recycle/start").size(), 1);
    }
}

TEST_F(WebPages, RecycleMarkersFromAnotherDocumentNeverAct)
{
    completeExam();
    acceptOtherOrigin();
    s_standIn->script(
        {{"path", "/quarrow/api/recycle/nb/pricing"},
         {"times", 1},
         {"json",
          QJsonObject{{"result", 0},
                      {"price", 100},
                      {"order_id", "o-1"},
                      {"callback_url",
                       base() + "quarrow/recycle/attack?step=location:end&step=form:end&step=location:back"}}}});
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(waitTitle(page.webPane(), "Quarrow attack ready", kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    const QString attackPage = href(page.webPane());
    const int before = refusals();
    clickView(page.webPane(), QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() == before + 3; }, kWaitMs)) << refusals() - before;
    QTest::qWait(300);
    EXPECT_EQ(href(page.webPane()), attackPage) << "the partner's page stays as it was";
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    EXPECT_TRUE(quits.isEmpty());
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty()) << "a refused marker is not loaded either";
    page.hide();

    // The partner's own page: shown once its document has arrived, long before
    // its 60 s image; its own back link acts.
    s_standIn->reset();
    s_standIn->script({{"path", "/quarrow/recycle/slow.png"}, {"delay", 60}, {"raw", ""}});
    s_standIn->script(
        {{"path", "/quarrow/api/recycle/nb/pricing"},
         {"times", 1},
         {"json", QJsonObject{{"result", 0},
                              {"price", 100},
                              {"order_id", "o-2"},
                              {"callback_url", base() + "quarrow/recycle/order?order_id=o-2&image=slow.png"}}}});
    posted.clear();
    page.show();
    ASSERT_TRUE(s_standIn->waitForRequests("/quarrow/recycle/slow.png", 1, kWaitMs));
    // Half its image's 60 s: shown while the image still loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    EXPECT_FALSE(page.webPane()->isShowingFailure());
    page.webPane()->page()->runJavaScript("document.getElementById('back').click()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(posted, "RecycleComplete") == 1; }, kWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 1);
    EXPECT_TRUE(quits.isEmpty());
}

TEST_F(WebPages, ScriptOutputIsBoundedAndAFailedPageStops)
{
    ZevLogSender &logger = ZevLogSender::sharedInstance();
    WebPane pane;
    pane.resize(600, 400);
    pane.show();
    // A page that loops on alert() once it shows: a fixed number of lines per load.
    const int dialogLines = linesWith("answered without a dialog");
    pane.loadHtml("<p>Partner</p><script>setTimeout(function () { for (;;) { alert('again'); } },"
                  " 300);</script>",
                  QUrl(base() + "quarrow/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isWebShown(); }, kWaitMs));
    {
        // The application's own event loop: the page's dialogs come as fast as they would in use.
        QEventLoop loop;
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(linesWith("answered without a dialog") - dialogLines, CorvaneWebPage::MaxScriptLines);
    EXPECT_EQ(pane.page()->dialogs().size(), CorvaneWebPage::MaxScriptLines);
    pane.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesWith("more lines dropped") == 1; }, kWaitMs));
    const QString dropped = ZevLogSender::sharedInstance().queuedLines().filter("more lines dropped").first();
    EXPECT_GT(dropped.section(QLatin1Char(' '), -4, -4).toInt(), 0) << qPrintable(dropped);

    // A page that never arrives while its script loops is declared failed and stopped.
    WebPane::setFirstLoadTimeoutForTesting(0);
    pane.setFirstLoadTimeout(2000);
    pane.loadHtml("<script>for (;;) { alert('again'); }</script>", QUrl(base() + "quarrow/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isShowingFailure(); }, kWaitMs));
    EXPECT_EQ(pane.page(), nullptr);
    QTest::qWait(300);
    const quint64 atFailure = logger.counters().added;
    QTest::qWait(2000);
    EXPECT_EQ(logger.counters().added, atFailure) << "the failed page went on";
}

TEST_F(WebPages, FailedLoadOffersRetryAndStaysHidden)
{
    WebPane::setFirstLoadTimeoutForTesting(0);
    // A closed connection (the engine's word) and an empty page (its time-out) alike.
    for (const QJsonObject &rule :
         {QJsonObject{{"path", "/quarrow/api/recycle/login"}, {"close", true}},
          QJsonObject{{"path", "/quarrow/api/recycle/login"}, {"content_type", "text/html"}, {"empty", true}}}) {
        s_standIn->reset();
        s_standIn->script(rule);
        QuarrowLoginViewController page;
        page.resize(800, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isShowingFailure(); }, kWaitMs))
            << qPrintable(QJsonDocument(rule).toJson(QJsonDocument::Compact));
        EXPECT_FALSE(page.webPane()->isWebShown());
        EXPECT_FALSE(page.webPane()->isSpinning());
        EXPECT_TRUE(page.webPane()->retryButton()->isVisible());
        s_standIn->reset();
        // The page that now comes may be slow; only the failure above was the time-out's.
        WebPane::setFirstLoadTimeoutForTesting(kWaitMs);
        page.webPane()->retryButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
        EXPECT_FALSE(page.webPane()->isShowingFailure());
        WebPane::setFirstLoadTimeoutForTesting(0);
    }

    // The warranty page likewise keeps its view hidden when the coverage page fails.
    s_standIn->script({{"path", "/vendor/coverage/us/en/"}, {"close", true}});
    Settings::instance().warrantyUrl = base() + "vendor/coverage/";
    WarrantyPageViewController warranty;
    warranty.resize(800, 600);
    warranty.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warranty.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_FALSE(warranty.webPane()->isWebShown());
    warranty.hide();
    EXPECT_EQ(postsOf(posted, "warrantyPageDisappeared"), 1);
}

// A navigation that keeps the document (a 204) gives it no new allowance; a
// refused new window counts like any line; the page's life has a bound.
TEST_F(WebPages, PageOutputHasOneAllowancePerDocumentAndABoundForItsLife)
{
    s_standIn->script({{"path", "/quarrow/nocontent"}, {"status", 204}, {"empty", true}});
    const auto pageLines = [] {
        return linesWith("answered without a dialog") + linesWith("asked for a new window")
               + linesWith("more lines dropped");
    };
    int before = pageLines();
    const int droppedAtStart = linesWith("more lines dropped");
    {
        WebPane pane;
        pane.resize(600, 400);
        pane.show();
        pane.loadHtml("<title>flood</title><p>Partner</p>", QUrl(base() + "quarrow/"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isWebShown(); }, kWaitMs));
        // The allowance spent at once (windows refused count too).
        pane.page()->runJavaScript(
            "for (var i = 0; i < 25; ++i) alert('x');"
            " for (var w = 0; w < 3; ++w) window.open('about:blank'); document.title = 'spent';");
        ASSERT_TRUE(waitTitle(&pane, "spent", kWaitMs));
        // Rounds of an alert and a 204, each navigation ended before the next.
        for (int round = 0; round < 30; ++round) {
            pane.page()->runJavaScript(
                QStringLiteral("alert('x'); location.href = '/quarrow/nocontent?r=%1';").arg(round));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return s_standIn->requests("/quarrow/nocontent").size() == round + 1 && !pane.page()->isLoading();
                },
                kWaitMs))
                << round;
        }
        EXPECT_EQ(pane.page()->title(), "spent") << "the document stayed";
        EXPECT_LE(pageLines() - before, CorvaneWebPage::MaxScriptLines);
        EXPECT_EQ(linesWith("more lines dropped"), droppedAtStart) << "the document stayed: no new allowance";
    }

    // New documents, each with its flood: the page's life is bounded all the same.
    s_standIn->script({{"path", "/quarrow/flood"},
                       {"content_type", "text/html"},
                       {"raw", "<title>flood</title><script>var n = Number(location.search.slice(3));"
                               " for (var i = 0; i < 21; ++i) alert('x');"
                               " if (n < 6) location.href = '/quarrow/flood?n=' + (n + 1);"
                               " else document.title = 'done';</script>"}});
    before = pageLines();
    const int droppedBefore = linesWith("more lines dropped");
    auto *pane = new WebPane;
    pane->resize(600, 400);
    pane->show();
    pane->load(QUrl(base() + "quarrow/flood?n=0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->page() && pane->page()->title() == "done"; }, 300000));
    EXPECT_EQ(s_standIn->requests("/quarrow/flood").size(), 7);
    EXPECT_GT(pageLines() - before, CorvaneWebPage::MaxScriptLines) << "each document its allowance";
    EXPECT_LE(pageLines() - before, CorvaneWebPage::MaxPageLines);
    delete pane;
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesWith("more lines dropped") > droppedBefore; }, kWaitMs));
    QTest::qWait(300);
    EXPECT_LE(pageLines() - before, CorvaneWebPage::MaxPageLines + 1);
}

// Where the page Parts say nothing: an HTTP error with a body of its own
// fails the login and partner pages alike, with Retry; a certificate
// refusal says so.
TEST_F(WebPages, FailedPagesFollowOneRule)
{
    // Its text shows long before the load ends (a slow image): the failure
    // still comes when the engine gives it.
    s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 2}, {"raw", ""}});
    const QJsonObject serverError{
        {"status", 500},
        {"content_type", "text/html"},
        {"raw", "<title>Server error</title><p>Something went wrong.</p><img src='/quarrow/slow.png'>"}};
    QJsonObject rule = serverError;
    rule.insert("path", "/quarrow/api/recycle/login");
    s_standIn->script(rule);
    QuarrowLoginViewController login;
    login.resize(800, 600);
    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_EQ(login.webPane()->failureText(), Localized::text("Web_Load_Failed"));
    EXPECT_TRUE(login.webPane()->retryButton()->isVisible());
    EXPECT_FALSE(login.webPane()->isWebShown());
    login.hide();

    completeExam();
    s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                       {"json", QJsonObject{{"result", 0},
                                            {"price", 100},
                                            {"order_id", "o-5"},
                                            {"callback_url", base() + "quarrow/recycle/order?order_id=o-5"}}}});
    rule.insert("path", "/quarrow/recycle/order");
    s_standIn->script(rule);
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_EQ(page.webPane()->failureText(), Localized::text("Web_Load_Failed"));
    EXPECT_TRUE(page.webPane()->retryButton()->isVisible());
    EXPECT_FALSE(page.webPane()->isWebShown());
}

TEST_F(WebPages, ScriptDialogsAnswerWithoutAWindow)
{
    WebPane pane;
    pane.resize(600, 400);
    pane.show();
    pane.loadHtml("<script>alert('a'); var c = confirm('b'); var p = prompt('c', 'd');"
                  "document.title = 'answered ' + c + ' ' + p;</script>",
                  QUrl(base() + "quarrow/"));
    ASSERT_TRUE(waitTitle(&pane, "answered false null"));
    EXPECT_EQ(pane.page()->dialogs(), (QStringList{"alert: a", "confirm: b", "prompt: c"}));
}

// The blank page that started the engine becomes the first pane's page once
// the engine told of its blank load's end; it keeps no trace of the blank
// document, and later panes make their own pages. Before that word it is
// let go rather than handed over.
TEST_F(WebPages, TheFirstPaneTakesOverTheWarmUpPage)
{
    CorvaneWebPage::warmUp();
    QPointer<CorvaneWebPage> untold = blankPage();
    ASSERT_NE(untold, nullptr);
    untold->blockSignals(true);   // its end is not told
    EXPECT_FALSE(CorvaneWebPage::warmPageReady());
    EXPECT_EQ(CorvaneWebPage::takeWarmPage(), nullptr);
    EXPECT_TRUE(untold->lifecycleState() == QWebEnginePage::LifecycleState::Frozen)
        << "the untold blank page was not let go as every page is";
    EXPECT_TRUE(QTest::qWaitFor([&] { return untold.isNull(); }, kWaitMs)) << "the untold blank page was let go";

    CorvaneWebPage::warmUp();
    CorvaneWebPage::warmUp();   // one blank page, however often asked
    ASSERT_TRUE(QTest::qWaitFor([] { return CorvaneWebPage::warmPageReady(); }, kWaitMs));
    CorvaneWebPage *warm = CorvaneWebPage::takeWarmPage();
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(CorvaneWebPage::takeWarmPage(), nullptr);
    delete warm;

    CorvaneWebPage::warmUp();
    ASSERT_TRUE(QTest::qWaitFor([] { return CorvaneWebPage::warmPageReady(); }, kWaitMs));
    WebPane first;
    first.resize(600, 400);
    first.show();
    first.loadHtml("<title>first</title><p>Partner</p>", QUrl(base() + "quarrow/"));
    EXPECT_EQ(CorvaneWebPage::takeWarmPage(), nullptr) << "the pane took the blank page";
    ASSERT_TRUE(waitTitle(&first, "first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isWebShown(); }, kWaitMs));
    EXPECT_EQ(first.page()->parent(), first.view());
    EXPECT_FALSE(first.page()->history()->canGoBack());

    WebPane later;
    later.loadHtml("<title>later</title>", QUrl(base() + "quarrow/"));
    ASSERT_TRUE(waitTitle(&later, "later"));
    EXPECT_NE(later.page(), first.page());
}

// The first pane comes before the engine has told of the warm-up's blank
// load's end, as at launch: it waits for that word and loads in the warm
// page, whose renderer is up, asking for the partner's page once.
TEST_F(WebPages, TheFirstPaneAskedForBeforeTheWarmUpsEndLoadsInTheWarmPage)
{
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"content_type", "text/html"},
                       {"raw", "<title>Partner login</title><p>Partner</p>"}});
    // The word may be late on a loaded machine: this wait is not what is tested.
    WebPane::setWarmPageWaitForTesting(kWaitMs);
    CorvaneWebPage::warmUp();
    const QPointer<CorvaneWebPage> blank = blankPage();
    ASSERT_NE(blank, nullptr);
    // No event has run since the warm-up began: its end cannot have been told.
    ASSERT_EQ(CorvaneWebPage::warmPageLoading(), blank.data());
    QuarrowLoginViewController login;
    ASSERT_NO_FATAL_FAILURE(showLogin(login));
    WebPane *pane = login.webPane();
    ASSERT_FALSE(blank.isNull()) << "the warm page was let go";
    EXPECT_EQ(pane->page(), blank.data()) << "the page was loaded in a page of its own";
    EXPECT_EQ(pane->page()->title(), "Partner login");
    EXPECT_EQ(s_standIn->requests("/quarrow/api/recycle/login").size(), 1);
    EXPECT_FALSE(pane->page()->history()->canGoBack());
}

// The engine's word that the warm-up's blank load ended may never come (on
// two busy cores it did not within a minute): once the wait for it has
// passed its bound of 2 s, the partner's page is asked for all the same, in
// a page of its own, and shows. Not sooner: the word comes within that
// bound on an idle machine, and the warm page saves starting another. The
// blank page is let go as every page is: frozen, and gone a moment later.
TEST_F(WebPages, TheFirstPageLoadsThoughTheWarmUpsEndIsNeverTold)
{
    constexpr qint64 kBoundMs = 2000;
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"content_type", "text/html"},
                       {"raw", "<title>Partner login</title><p>Partner</p>"}});
    for (const int afterMs : {0, 300}) {
        SCOPED_TRACE("the first page asked for " + std::to_string(afterMs) + " ms after the warm-up");
        s_standIn->reset();
        CorvaneWebPage::warmUp();
        QPointer<CorvaneWebPage> blank = blankPage();
        ASSERT_NE(blank, nullptr);
        blank->blockSignals(true);   // the engine's word on the blank load never reaches us
        QTest::qWait(afterMs);
        QuarrowLoginViewController login;
        WebPane *pane = login.webPane();
        // Started before the pane's own wait: it can only read longer.
        QElapsedTimer sinceShown;
        qint64 madeAfterMs = -1;
        bool blankFrozenWhenMade = false;
        QObject::connect(pane, &WebPane::pageMade, [&](CorvaneWebPage *) {
            madeAfterMs = sinceShown.elapsed();
            blankFrozenWhenMade = blank && blank->lifecycleState() == QWebEnginePage::LifecycleState::Frozen;
        });
        sinceShown.start();
        ASSERT_NO_FATAL_FAILURE(showLogin(login));
        EXPECT_GE(madeAfterMs, kBoundMs) << "the page of its own was asked for before the bound";
        EXPECT_TRUE(blankFrozenWhenMade) << "the blank page was not let go as every page is";
        EXPECT_EQ(s_standIn->requests("/quarrow/api/recycle/login").size(), 1);
        ASSERT_NE(pane->page(), nullptr);
        EXPECT_NE(pane->page(), blank.data()) << "the page was loaded in the untold blank page";
        EXPECT_EQ(pane->page()->url().path(), "/quarrow/api/recycle/login") << pane->page()->title().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return blank.isNull(); }, kWaitMs)) << "the untold blank page was kept";
    }
}

// The engine tells of loads that overlap as one, under whichever address it
// saw last: a pane's first load, given while the warm-up's blank document
// may still load (at any moment of it), gets the engine's start and end of
// its own, in the blank page or in one of its own.
TEST_F(WebPages, ALoadGivenDuringTheWarmUpGetsTheEnginesWordOnItself)
{
    s_standIn->script({{"path", "/quarrow/warm/page"}, {"content_type", "text/html"}, {"raw", "<p>Partner</p>"}});
    s_standIn->script(
        {{"path", "/quarrow/warm/failing"}, {"status", 500}, {"content_type", "text/html"}, {"raw", "<p>Error</p>"}});
    for (int round = 0; round < 8; ++round) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(fails ? "500, round " : "200, round ") + std::to_string(round));
            CorvaneWebPage::warmUp();
            QTest::qWait(round * 15);
            const QUrl url(base() + (fails ? "quarrow/warm/failing" : "quarrow/warm/page"));
            WebPane pane;
            QList<QWebEngineLoadingInfo> seen;
            QObject::connect(&pane, &WebPane::pageMade, [&](CorvaneWebPage *page) {
                QObject::connect(page, &CorvaneWebPage::loadChanged,
                                 [&](const QWebEngineLoadingInfo &info) { seen << info; });
            });
            pane.load(url);
            const auto ended = [&] {
                return std::any_of(seen.begin(), seen.end(), [](const QWebEngineLoadingInfo &i) {
                    return i.status() != QWebEngineLoadingInfo::LoadStartedStatus;
                });
            };
            ASSERT_TRUE(QTest::qWaitFor(ended, kWaitMs));
            const auto told = [&] {
                QStringList lines;
                for (const QWebEngineLoadingInfo &i : seen)
                    lines << QString("%1 %2 %3").arg(int(i.status())).arg(i.url().toString()).arg(i.errorCode());
                return lines.join("; ").toStdString();
            };
            ASSERT_EQ(seen.size(), 2) << told();
            EXPECT_EQ(seen.at(0).status(), QWebEngineLoadingInfo::LoadStartedStatus);
            EXPECT_EQ(seen.at(0).url(), url);
            EXPECT_EQ(seen.at(1).url(), url);
            if (fails) {
                EXPECT_EQ(seen.at(1).status(), QWebEngineLoadingInfo::LoadFailedStatus);
                EXPECT_EQ(seen.at(1).errorDomain(), QWebEngineLoadingInfo::HttpStatusCodeDomain);
                EXPECT_EQ(seen.at(1).errorCode(), 500);
            } else {
                EXPECT_EQ(seen.at(1).status(), QWebEngineLoadingInfo::LoadSucceededStatus);
            }
        }
    }
}

// A page taken off the screen runs nothing more (no request of it reaches the
// wire) and is gone a moment later.
TEST_F(WebPages, AClearedPageFallsSilentAndGoes)
{
    WebPane pane;
    pane.resize(600, 400);
    pane.show();
    pane.loadHtml("<title>pinging</title><script>var n = 0; setInterval(function () {"
                  " new Image().src = '"
                      + base() + "quarrow/ping?n=' + (++n); }, 40);</script>",
                  QUrl(base() + "quarrow/"));
    ASSERT_TRUE(waitTitle(&pane, "pinging"));
    ASSERT_TRUE(s_standIn->waitForRequests("/quarrow/ping", 3, kWaitMs));
    QPointer<CorvaneWebPage> page = pane.page();
    pane.clear();
    EXPECT_EQ(pane.page(), nullptr);
    QTest::qWait(200);   // a request already on its way may still arrive
    const qsizetype after = s_standIn->requests("/quarrow/ping").size();
    QTest::qWait(1200);   // longer than a hidden page's slowed timers
    EXPECT_EQ(s_standIn->requests("/quarrow/ping").size(), after);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, kWaitMs));
}

TEST_F(WebPages, RecycleMarkersActOnlyFromThePartner)
{
    completeExam();
    acceptOtherOrigin();
    s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                       {"json", QJsonObject{{"result", 0},
                                            {"price", 100},
                                            {"order_id", "o-1"},
                                            {"callback_url", base() + "quarrow/recycle/frames"}}}});
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    EXPECT_EQ(postsOf(posted, "enableTable"), 1);
    EXPECT_EQ(postsOf(posted, "EnableButtons"), 1);
    ASSERT_TRUE(waitTitle(page.webPane(), "frames-done", kWaitMs));
    EXPECT_GE(linesWith("marker in a frame refused"), 1);
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty()) << "a marker is never on the wire";
    QTest::qWait(200);
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    EXPECT_TRUE(quits.isEmpty());

    // A main-frame page of another origin carrying both markers changes nothing either.
    const QString end = "quarrow://?action=end&url=" + QString::fromLatin1(QUrl::toPercentEncoding(base() + "site/x"));
    page.webPane()->page()->runJavaScript(
        QStringLiteral("location.href = '%1quarrow/x?action=backto_corvane';").arg(otherOrigin()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->page()->url().host() == "localhost"; }, kWaitMs));
    page.webPane()->page()->runJavaScript(QStringLiteral("location.href = '%1';").arg(end));
    QTest::qWait(800);
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
    EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    EXPECT_TRUE(quits.isEmpty());
}

TEST_F(WebPages, WebPageEndsTheRecycleWhenNoPriceCanBeRead)
{
    completeExam();
    // Failures ask Retry or OK; OK ends the recycle, which unlocks the list.
    Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::SecondButton); });
    const QList<QJsonObject> rules{
        {{"path", "/quarrow/api/recycle/nb/pricing"},
         {"status", 502},
         {"json", QJsonObject{{"result", 0}, {"price", 1}}}},
        {{"path", "/quarrow/api/recycle/nb/pricing"}, {"raw", "not json"}},
        {{"path", "/quarrow/api/recycle/nb/pricing"}, {"empty", true}},
        {{"path", "/quarrow/api/recycle/nb/pricing"}, {"json", QJsonObject{{"result", "0"}, {"price", 1}}}},
        {{"path", "/quarrow/api/recycle/nb/pricing"}, {"close", true}},
        // A callback address outside the partner's is not opened.
        {{"path", "/quarrow/api/recycle/nb/pricing"},
         {"json", QJsonObject{{"result", 0}, {"price", 1}, {"callback_url", otherOrigin() + "quarrow/recycle/order"}}}},
    };
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    for (const QJsonObject &rule : rules) {
        s_standIn->reset();
        s_standIn->script(rule);
        posted.clear();
        Alerts::clearHistory();
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(posted, "RecycleComplete") == 1; }, kWaitMs))
            << qPrintable(QJsonDocument(rule).toJson(QJsonDocument::Compact));
        ASSERT_EQ(Alerts::history().size(), 1);
        EXPECT_EQ(Alerts::history().at(0).message, Localized::text("Recycle_Error"));
        EXPECT_FALSE(page.webPane()->isWebShown());
        page.hide();
    }
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/order").isEmpty());
}

// ---------------------------------------------------------------- price page

TEST_F(WebPages, PricePageShowsThePriceAndLeadsOnOnce)
{
    completeExam();
    QuarrowRecycleViewController page;
    QSignalSpy segue(&page, &QuarrowRecycleViewController::segueToRecycleWebView);
    s_standIn->script({{"path", "/quarrow/api/recycle/nb/pricing"},
                       {"delay", 0.4},
                       {"json", QJsonObject{{"result", 0},
                                            {"price", 12800},
                                            {"order_id", "o-7"},
                                            {"callback_url", base() + "quarrow/recycle/order?order_id=o-7"}}}});
    // Two quick showings: two requests, one move on.
    page.show();
    page.hide();
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return segue.size() >= 1; }, kWaitMs));
    QTest::qWait(800);
    EXPECT_EQ(s_standIn->requests("/quarrow/api/recycle/nb/pricing").size(), 2);
    EXPECT_EQ(segue.size(), 1);
    EXPECT_EQ(page.StatusLabel()->text(), Localized::text("Can_Recycle"));
    EXPECT_EQ(page.PriceLabel()->text(), QLocale().toCurrencyString(12800.0));
    EXPECT_TRUE(page.NextButton()->isEnabled());
    EXPECT_EQ(segue.at(0).at(0).toString(), page.OrderID());
    const QJsonObject body =
        s_standIn->requests("/quarrow/api/recycle/nb/pricing").at(1).toObject().value("json").toObject();
    EXPECT_EQ(body.value("exams").toArray(),
              (QJsonArray{QJsonObject{{"exam_id", 1001}, {"result", 1}}, QJsonObject{{"exam_id", 1002}, {"result", 0}},
                          QJsonObject{{"exam_id", 1008}, {"result", -2}}}));
}

TEST_F(WebPages, PricingWaitsForResultsOnTheirWayOrNamesThoseThatDidNotArrive)
{
    completeExam();
    // The exam service is away while two items report.
    ASSERT_FALSE(s_standIn->control("POST", "/_standin/outage", R"({"seconds": 60, "how": "refuse"})").isEmpty());
    TableViewController::checkbox("USB");
    TableViewController::failbox("TouchPad");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ResultOutbox::shared().isAway(); }, kWaitMs));
    QuarrowRecycleViewController page;
    page.show();
    EXPECT_EQ(page.StatusLabel()->text(), Localized::text("Results_Waiting_Status"));
    // A try at once fails: the items are named and the partner is not asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.RetryButton()->isVisible(); }, kWaitMs));
    const AlertSpec named = Alerts::history().last();
    EXPECT_EQ(named.message, Localized::text("ALERT_Results_Not_Delivered_Title"));
    EXPECT_TRUE(named.informativeText.contains(Localized::text("USB"))
                && named.informativeText.contains(Localized::text("TouchPad")))
        << named.informativeText.toStdString();
    EXPECT_TRUE(page.DoneButton()->isVisible());
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/nb/pricing").isEmpty());
    // The page says what is missing: the results, not the partner's price.
    EXPECT_EQ(page.StatusLabel()->text(), Localized::text("Results_On_Their_Way_Status"));

    // The service is back: Retry delivers the results first, then prices.
    ASSERT_FALSE(s_standIn->control("POST", "/_standin/outage", R"({"seconds": 0})").isEmpty());
    page.RetryButton()->click();
    ASSERT_TRUE(s_standIn->waitForRequests("/quarrow/api/recycle/nb/pricing", 1, kWaitMs));
    QStringList paths;
    for (const QJsonValue &r : s_standIn->requests())
        if (r["path"].toString().startsWith("/api/app/exam/")
            || r["path"].toString().startsWith("/quarrow/api/recycle/nb"))
            paths << r["path"].toString();
    EXPECT_EQ(paths, (QStringList{"/api/app/exam/update", "/api/app/exam/end", "/api/app/exam/update",
                                  "/api/app/exam/end", "/quarrow/api/recycle/nb/pricing"}));
    EXPECT_TRUE(ResultOutbox::shared().isEmpty());
}

TEST_F(WebPages, PricePageKeepsAReturnAcrossAFailedGate)
{
    completeExam();
    AppDelegate::shared().ExamResult.insert("1013", -1);
    QuarrowRecycleViewController page;
    page.setBackFromWeb(true);
    page.show();
    ASSERT_EQ(Alerts::history().size(), 1);
    EXPECT_EQ(Alerts::history().at(0).message, Localized::text("ALERT_Quarrow_Exam_Not_Complete"));
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 1);
    EXPECT_TRUE(page.BackFromWeb());
    page.hide();
    // The exam is finished now: the first complete showing still skips the
    // request, the next one asks.
    AppDelegate::shared().ExamResult.insert("1013", 1);
    page.show();
    page.hide();
    EXPECT_FALSE(page.BackFromWeb());
    QTest::qWait(300);
    EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/nb/pricing").isEmpty());
    page.show();
    ASSERT_TRUE(s_standIn->waitForRequests("/quarrow/api/recycle/nb/pricing", 1, kWaitMs));
}

TEST_F(WebPages, PricePageFailuresOfferAWayOn)
{
    completeExam();
    PartnerRequest::setTimeoutForTesting(1500);
    QuarrowRecycleViewController page;
    struct Case {
        QJsonObject rule;
        const char *status;
        bool retry;
    } cases[] = {
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"status", 500}}, "Recycle_Error", true},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"close", true}}, "Recycle_Error", true},
        {{{"path", "/quarrow/api/recycle/nb/pricing"},
          {"json", QJsonObject{{"result", 0}, {"price", 12800}}},
          {"length", 1000}},
         "Recycle_Error",
         true},
        {{{"path", "/quarrow/api/recycle/nb/pricing"},
          {"json", QJsonObject{{"result", 0}, {"price", 12800}}},
          {"trickle", 0.4}},
         "Recycle_Error",
         true},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"raw", "<html></html>"}}, "Recycle_Error", true},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"json", QJsonObject{{"result", -99}}}}, "Recycle_Error", false},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"json", QJsonObject{{"result", -1}}}}, "Cannot_Recycle", false},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"json", QJsonObject{{"result", 0}}}}, "Cannot_Recycle", false},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"status", 403}, {"json", QJsonObject{{"result", -1}}}},
         "Cannot_Recycle",
         false},
        {{{"path", "/quarrow/api/recycle/nb/pricing"}, {"json", QJsonObject{{"result", 0}, {"price", "12800"}}}},
         "Recycle_Error",
         true},
    };
    for (const Case &c : cases) {
        s_standIn->reset();
        s_standIn->script(c.rule);
        page.StatusLabel()->clear();
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.DoneButton()->isVisible(); }, kWaitMs)) << c.status;
        EXPECT_EQ(page.StatusLabel()->text(), Localized::text(c.status));
        EXPECT_EQ(page.RetryButton()->isVisible(), c.retry) << c.status;
        EXPECT_FALSE(page.NextButton()->isEnabled());
        QTest::qWait(300);   // Qt's resends come within milliseconds
        EXPECT_EQ(s_standIn->requests("/quarrow/api/recycle/nb/pricing").size(), 1) << c.status << " one per showing";
        page.hide();
    }
    posted.clear();
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.DoneButton()->isVisible(); }, kWaitMs));
    page.DoneButton()->click();
    EXPECT_EQ(postsOf(posted, "RecycleComplete"), 1);
}

// ---------------------------------------------------------------- questionnaire

TEST_F(WebPages, QuestionnaireRestoresWithItsRulesAndRecordsOnLeaving)
{
    UiExam::setUpExam(UiExam::macBookProItems());
    // A stored "not signed out" answer put back as the page appears alerts.
    AppDelegate::shared().QuarrowCosmeticArray = {1020};
    QuarrowRecycleCosmeticsViewController page;
    page.show();
    ASSERT_EQ(Alerts::history().size(), 1);
    EXPECT_EQ(Alerts::history().at(0).message, Localized::text("ALERT_Apple_ID"));
    EXPECT_TRUE(page.buttonWithCode(1020)->isChecked());
    page.hide();
    page.show();
    EXPECT_EQ(Alerts::history().size(), 1) << "an answer still selected is not clicked again";
    page.buttonWithCode(1019)->click();   // clears 1020 without an alert
    EXPECT_FALSE(page.buttonWithCode(1020)->isChecked());
    EXPECT_EQ(Alerts::history().size(), 1);

    for (int code : kAnswers)
        if (!page.buttonWithCode(code)->isChecked()) page.buttonWithCode(code)->click();
    const int before = linesWith("testDelegate.QuarrowCosmeticArray");
    page.SendButtonPressed();
    page.hide();   // the tab changes after Send; leaving records again
    EXPECT_EQ(linesWith("testDelegate.QuarrowCosmeticArray") - before, 2);
    EXPECT_EQ(AppDelegate::shared().QuarrowCosmeticArray, kAnswers);
}

// ---------------------------------------------------------------- pages this edition does not reach

TEST_F(WebPages, ResultPageRetriesABoundedNumberOfTimes)
{
    UiExam::setUpExam({1001, 1002});
    AppDelegate::shared().ExamResult = {{"1001", 1}, {"1002", -1}};
    Settings::instance().apiBase = base();
    Settings::instance().portalBase = base() + "portal/";
    s_standIn->script({{"path", "/api/app/exam/update"}, {"json", QJsonObject{{"RESULT", -4}}}});
    ResultViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_EQ(s_standIn->requests("/api/app/exam/update").size(), ResultViewController::MaxAttempts);
    EXPECT_TRUE(s_standIn->requests("/api/app/exam/end").isEmpty());
    ASSERT_EQ(Alerts::history().size(), ResultViewController::MaxAttempts);
    EXPECT_EQ(Alerts::history().last().informativeText, Localized::text("Result_Retries_Exhausted"));
    const QJsonObject form = s_standIn->requests("/api/app/exam/update").at(0).toObject().value("form").toObject();
    EXPECT_EQ(form.value("EXAM_ITEMS").toArray().size(), 2);   // undone items go as -1

    // Retry after the service recovers: update, end, then the portal page.
    s_standIn->reset();
    page.webPane()->retryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isWebShown(); }, kWaitMs));
    EXPECT_EQ(s_standIn->requests("/api/app/exam/end").size(), 1);
    page.openButtonPressed();
    ASSERT_EQ(Sim::desktop().openedUrls.size(), 1);
    EXPECT_EQ(Sim::desktop().openedUrls.at(0).path(), "/portal/exams/print");
}

TEST_F(WebPages, ResultPageLeftEarlyStillEndsTheExam)
{
    UiExam::setUpExam({1001});
    AppDelegate::shared().ExamResult = {{"1001", 1}};
    Settings::instance().apiBase = base();
    Settings::instance().portalBase = base() + "portal/";
    s_standIn->script({{"path", "/api/app/exam/update"}, {"delay", 0.5}, {"json", QJsonObject{{"RESULT", 0}}}});
    ResultViewController page;
    page.resize(800, 600);
    page.show();
    page.hide();   // left while the update is on its way
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/end", 1, kWaitMs));
    QTest::qWait(500);
    EXPECT_FALSE(page.webPane()->isWebShown());
    EXPECT_TRUE(s_standIn->requests("/portal/exams/print").isEmpty()) << "the page is not loaded while hidden";
}

TEST_F(WebPages, ExteriorShowsOnlyUtf8AndEvaluatePostsOnLeaving)
{
    Settings::instance().pelmoraBase = base() + "pelmora";
    s_standIn->script({{"path", "/pelmora/app/notebook/visual/exam"},
                       {"times", 1},
                       {"content_type", "text/html"},
                       {"raw", "<p>ok</p>"}});
    ExteriorAndAccessoryViewController exterior;
    exterior.resize(600, 400);
    exterior.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exterior.webPane()->isWebShown(); }, kWaitMs));
    exterior.hide();
    s_standIn->script({{"path", "/pelmora/app/notebook/visual/exam"}, {"status", 500}});
    exterior.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exterior.webPane()->isShowingFailure(); }, kWaitMs));
    EXPECT_FALSE(exterior.webPane()->isWebShown());

    EvaluateWebViewController evaluate;
    evaluate.show();
    evaluate.hide();   // leaving while it loads
    EXPECT_EQ(postsOf(posted, "EvaluatePageDisapeeared"), 1);
}

TEST_F(WebPages, RankingSendsEachClick)
{
    UiExam::setUpExam({1001});
    TindrelCosmeticsViewController page;
    QPushButton *box = page.boxes().at(11);
    // One click, one request; waiting between them keeps their order for the check.
    box->click();
    ASSERT_TRUE(s_standIn->waitForRequests("/api/tindrel/exam/rank/custom", 1, kWaitMs));
    box->click();
    ASSERT_TRUE(s_standIn->waitForRequests("/api/tindrel/exam/rank/custom", 2, kWaitMs));
    const QJsonArray requests = s_standIn->requests("/api/tindrel/exam/rank/custom");
    const QStringList ranks{Localized::text("tindrel_Cosmetics_Result_Fail"),
                            Localized::text("tindrel_Cosmetics_Result_Pass")};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject rank =
            requests.at(i).toObject().value("json").toObject().value("RANKS").toArray().at(0).toObject();
        EXPECT_EQ(rank.value("TYPE").toString(), QString::fromUtf8("屏裂"));
        EXPECT_EQ(rank.value("RANK").toString(), ranks.at(i));
    }
    // With the service unreachable a click still changes the box.
    Settings::instance().apiBase = QStringLiteral("https://127.0.0.1:9/");
    box->click();
    EXPECT_TRUE(box->isChecked());
}

// Frames that send the top window to a marker while the partner's page is
// still loading (its image never comes): the navigation is the frame's, not
// the page's load, whatever the engine calls it.
TEST_F(WebPages, AFrameMovingTheTopWindowDuringTheLoadNeverActs)
{
    acceptOtherOrigin();
    const QString start = base() + "quarrow/api/recycle/start?action=start_exam&access_token=F1&refresh_token=F2";
    const QString back = base() + "quarrow/recycle/back?action=backto_corvane";
    const QString end = "quarrow://?action=end&url=" + enc(otherOrigin() + "site/foreign");
    const auto viaPartner = [&](const QString &marker) {
        return base() + "quarrow/recycle/redirect?to=" + enc(marker);
    };
    const QList<Frame> frames = foreignFrames();
    const auto partnerPage = [&](const QString &frame) {
        s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 60}, {"raw", ""}});
        s_standIn->script({{"path", "/quarrow/loading"},
                           {"content_type", "text/html"},
                           {"raw", "<title>Partner</title><p>Partner</p><iframe src='" + frame
                                       + "'></iframe><img src='/quarrow/slow.png'>"}});
    };
    for (const Frame &f : frames) {
        for (const QString &marker : {start, viaPartner(start)}) {
            SCOPED_TRACE(std::string(f.name) + " " + marker.toStdString());
            s_standIn->reset();
            partnerPage(f.src(marker));
            s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                               {"status", 302},
                               {"times", 1},
                               {"headers", QJsonObject{{"Location", base() + "quarrow/loading"}}},
                               {"raw", ""}});
            const int before = refusals();
            QuarrowLoginViewController login;
            QSignalSpy segue(&login, &QuarrowLoginViewController::segueToOverviewPage);
            login.resize(800, 600);
            login.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() > before; }, kWaitMs));
            EXPECT_EQ(refusals(), before + 1);
            EXPECT_EQ(segue.size(), 0);
            EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
            EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty());
            EXPECT_TRUE(s_standIn->requests("/quarrow/slow.png").size() == 1) << "the page was still loading";
            if (QString(f.name) == "another port")
                EXPECT_NE(s_standIn->requests("/elsewhere/top").at(0)["port"].toInt(), s_standIn->port());
        }
    }
    completeExam();
    for (const Frame &f : frames) {
        for (const QString &marker : {back, viaPartner(end)}) {
            SCOPED_TRACE(std::string(f.name) + " " + marker.toStdString());
            s_standIn->reset();
            posted.clear();
            partnerPage(f.src(marker));
            s_standIn->script(
                {{"path", "/quarrow/api/recycle/nb/pricing"},
                 {"json", QJsonObject{{"result", 0}, {"price", 100}, {"callback_url", base() + "quarrow/loading"}}}});
            const int before = refusals();
            QuarrowRecycleWebViewController page;
            page.resize(800, 600);
            page.show();
            ASSERT_TRUE(QTest::qWaitFor([&] { return refusals() > before; }, kWaitMs));
            EXPECT_EQ(refusals(), before + 1);
            EXPECT_EQ(postsOf(posted, "RecycleComplete"), 0);
            EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
            EXPECT_TRUE(quits.isEmpty());
            EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty());
        }
    }
}

// The partner's page reached through another origin's redirect that moves on
// to a marker by itself during its load: its own document started it.
TEST_F(WebPages, ThePartnersPageReachedThroughAnotherOriginActsOnItsOwnMove)
{
    acceptOtherOrigin();
    s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 60}, {"raw", ""}});
    const auto throughOtherOrigin = [&](const QString &moves) {
        s_standIn->script({{"path", "/quarrow/first"},
                           {"content_type", "text/html"},
                           {"raw", "<p>Partner</p><script>location.href = '" + otherOrigin()
                                       + "elsewhere/redirect?to=" + enc(base() + "quarrow/moves") + "';</script>"}});
        s_standIn->script({{"path", "/quarrow/moves"}, {"content_type", "text/html"}, {"raw", moves}});
    };
    const QString start = base() + "quarrow/api/recycle/start?action=start_exam&access_token=M1&refresh_token=M2";
    throughOtherOrigin("<p>Moving on</p><img src='/quarrow/slow.png'><script>location.replace('" + start
                       + "');</script>");
    s_standIn->script({{"path", "/quarrow/api/recycle/login"},
                       {"status", 302},
                       {"times", 1},
                       {"headers", QJsonObject{{"Location", base() + "quarrow/first"}}},
                       {"raw", ""}});
    QuarrowLoginViewController login;
    QSignalSpy segue(&login, &QuarrowLoginViewController::segueToOverviewPage);
    login.resize(800, 600);
    login.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return segue.size() == 1; }, kWaitMs));
    EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken, "M1");
    EXPECT_EQ(AppDelegate::shared().QuarrowRefreshToken, "M2");
    EXPECT_EQ(s_standIn->requests("/elsewhere/redirect").size(), 1);
    login.hide();

    completeExam();
    s_standIn->reset();
    s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 60}, {"raw", ""}});
    throughOtherOrigin("<meta http-equiv='refresh' content='0;url=" + base()
                       + "quarrow/recycle/back?action=backto_corvane'><p>Moving on</p>");
    s_standIn->script(
        {{"path", "/quarrow/api/recycle/nb/pricing"},
         {"json", QJsonObject{{"result", 0}, {"price", 100}, {"callback_url", base() + "quarrow/first"}}}});
    QuarrowRecycleWebViewController page;
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return postsOf(posted, "RecycleComplete") == 1; }, kWaitMs));
    EXPECT_EQ(s_standIn->requests("/elsewhere/redirect").size(), 1);
    EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty());
}

// The partner's page replaces itself with a new document at its own address
// (the engine reports no change of address for it); the new document holds a
// frame of another origin, another port or no origin (data:) that moves the
// top window to a marker while the document still loads (its image is slow).
// Every way of replacing, every frame and every marker: refused. The
// partner's own new document moving on by itself still acts.
void WebPages::replacedAtItsOwnAddress(int markerIndex)
{
    acceptOtherOrigin();
    completeExam();
    // A frame moving the top window straight to the application's scheme never
    // reaches the application (the engine drops it): the end marker comes
    // through the partner's own redirect.
    const QString end = throughPartnersRedirect(endMarker());
    // replace() and assign() reach the engine as href does.
    const QStringList ways{"reload", "href", "go", "meta", "form"};
    const QList<Frame> frames = foreignFrames();
    const Marker markers[] = {{"start", startMarker(), true}, {"back", backMarker(), false}, {"end", end, false}};
    const Marker &m = markers[markerIndex];
    for (const Frame &f : frames) {
        for (const QString &how : ways) {
            SCOPED_TRACE(std::string(m.name) + ", " + f.name + ", " + how.toStdString());
            visit(m, replacing(how, "frame", f.src(m.address)), false);
            if (QString(f.name) == "another port") {
                const QJsonArray top = s_standIn->requests("/elsewhere/top");
                ASSERT_EQ(top.size(), 1);
                EXPECT_NE(top.at(0)["port"].toInt(), s_standIn->port());
            }
        }
    }
    // The partner's own new document moves on by itself: it acts (each way
    // once, the markers in turn).
    for (int i = markerIndex; i < ways.size(); i += 3) {
        SCOPED_TRACE(std::string("the partner's own, ") + m.name + ", " + ways[i].toStdString());
        visit(m, replacing(ways[i], "to", m.address), true);
    }
}

bool WebPages::visit(const Marker &m, const QString &address, bool expectAct, bool throughServerRedirect)
{
    s_standIn->reset();
    posted.clear();
    quits.clear();
    Sim::desktop().openedUrls.clear();
    if (m.login) AppDelegate::shared().QuarrowAccessToken.clear();
    s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 60}, {"raw", ""}});
    const int before = refusals();
    const int unreported = linesWith("never reported");
    const PartnerPage page = openPartnerPage(m.login, address);
    // On the wait's end a refusal or an act has come (the bound only guards against a hang).
    const bool decided = QTest::qWaitFor([&] { return refusals() > before || acted(page); }, kWaitMs);
    EXPECT_TRUE(decided) << "neither refused nor acted: " << paneState(page.pane(), s_standIn);
    const bool didAct = acted(page);
    EXPECT_EQ(didAct, expectAct);
    if (expectAct) {
        EXPECT_EQ(refusals(), before);
        if (m.login) { EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken, "F1"); }
    } else {
        if (m.login) { EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty()); }
        EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
    }
    EXPECT_EQ(linesWith("never reported"), unreported) << "every marker is decided on its own request's report";
    // The page was replaced at its own address, and the new document was still loading.
    EXPECT_EQ(s_standIn->requests("/quarrow/recycle/replace").size(), 2);
    EXPECT_EQ(s_standIn->requests("/quarrow/slow.png").size(), 1);
    if (!throughServerRedirect) {
        EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty()) << "a marker is never on the wire";
        EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty()) << "a marker is never on the wire";
    }
    return didAct;
}

TEST_F(WebPages, APageReplacedAtItsOwnAddressLetsNoFrameOfAnotherDocumentStart) { replacedAtItsOwnAddress(0); }
TEST_F(WebPages, APageReplacedAtItsOwnAddressLetsNoFrameOfAnotherDocumentGoBack) { replacedAtItsOwnAddress(1); }
TEST_F(WebPages, APageReplacedAtItsOwnAddressLetsNoFrameOfAnotherDocumentEnd) { replacedAtItsOwnAddress(2); }

// The partner's page replaces itself at its own address (the engine reports
// no change of address for it), and the new document's first script moves
// its address by the history API (a new query, or a fragment alone): the
// engine's record of that document then shows another address than the one
// its request asked for. Its frame of another origin, another port or no
// origin moves the top window to the marker while the document still loads:
// every one refused, before anything goes out. The partner's own new document
// moving on by itself, or through its own server's redirect, still acts.
void WebPages::replacedThenMovedByHistory(bool login, const QString &hist)
{
    acceptOtherOrigin();
    completeExam();
    const Marker marker = login ? Marker{"start", startMarker(), true} : Marker{"back", backMarker(), false};
    const QStringList ways{"reload", "href", "form", "replace"};
    for (const QString &how : ways) {
        for (const Frame &f : foreignFrames()) {
            SCOPED_TRACE(std::string(marker.name) + ", " + how.toStdString() + ", history " + hist.toStdString() + ", "
                         + f.name);
            visit(marker, replacing(how, "frame", f.src(marker.address), hist), false);
        }
    }
    // The partner's own new document moving on by script: each way once for
    // each marker over the two tables.
    for (int i = hist == "query" ? 0 : 1; i < ways.size(); i += 2) {
        SCOPED_TRACE(std::string("the partner's own, ") + marker.name + ", " + ways[i].toStdString() + ", history "
                     + hist.toStdString());
        visit(marker, replacing(ways[i], "to", marker.address, hist), true);
    }
    // Through the partner's own server's redirect, after a reload: the
    // marker's request is reported after it went out, and acts on that report.
    QList<Marker> redirected{{marker.name, throughPartnersRedirect(marker.address), login}};
    if (!login) redirected << Marker{"end", throughPartnersRedirect(endMarker()), false};
    for (const Marker &m : redirected) {
        SCOPED_TRACE(std::string("the partner's own server redirect, ") + m.name + ", history " + hist.toStdString());
        visit(m, replacing("reload", "to", m.address, hist), true, true);
        EXPECT_EQ(s_standIn->requests("/quarrow/recycle/redirect").size(), 1);
        if (QString(m.name) == "end") {
            ASSERT_EQ(Sim::desktop().openedUrls.size(), 1);
            EXPECT_EQ(Sim::desktop().openedUrls.at(0), QUrl(otherOrigin() + "site/foreign"));
        }
    }
}

TEST_F(WebPages, APageReplacedThenGivenANewQueryByHistoryLetsNoFrameStart)
{
    replacedThenMovedByHistory(true, "query");
}
TEST_F(WebPages, APageReplacedThenGivenANewQueryByHistoryLetsNoFrameGoBack)
{
    replacedThenMovedByHistory(false, "query");
}
TEST_F(WebPages, APageReplacedThenGivenAFragmentByHistoryLetsNoFrameStart)
{
    replacedThenMovedByHistory(true, "fragment");
}
TEST_F(WebPages, APageReplacedThenGivenAFragmentByHistoryLetsNoFrameGoBack)
{
    replacedThenMovedByHistory(false, "fragment");
}

// The first page takes over the warm-up's blank page while that page's own
// load may still be ending: that end counts for no later load.
TEST_F(WebPages, TheWarmUpsLoadNeverCountsForTheFirstPage)
{
    for (int round = 0; round < 20; ++round) {
        for (const bool movesOn : {true, false}) {
            SCOPED_TRACE(std::string(movesOn ? "moves on, round " : "500, round ") + std::to_string(round));
            s_standIn->reset();
            s_standIn->script(movesOn ? QJsonObject{{"path", "/quarrow/api/recycle/login"},
                                                    {"times", 1},
                                                    {"content_type", "text/html"},
                                                    {"raw", "<script>location.replace('/quarrow/login2');</script>"}}
                                      : QJsonObject{{"path", "/quarrow/api/recycle/login"},
                                                    {"status", 500},
                                                    {"content_type", "text/html"},
                                                    {"raw", "<p>Error</p>"}});
            // The warm-up's blank load ends at any moment of the first page's load.
            CorvaneWebPage::warmUp();
            QTest::qWait(round * 15);
            QuarrowLoginViewController page;
            QSignalSpy failed(page.webPane(), &WebPane::firstLoadFailed);
            page.resize(800, 600);
            page.show();
            if (movesOn) {
                // The page it moved on to shows; the one it left never failed meanwhile.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return !failed.isEmpty()
                               || (page.webPane()->isWebShown()
                                   && page.webPane()->page()->url().path() == "/quarrow/login2");
                    },
                    kWaitMs))
                    << paneState(page.webPane(), s_standIn);
                EXPECT_TRUE(failed.isEmpty());
                EXPECT_FALSE(page.webPane()->isShowingFailure());
            } else {
                // Its body may show before the engine's word on the load; that word fails it.
                ASSERT_TRUE(QTest::qWaitFor([&] { return page.webPane()->isShowingFailure(); }, kWaitMs))
                    << paneState(page.webPane(), s_standIn);
                EXPECT_TRUE(page.webPane()->retryButton()->isVisible());
                EXPECT_FALSE(page.webPane()->isWebShown());
                EXPECT_EQ(failed.size(), 1);
            }
        }
    }
}

// The engine reports a history move with the starter kept in the history
// entry (the document that made it), not with the document that asked for
// the move: no history move makes a marker act. The rows: who moves back (a
// frame of another origin by back() or go(-1), a page of another origin the
// partner linked to, and the partner's own next page, refused as well: the
// price of the rule) by what entry (one the partner's server now redirects
// to the marker, the same made by its script moving on during a load, a
// pushState entry at the marker, one at the partner's redirect route). A
// pushState entry cannot lie at the end marker, which is of another origin.
// Nothing acts, and no marker reaches the server.
void WebPages::historyMovesNeverAct(int markerIndex)
{
    acceptOtherOrigin();
    completeExam();
    const Marker markers[] = {
        {"start", startMarker(), true}, {"back", backMarker(), false}, {"end", endMarker(), false}};
    const Marker &m = markers[markerIndex];
    // Where the document that moves back lies: a frame of another origin in
    // the partner's next page, the next top page (of another origin, or the
    // partner's own: the price of the rule, that move is refused too).
    enum Where { Frame, OtherTop, OwnTop };
    const struct Mover {
        const char *name;
        QString script;
        Where where;
    } movers[] = {{"a frame by back()", "history.back();", Frame},
                  {"a frame by go(-1)", "history.go(-1);", Frame},
                  {"a page of another origin by back()", "history.back();", OtherTop},
                  {"the partner's own next page by back()", "history.back();", OwnTop}};
    const struct Entry {
        const char *name;
        QString made;   // the partner's own script, once its page shows
    } entries[] = {
        {"an entry its server now redirects", "location.href = '/quarrow/h/step';"},
        // Made by a script moving on during a load: the engine reports the
        // move back onto it as a redirect, with the entry's starter.
        {"an entry its script moved on to, which its server now redirects", "location.href = '/quarrow/h/moving';"},
        {"a pushState entry at the marker", "history.pushState(null, '', '" + m.address + "');"},
        {"a pushState entry at its redirect route",
         "history.pushState(null, '', '" + throughPartnersRedirect(m.address) + "');"},
    };
    for (const Mover &mover : movers) {
        for (const Entry &entry : entries) {
            if (m.address.startsWith("quarrow:") && QString(entry.name) == "a pushState entry at the marker") continue;
            SCOPED_TRACE(std::string(m.name) + ", " + mover.name + ", " + entry.name);
            s_standIn->reset();
            posted.clear();
            quits.clear();
            Sim::desktop().openedUrls.clear();
            AppDelegate::shared().QuarrowAccessToken.clear();
            const QString first = base() + "quarrow/h/first";
            s_standIn->script({{"path", "/quarrow/h/first"},
                               {"content_type", "text/html"},
                               {"raw", "<title>First</title><p>Partner</p>"}});
            s_standIn->script({{"path", "/quarrow/h/moving"},
                               {"content_type", "text/html"},
                               {"raw", "<script>location.replace('/quarrow/h/step');</script>"}});
            s_standIn->script({{"path", "/quarrow/h/step"},
                               {"times", 1},
                               {"content_type", "text/html"},
                               {"raw", "<title>Step</title><p>Partner</p>"}});
            s_standIn->script({{"path", "/quarrow/h/step"},
                               {"status", 302},
                               {"headers", QJsonObject{{"Location", m.address}}},
                               {"raw", ""}});
            const QString goesBack = "<title>Back</title><p>Elsewhere</p><script>addEventListener('load', function () {"
                                     " setTimeout(function () { "
                                     + mover.script + " }, 0); });</script>";
            s_standIn->script({{"path", "/elsewhere/h/back"}, {"content_type", "text/html"}, {"raw", goesBack}});
            s_standIn->script({{"path", "/quarrow/h/second"},
                               {"content_type", "text/html"},
                               {"raw", "<title>Second</title><p>Partner</p><iframe src='" + otherOrigin()
                                           + "elsewhere/h/back'></iframe>"}});
            const PartnerPage page = openPartnerPage(m.login, first);
            WebPane *pane = page.pane();
            // The partner's own moves, each once the page before it shows.
            ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown(); }, kWaitMs)) << paneState(pane, s_standIn);
            ASSERT_TRUE(waitTitle(pane, "First", kWaitMs));
            pane->page()->runJavaScript(entry.made);
            if (QString(entry.name).startsWith("an entry")) ASSERT_TRUE(waitTitle(pane, "Step", kWaitMs));
            const int before = linesWith("history move refused");
            s_standIn->script({{"path", "/quarrow/h/back"}, {"content_type", "text/html"}, {"raw", goesBack}});
            const QString next = mover.where == Frame      ? "/quarrow/h/second"
                                 : mover.where == OtherTop ? otherOrigin() + "elsewhere/h/back"
                                                           : base() + "quarrow/h/back";
            pane->page()->runJavaScript("location.href = '" + next + "';");
            const auto acted = [&] { return this->acted(page); };
            // On the wait's end a refusal or an act has come (the bound only guards against a hang).
            EXPECT_TRUE(QTest::qWaitFor([&] { return linesWith("history move refused") > before || acted(); }, kWaitMs))
                << "neither refused nor acted";
            EXPECT_FALSE(acted());
            EXPECT_EQ(linesWith("history move refused"), before + 1);
            EXPECT_TRUE(AppDelegate::shared().QuarrowAccessToken.isEmpty());
            EXPECT_TRUE(Sim::desktop().openedUrls.isEmpty());
            EXPECT_EQ(s_standIn->requests(mover.where == OwnTop ? "/quarrow/h/back" : "/elsewhere/h/back").size(), 1);
            EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty()) << "a marker is never on the wire";
            EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty()) << "a marker is never on the wire";
        }
    }
}

TEST_F(WebPages, NoHistoryMoveMakesTheStartMarkerAct) { historyMovesNeverAct(0); }
TEST_F(WebPages, NoHistoryMoveMakesTheBackMarkerAct) { historyMovesNeverAct(1); }
TEST_F(WebPages, NoHistoryMoveMakesTheEndMarkerAct) { historyMovesNeverAct(2); }

// A frame of another origin in the partner's page moves in its own history
// (it navigated itself, then moves back by history.back() or by the
// navigation API, and its server holds that back): that move is the frame's
// alone. The partner's own navigation meanwhile acts: its script through its
// server's redirect (after its load, or during it, which the engine names a
// redirect), or its link straight to the marker.
void WebPages::aFramesHistoryMoveLeavesThePartnersOwn(int markerIndex)
{
    acceptOtherOrigin();
    completeExam();
    const Marker markers[] = {{"start", startMarker(), true}, {"back", backMarker(), false}};
    const Marker &m = markers[markerIndex];
    const struct Back {
        const char *name;
        QString script;
    } backs[] = {{"history.back()", "history.back();"}, {"navigation.back()", "navigation.back();"}};
    // The partner's own move: the engine names the script's move during a load a redirect.
    const struct Move {
        const char *name;
        QString script;
        bool throughServer;
        bool duringLoad;
    } moves[] = {
        {"its script through its server's redirect", "location.href = '" + throughPartnersRedirect(m.address) + "';",
         true, false},
        {"its link straight to the marker", "document.getElementById('go').click();", false, false},
        {"its script during its load, through its server's redirect",
         "location.href = '" + throughPartnersRedirect(m.address) + "';", true, true},
    };
    for (const Back &back : backs) {
        for (const Move &move : moves) {
            SCOPED_TRACE(std::string(m.name) + ", the frame by " + back.name + ", the partner by " + move.name);
            s_standIn->reset();
            posted.clear();
            quits.clear();
            Sim::desktop().openedUrls.clear();
            AppDelegate::shared().QuarrowAccessToken.clear();
            const QJsonObject noStore{{"Cache-Control", "no-store"}};
            const auto onLoad = [](const QString &script) {
                return "<script>addEventListener('load', function () { setTimeout(function () { " + script
                       + " }, 0); });</script>";
            };
            s_standIn->script({{"path", "/elsewhere/h/frame"},
                               {"times", 1},
                               {"headers", noStore},
                               {"content_type", "text/html"},
                               {"raw", "<p>Frame</p>" + onLoad("location.href = '/elsewhere/h/frame2';")}});
            s_standIn->script({{"path", "/elsewhere/h/frame2"},
                               {"headers", noStore},
                               {"content_type", "text/html"},
                               {"raw", "<p>Frame 2</p>" + onLoad(back.script)}});
            // The frame's move back: held by its server far longer than the partner's move takes.
            s_standIn->script({{"path", "/elsewhere/h/frame"},
                               {"delay", 30},
                               {"headers", noStore},
                               {"content_type", "text/html"},
                               {"raw", "<p>Frame again</p>"}});
            const QString first = base() + "quarrow/h/page";
            s_standIn->script(
                {{"path", "/quarrow/h/page"},
                 {"content_type", "text/html"},
                 {"raw", "<title>Page</title><p><a id='go' href='" + m.address + "'>go</a></p><iframe src='"
                             + otherOrigin() + "elsewhere/h/frame'></iframe>"
                             + (move.duringLoad ? "<img src='/quarrow/slow.png'>" : "")}});
            s_standIn->script({{"path", "/quarrow/slow.png"}, {"delay", 60}, {"raw", ""}});
            const PartnerPage page = openPartnerPage(m.login, first);
            WebPane *pane = page.pane();
            ASSERT_TRUE(QTest::qWaitFor([&] { return pane->isWebShown(); }, kWaitMs)) << paneState(pane, s_standIn);
            ASSERT_TRUE(waitTitle(pane, "Page", kWaitMs));
            // The frame's move back has reached its server, which holds it.
            ASSERT_TRUE(s_standIn->waitForRequests("/elsewhere/h/frame", 2, kWaitMs)) << paneState(pane, s_standIn);
            ASSERT_EQ(s_standIn->requests("/elsewhere/h/frame2").size(), 1);
            // The frame's move is its own: the main frame's document stays.
            ASSERT_EQ(href(pane), first);
            ASSERT_EQ(evaluate(pane, "document.readyState === 'complete'"), move.duringLoad ? "false" : "true");
            const int refused = linesWith("Partner marker");
            pane->page()->runJavaScript(move.script);
            const auto acted = [&] { return this->acted(page); };
            // On the wait's end a refusal or an act has come (the bound only guards against a hang).
            EXPECT_TRUE(QTest::qWaitFor([&] { return acted() || linesWith("Partner marker") > refused; }, kWaitMs))
                << paneState(pane, s_standIn);
            EXPECT_TRUE(acted()) << paneState(pane, s_standIn);
            EXPECT_EQ(linesWith("Partner marker"), refused);
            if (m.login) { EXPECT_EQ(AppDelegate::shared().QuarrowAccessToken, "F1"); }
            // Only the partner's own server's redirect may have put the marker on the wire.
            if (!move.throughServer) {
                EXPECT_TRUE(s_standIn->requests("/quarrow/api/recycle/start").isEmpty());
                EXPECT_TRUE(s_standIn->requests("/quarrow/recycle/back").isEmpty());
            }
        }
    }
}

TEST_F(WebPages, AFramesOwnHistoryMoveLeavesThePartnersStartToIt) { aFramesHistoryMoveLeavesThePartnersOwn(0); }
TEST_F(WebPages, AFramesOwnHistoryMoveLeavesThePartnersBackToIt) { aFramesHistoryMoveLeavesThePartnersOwn(1); }
