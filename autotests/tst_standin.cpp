// The stand-in services over real HTTPS: certificate checks, the record,
// the default replies the client relies on, and scripted replies.
#include "autotests/support/StandInSuite.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "CorvanePaths.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <utility>

namespace {

// What one request produced, read after the reply finished. The status stays 0 when no HTTP status
// line arrived, as in the dropped-connection and refused-port cases. The elapsed time counts from
// just before sending, so it includes connection setup and the TLS handshake.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    qint64 elapsedMs = 0;
};

// One request with the application's TLS configuration (verification on).
Fetched fetch(const QString &url, const QByteArray &method = "GET", const QByteArray &body = {},
              const QByteArray &contentType = {}, bool trustStandIn = true)
{
    QSslConfiguration tls = Tls::configuration();
    if (!trustStandIn) tls.setCaCertificates(QSslConfiguration::systemCaCertificates());
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(tls);
    // Bounds every request at 15 s, so a reply that never arrives still ends the event loop below
    // instead of hanging the test.
    request.setTransferTimeout(15000);
    if (!contentType.isEmpty()) request.setRawHeader("Content-Type", contentType);

    QNetworkAccessManager manager;
    QElapsedTimer timer;
    timer.start();
    // sendCustomRequest lets one helper send any verb given as bytes. It even sends a body with
    // GET, as the model-page request does.
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // The connection is made before checking isFinished. A reply that has already finished would
    // never emit again, so exec is skipped for it; otherwise the nested loop runs until finished
    // quits it.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    Fetched f;
    f.elapsedMs = timer.elapsed();
    f.error = reply->error();
    // A missing status attribute converts to 0.
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.body = reply->readAll();
    f.contentType = reply->rawHeader("Content-Type");
    delete reply;
    return f;
}

// A body that is not a JSON object yields an empty object. Then value(...).toInt(-99) gives -99,
// and the mismatch shows plainly in the assertion.
QJsonObject jsonOf(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }

class StandInTest : public StandInSuite {
protected:
    // Paths are passed without a leading slash, for example "api/app/exam/update", and the record
    // shows "/api/app/exam/update". So baseUrl ends with the slash.
    static QString url(const QString &path) { return s_standIn->baseUrl() + path; }
};

// Builds the start form the way the service reads it. The bracketed name DEVICE_INFO[PRODUCT_TYPE]
// is sent escaped as %5B/%5D, and each value is percent-encoded, so the comma in "MacBookPro16,1"
// goes out as %2C. An empty serial gives "IMEI=" with an empty value.
QByteArray loginForm(const QString &code, const QString &serial, const QString &model)
{
    return "BUNDLE_ID=app.corvane&DEVICE_INFO%5BPRODUCT_TYPE%5D=" + QUrl::toPercentEncoding(model)
           + "&ENTRANCE_CODE=" + QUrl::toPercentEncoding(code) + "&IMEI=" + QUrl::toPercentEncoding(serial) + "&OS=OSX";
}

}   // namespace

// Sends one form body and one JSON body, then reads the record back. Entries come in arrival order
// and keep the raw body and headers. Form bodies also get a "form" object decoded with bracket
// nesting; JSON bodies get a "json" object.
TEST_F(StandInTest, RecordsFormAndJsonBodiesOverVerifiedTls)
{
    // A loopback https address means the requests go over TLS to the local process.
    EXPECT_TRUE(s_standIn->baseUrl().startsWith("https://127.0.0.1:"));
    EXPECT_EQ(Settings::instance().extraCaFile, s_standIn->caPath());

    // Bracket names become nested values, as a form-reading service reads
    // them; escaped "+", "&", non-ASCII letters and a bare name survive.
    const QByteArray form = "EXAM_ITEMS%5B%5D%5BITEM_ID%5D=1002&EXAM_ITEMS%5B%5D%5BRESULT%5D=1"
                            "&EXAM_ITEMS%5B%5D%5BITEM_ID%5D=1008&EXAM_ITEMS%5B%5D%5BRESULT%5D=-2"
                            "&EXAM_TOKEN=a%2Bb%26c&IMEI=C02XYZ&EMPTY=&BARE&NAME=Zo%C3%AB"
                            "&D%5Ba%5D%5Bb%5D=x&D%5Bc%5D%5B%5D=1&D%5Bc%5D%5B%5D=2";
    // The update route's default reply is RESULT 0; -99 is only the fallback for a missing key.
    Fetched f = fetch(url("api/app/exam/update"), "POST", form, "application/x-www-form-urlencoded");
    ASSERT_EQ(f.error, QNetworkReply::NoError);
    EXPECT_EQ(jsonOf(f.body).value("RESULT").toInt(-99), 0);

    f = fetch(url("logger/api/upload_log"), "POST", R"({"TYPE":"QMV","DATA":[{"LEVEL":1}]})", "application/json");
    ASSERT_EQ(f.error, QNetworkReply::NoError);

    // Waits until the log upload shows in the record. Only after that are both entries expected,
    // the update at index 0 and the log at 1.
    ASSERT_TRUE(s_standIn->waitForRequests("/logger/api/upload_log", 1));
    const QJsonArray all = s_standIn->requests();
    ASSERT_EQ(all.size(), 2);
    const QJsonObject update = all.at(0).toObject();
    EXPECT_EQ(update.value("method").toString(), "POST");
    EXPECT_EQ(update.value("path").toString(), "/api/app/exam/update");
    // The raw body is kept byte for byte, escapes included, next to its decoded form.
    EXPECT_EQ(update.value("body").toString().toUtf8(), form);
    EXPECT_FALSE(update.contains("error"));
    // Traced: the repeated EXAM_ITEMS[][ITEM_ID] and [RESULT] pairs fold into two objects in
    // order. %2B and %26 decode to "+" and "&". "EMPTY=" gives "" while a bare "BARE" gives null.
    // %C3%AB decodes as UTF-8. D[a][b]=x nests two levels, and D[c][] collects "1" then "2". Every
    // leaf stays a string, so "1" is not turned into a number.
    const QJsonObject expected{{"EXAM_ITEMS", QJsonArray{QJsonObject{{"ITEM_ID", "1002"}, {"RESULT", "1"}},
                                                         QJsonObject{{"ITEM_ID", "1008"}, {"RESULT", "-2"}}}},
                               {"EXAM_TOKEN", "a+b&c"},
                               {"IMEI", "C02XYZ"},
                               {"EMPTY", ""},
                               {"BARE", QJsonValue::Null},
                               {"NAME", QString::fromUtf8("Zo\u00eb")},
                               {"D", QJsonObject{{"a", QJsonObject{{"b", "x"}}}, {"c", QJsonArray{"1", "2"}}}}};
    // On failure, the decoded form is printed as indented JSON so the difference is visible.
    EXPECT_EQ(update.value("form").toObject(), expected)
        << QJsonDocument(update.value("form").toObject()).toJson().constData();

    const QJsonObject log = all.at(1).toObject();
    EXPECT_EQ(log.value("json").toObject().value("TYPE").toString(), "QMV");
    // Headers are recorded as an object keyed by header name.
    EXPECT_EQ(log.value("headers").toObject().value("Content-Type").toString(), "application/json");

    // The path filter leaves the other request out.
    EXPECT_EQ(s_standIn->requests("/api/app/exam/update").size(), 1);
}

// A body the exam service would not read is answered as an error, and the
// record says why, so that a wrong encoding fails loudly.
TEST_F(StandInTest, MalformedServiceFormsAreRefusedWithTheReason)
{
    // JSON text percent-encoded into one plain value. The service reads nested pairs instead, so
    // this wrong encoding is the first thing the cases below must catch.
    const QByteArray jsonItems =
        "EXAM_ITEMS=" + QUrl::toPercentEncoding(R"([{"ITEM_ID":1002,"RESULT":1}])") + "&EXAM_TOKEN=t&IMEI=C";
    // "why" is a fragment that the recorded error text must contain, not the whole message.
    const struct {
        const char *path;
        QByteArray body;
        QByteArray contentType;
        const char *why;
    } cases[] = {
        {"api/app/exam/update", jsonItems, "application/x-www-form-urlencoded",
         "EXAM_ITEMS holds text where nested pairs are expected"},
        {"api/app/exam/start", "DEVICE_INFO=" + QUrl::toPercentEncoding(R"({"PRODUCT_TYPE":"MacBookPro16,1"})"),
         "application/x-www-form-urlencoded", "DEVICE_INFO holds text where nested pairs are expected"},
        {"api/app/exam/update", "OTHER=" + QUrl::toPercentEncoding(R"({"a":1})"), "application/x-www-form-urlencoded",
         "OTHER holds JSON text where nested pairs are expected"},
        {"api/app/exam/update", "EXAM_ITEMS[][ITEM_ID]=1", "application/x-www-form-urlencoded", "unescaped '['"},
        {"api/app/exam/end", "EXAM_TOKEN=a+b", "application/x-www-form-urlencoded", "unescaped '+'"},
        {"api/app/exam/end", "EXAM_TOKEN=a%2", "application/x-www-form-urlencoded", "starts no escape"},
        {"api/app/exam/end", "IMEI=%FF", "application/x-www-form-urlencoded", "not UTF-8"},
        {"api/app/exam/end", "A%5Bb=1", "application/x-www-form-urlencoded", "malformed field name"},
        {"api/app/exam/end", "A=1&A%5Bb%5D=2", "application/x-www-form-urlencoded", "does not fit"},
        {"api/app/exam/end", "A%5Bb%5D=2&A=1", "application/x-www-form-urlencoded", "both nested pairs and a value"},
        {"api/app/exam/end", "A=1&&B=2", "application/x-www-form-urlencoded", "an empty pair"},
        {"api/app/exam/end", R"({"IMEI":"C"})", "application/json", "reads form bodies"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // reset clears both the record and the scripts, so each case sees exactly one recorded
        // request.
        s_standIn->reset();
        // A scripted RESULT 0 reply is in place for the path, yet the expected answer is 400 with
        // RESULT -1. So the body check is applied before any scripted reply.
        s_standIn->script({{"path", "/" + QString::fromLatin1(c.path)}, {"json", QJsonObject{{"RESULT", 0}}}});
        const Fetched f = fetch(url(c.path), "POST", c.body, c.contentType);
        // The cases cover text where nesting is expected, a raw "[" or "+", a broken or non-UTF-8
        // escape, an unbalanced bracket, a name used both plainly and nested in either order, an
        // empty pair, and a JSON body.
        EXPECT_EQ(f.status, 400);
        EXPECT_EQ(jsonOf(f.body).value("RESULT").toInt(-99), -1);
        const QJsonArray recorded = s_standIn->requests("/" + QString::fromLatin1(c.path));
        ASSERT_EQ(recorded.size(), 1);
        EXPECT_TRUE(recorded.at(0).toObject().value("error").toString().contains(QLatin1String(c.why)))
            << qPrintable(recorded.at(0).toObject().value("error").toString());
    }

    // Partner pages post browser forms: read leniently, "+" as a space.
    s_standIn->reset();
    // Paths under quarrow/ are not held to the service's rules: "+" decodes to a space and %5B%5D
    // stays literal brackets instead of nesting.
    fetch(url("quarrow/page"), "POST", "q=a+b&r=%5Bx%5D", "application/x-www-form-urlencoded");
    const QJsonObject page = s_standIn->requests("/quarrow/page").at(0).toObject();
    EXPECT_FALSE(page.contains("error"));
    EXPECT_EQ(page.value("form").toObject(), (QJsonObject{{"q", "a b"}, {"r", "[x]"}}));
}

TEST_F(StandInTest, RefusedConnectionsFail)
{
    // A certificate from a CA nobody trusts: the handshake fails, nothing is answered.
    Fetched f = fetch(url("site/"), "GET", {}, {}, /*trustStandIn=*/false);
    EXPECT_EQ(f.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(f.body.isEmpty());

    // A port nobody listens on.
    QTcpServer probe;
    // listen picks a free loopback port. close releases it, so the request below meets nothing
    // listening there.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    f = fetch(QStringLiteral("https://127.0.0.1:%1/site/").arg(closed));
    EXPECT_EQ(f.error, QNetworkReply::ConnectionRefusedError);
}

// Each login case checks RESULT and, on success, the machine description, the automatic item list
// and a token. It also checks that no two successful logins share a token.
TEST_F(StandInTest, LoginAnswersByEntranceCodeSerialAndModel)
{
    struct Case {
        const char *name;
        QString code, serial, model;
        int result;
        // A negative value marks a failed login, whose reply must carry neither MACBOOK_INFO nor
        // EXAM_TOKEN.
        int touchBar;   // -1: no machine description expected
        bool hasFan;   // 1015 among the automatic items
    };
    const QString good = s_standIn->entranceCode();
    const Case cases[] = {
        {"pro16", good, "C02ZZ0ZZMD6M", "MacBookPro16,1", 0, 1, true},
        {"air-m1", good, "FVFZZ0ZZQ6L4", "MacBookAir10,1", 0, 0, false},
        {"unknown model", good, "C02ZZ0ZZZZZZ", "MacBook9,9", 0, 0, false},
        {"wrong code", "zzzz00", "C02ZZ0ZZMD6M", "MacBookPro16,1", -20, -1, false},
        {"no serial", good, "", "MacBookPro16,1", -1, -1, false},
    };
    QStringList tokens;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Fetched f = fetch(url("api/app/exam/start"), "POST", loginForm(c.code, c.serial, c.model),
                                "application/x-www-form-urlencoded");
        ASSERT_EQ(f.error, QNetworkReply::NoError);
        EXPECT_TRUE(f.contentType.startsWith("application/json"));
        const QJsonObject reply = jsonOf(f.body);
        EXPECT_EQ(reply.value("RESULT").toInt(-99), c.result);
        // Failed logins skip token collection, so only the three RESULT 0 cases add to tokens.
        if (c.touchBar < 0) {
            EXPECT_FALSE(reply.contains("MACBOOK_INFO"));
            EXPECT_FALSE(reply.contains("EXAM_TOKEN"));
            continue;
        }
        EXPECT_EQ(reply.value("MACBOOK_INFO").toObject().value("TOUCH_BAR").toInt(-1), c.touchBar);
        // Item 1015 is always present in EXAM_CONFIG, but it appears among the automatic items
        // only for the pro16 model.
        const QJsonArray autoItems = reply.value("EXAM_RULE").toObject().value("EXAM_AUTO_ITEMS").toArray();
        EXPECT_FALSE(autoItems.isEmpty());
        EXPECT_EQ(autoItems.contains(1015), c.hasFan);
        EXPECT_TRUE(reply.value("EXAM_CONFIG").toObject().contains("1015"));
        tokens << reply.value("EXAM_TOKEN").toString();
        EXPECT_FALSE(tokens.last().isEmpty());
    }
    // Three successes give three tokens. removeDuplicates would shrink the list if any two
    // repeated.
    tokens.removeDuplicates();
    EXPECT_EQ(tokens.size(), 3) << "every login gets a fresh token";
}

TEST_F(StandInTest, VendorPartnerAndVersionDefaults)
{
    Fetched f = fetch(url("update/corvane/osx/version"));
    // trimmed allows a trailing newline after the version text.
    EXPECT_EQ(f.body.trimmed(), "1.0.0");

    // The product-name page: a known code carries the name between the tags;
    // an unknown one answers at length without them.
    f = fetch(Settings::instance().modelLookupUrl.arg("MD6M"), "GET", "{Page:0, Take:10}");
    // The lookup address comes from settings, with %1 filled by a four-character code, here the
    // tail of the pro16 serial above. The request is a GET that carries a body.
    EXPECT_TRUE(f.body.contains("<configCode>MacBook Pro (16-inch, 2019)</configCode>")) << f.body.constData();
    f = fetch(Settings::instance().modelLookupUrl.arg("0000"));
    // An unknown code still answers with at least 11 bytes, but without the closing tag the client
    // looks for.
    EXPECT_GE(f.body.size(), 11);
    EXPECT_FALSE(f.body.contains("</configCode>"));

    f = fetch(Settings::instance().quarrowBase + "/api/recycle/check", "POST",
              R"({"device":"MacBookPro16,1","market_name":"MacBook Pro","device_type":"macbook"})", "application/json");
    EXPECT_EQ(jsonOf(f.body).value("result").toInt(-99), 0);
    const QJsonArray checks = s_standIn->requests("/quarrow/api/recycle/check");
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.at(0).toObject().value("json").toObject().value("device_type").toString(), "macbook");

    f = fetch(url("no/such/route"));
    // Any path without a route answers 404.
    EXPECT_EQ(f.status, 404);
}

// The redirects of the partner's origin and of the other site, each on its
// own host only, to an absolute https or quarrow address.
// The frame that sends the top window away, strict about its query; the
// second port is another origin for the other site's pages and nothing else.
TEST_F(StandInTest, TheTopFrameAndTheSecondPortAnswerStrictly)
{
    // A second port, serving only the other site's pages; its requests are recorded with their own
    // port number.
    const QString port2 = s_standIn->otherPortBase();
    ASSERT_NE(port2, s_standIn->baseUrl());
    // Percent-encodes a whole address, so its ":", "/", "?" and "=" stay inside one query value.
    const auto enc = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString to = enc(url("quarrow/recycle/back?action=backto_corvane"));
    const struct Case {
        QString address;
        int status;
        const char *script;   // what the page's script does with the top window
    } cases[] = {
        {port2 + "elsewhere/top?to=" + to + "&how=location", 200, "top.location.href = "},
        {url("elsewhere/top?how=replace&to=") + to, 200, "top.location.replace("},
        {port2 + "elsewhere/page", 200, nullptr},
        {port2 + "quarrow/recycle/order", 400, nullptr},
        {port2 + "_standin/requests", 400, nullptr},
        {port2 + "elsewhere/top?to=" + to, 400, nullptr},
        {port2 + "elsewhere/top?to=" + to + "&how=assign", 400, nullptr},
        {port2 + "elsewhere/top?to=" + to + "&how=location&how=replace", 400, nullptr},
        {port2 + "elsewhere/top?to=" + enc("javascript:alert(1)") + "&how=location", 400, nullptr},
    };
    // For each case: the status, the script text when one is expected, and exactly one record.
    // That record has an error only when refused, and carries the port the request went to.
    for (const Case &c : cases) {
        s_standIn->reset();
        QNetworkRequest request{QUrl(c.address)};
        request.setSslConfiguration(Tls::configuration());
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QString body = QString::fromUtf8(reply->readAll());
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status)
            << qPrintable(c.address);
        // Accepted top-frame pages must contain the script that moves the top window, in the form
        // named by "how".
        if (c.script) EXPECT_TRUE(body.contains(c.script)) << qPrintable(body);
        const QJsonArray record = s_standIn->requests();
        ASSERT_EQ(record.size(), 1) << qPrintable(c.address);
        EXPECT_EQ(record.at(0).toObject().contains("error"), c.status == 400) << qPrintable(c.address);
        // QUrl::port gives the port from the address, telling the two origins apart in the record.
        EXPECT_EQ(record.at(0).toObject().value("port").toInt(), QUrl(c.address).port()) << qPrintable(c.address);
        delete reply;
    }
}

// The partner's page that replaces itself at its own address: the first
// request of an address gets the replacing page, the next (for the form way,
// its own POST) the new document; anything else is refused and recorded.
TEST_F(StandInTest, TheSelfReplacingPageAnswersStrictly)
{
    const auto enc = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // A data: address encoded as one query value, used as the frame the second page embeds.
    const QString frame = enc("data:text/html,x");
    const QString to = enc(url("quarrow/recycle/back?action=backto_corvane"));
    // A null post means GET; any non-null body, even an empty one, goes out as POST. The form
    // Content-Type header is set either way.
    const auto ask = [](const QString &address, const QByteArray &post = {}) {
        QNetworkRequest request{QUrl(address)};
        request.setSslConfiguration(Tls::configuration());
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkAccessManager manager;
        QNetworkReply *reply = post.isNull() ? manager.get(request) : manager.post(request, post);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        // Status and body are read before the reply is deleted.
        const auto answer = std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                                           QString::fromUtf8(reply->readAll()));
        delete reply;
        return answer;
    };
    const struct Way {
        const char *how;
        const char *replaces;   // what the first page does
    } ways[] = {{"reload", "location.reload()"},
                {"href", "location.href = location.href"},
                {"go", "history.go(0)"},
                {"meta", "http-equiv=\"refresh\" content=\"0\""},
                {"form", "method=\"POST\" action=\"\""}};
    // Each way: the first request gets a page that reloads itself without a frame. The second gets
    // the new document with the frame and image, and exactly two records result.
    for (const Way &w : ways) {
        s_standIn->reset();
        const QString address =
            url("quarrow/recycle/replace?how=") + w.how + "&frame=" + frame + "&image=" + enc("/quarrow/slow.png");
        const auto first = ask(address);
        EXPECT_EQ(first.first, 200) << w.how;
        EXPECT_TRUE(first.second.contains(w.replaces)) << qPrintable(first.second);
        EXPECT_FALSE(first.second.contains("<iframe")) << w.how;
        // The form way posts step=again to the same address, matching its form's empty action; the
        // other ways repeat the GET.
        const auto second = QString(w.how) == "form" ? ask(address, "step=again") : ask(address);
        EXPECT_EQ(second.first, 200) << w.how;
        EXPECT_TRUE(second.second.contains("<iframe src=\"data:text/html,x\">")) << qPrintable(second.second);
        EXPECT_TRUE(second.second.contains("<img alt=\"\" src=\"/quarrow/slow.png\">")) << qPrintable(second.second);
        EXPECT_EQ(s_standIn->requests("/quarrow/recycle/replace").size(), 2) << w.how;
    }
    // The partner's own new document moves on by itself.
    s_standIn->reset();
    // With "to" in place of "frame", the new document sends the window on to the decoded target.
    const QString own = url("quarrow/recycle/replace?how=reload&to=") + to;
    ask(own);
    EXPECT_TRUE(
        ask(own).second.contains("location.href = \"" + url("quarrow/recycle/back?action=backto_corvane") + "\""));
    // The new document moves its own address by the history API first, if asked: to a new query, or a fragment.
    for (const auto &[hist, move] : {std::pair<QString, QString>{"query", "location.pathname + \"?s=2\""},
                                     {"fragment", "location.pathname + location.search + \"#s=2\""}}) {
        s_standIn->reset();
        const QString address = url("quarrow/recycle/replace?how=href&hist=") + hist + "&frame=" + frame;
        EXPECT_FALSE(ask(address).second.contains("replaceState")) << qPrintable(hist);
        const QString second = ask(address).second;
        // indexOf returns -1 when absent, so the first check tests presence and the second
        // compares positions.
        const qsizetype moved = second.indexOf("<script>history.replaceState(null, \"\", " + move + ");</script>");
        EXPECT_GE(moved, 0) << qPrintable(second);
        EXPECT_LT(moved, second.indexOf("<iframe")) << "before the frame: " << qPrintable(second);
    }

    // Each address bends one rule: a missing frame, frame and to together, a repeated or unknown
    // how, a javascript: frame, a plain-http target, an absolute image, a step in the query, a
    // step POST on a GET way, a wrong step, hist=push, a repeated hist, or the other port.
    const struct Case {
        QString address;
        QByteArray post;
    } refused[] = {
        {url("quarrow/recycle/replace?how=reload"), {}},
        {url("quarrow/recycle/replace?how=reload&frame=") + frame + "&to=" + to, {}},
        {url("quarrow/recycle/replace?how=reload&how=href&frame=") + frame, {}},
        {url("quarrow/recycle/replace?how=open&frame=") + frame, {}},
        {url("quarrow/recycle/replace?how=reload&frame=") + enc("javascript:alert(1)"), {}},
        {url("quarrow/recycle/replace?how=reload&to=") + enc("http://127.0.0.1/"), {}},
        {url("quarrow/recycle/replace?how=reload&frame=") + frame + "&image=" + enc("https://localhost/x.png"), {}},
        {url("quarrow/recycle/replace?how=reload&frame=") + frame + "&step=again", {}},
        {url("quarrow/recycle/replace?how=reload&frame=") + frame, "step=again"},
        {url("quarrow/recycle/replace?how=form&frame=") + frame, "step=other"},
        {url("quarrow/recycle/replace?how=href&hist=push&frame=") + frame, {}},
        {url("quarrow/recycle/replace?how=href&hist=query&hist=query&frame=") + frame, {}},
        {s_standIn->otherPortBase() + "quarrow/recycle/replace?how=reload&frame=" + frame, {}},
    };
    for (const Case &c : refused) {
        s_standIn->reset();
        // A null post sends GET, so only the two cases with a body are POSTs.
        EXPECT_EQ(ask(c.address, c.post).first, 400) << qPrintable(c.address);
        const QJsonArray record = s_standIn->requests();
        ASSERT_EQ(record.size(), 1) << qPrintable(c.address);
        EXPECT_TRUE(record.at(0).toObject().contains("error")) << qPrintable(c.address);
    }
}

TEST_F(StandInTest, RedirectsAnswerOnTheirOwnOriginOnly)
{
    // Same port but host name localhost, which counts as another origin; each redirect route
    // answers only on its own host.
    const QString other = s_standIn->baseUrl().replace("127.0.0.1", "localhost");
    const auto enc = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    // A custom-scheme address that the partner's redirect may name as its target.
    const QString marker = QStringLiteral("quarrow://?action=backto_corvane");
    const struct Case {
        QString address;
        int status;
        QString location;
    } cases[] = {
        {url("quarrow/recycle/redirect?to=") + enc(marker), 302, marker},
        {other + "elsewhere/redirect?to=" + enc(url("quarrow/a")), 302, url("quarrow/a")},
        {other + "quarrow/recycle/redirect?to=" + enc(marker), 400, {}},
        {url("elsewhere/redirect?to=") + enc(marker), 400, {}},
        {url("quarrow/recycle/redirect?to=") + enc(marker) + "&to=" + enc(marker), 400, {}},
        {url("quarrow/recycle/redirect?to=") + enc("http://127.0.0.1/"), 400, {}},
    };
    for (const Case &c : cases) {
        s_standIn->reset();
        QNetworkRequest request{QUrl(c.address)};
        request.setSslConfiguration(Tls::configuration());
        // A manual policy keeps the 302 and its Location header visible to the test instead of
        // following them; a quarrow: target could not be fetched anyway.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status)
            << qPrintable(c.address);
        // Refused answers carry no Location, which compares equal to the empty expected string.
        EXPECT_EQ(QString::fromUtf8(reply->rawHeader("Location")), c.location) << qPrintable(c.address);
        const QJsonArray record = s_standIn->requests();
        ASSERT_EQ(record.size(), 1);
        EXPECT_EQ(record.at(0).toObject().contains("error"), c.status == 400) << qPrintable(c.address);
        delete reply;
    }
}

TEST_F(StandInTest, ScriptedRepliesComeFirstInOrder)
{
    // minElapsedMs is a lower bound only, since loopback time adds to any scripted pause.
    struct Case {
        const char *name;
        QJsonObject rule;
        QNetworkReply::NetworkError error;
        int status;
        QByteArray body;
        qint64 minElapsedMs;
    };
    const QString path = "/api/app/exam/end";
    // The bodies show the reply format exactly, for example {"RESULT": -7} with a space after the
    // colon. A delay of 0.4 s gives at least 400 ms. "pad" 5 appends five "0" characters. The 600
    // ms trickle bound equals three times 0.2 s, one per byte of "abc".
    const Case cases[] = {
        {"service error",
         {{"path", path}, {"json", QJsonObject{{"RESULT", -7}}}},
         QNetworkReply::NoError,
         200,
         R"({"RESULT": -7})",
         0},
        {"http error",
         {{"path", path}, {"status", 500}, {"json", QJsonObject{{"RESULT", -4}}}},
         QNetworkReply::InternalServerError,
         500,
         R"({"RESULT": -4})",
         0},
        {"not json",
         {{"path", path}, {"raw", "<html>maintenance</html>"}},
         QNetworkReply::NoError,
         200,
         "<html>maintenance</html>",
         0},
        {"empty", {{"path", path}, {"empty", true}}, QNetworkReply::NoError, 200, "", 0},
        {"delay", {{"path", path}, {"delay", 0.4}}, QNetworkReply::NoError, 200, R"({"RESULT": 0})", 400},
        // The client resends once the connection drops without a reply, so
        // this rule keeps answering until reset.
        {"close", {{"path", path}, {"close", true}}, QNetworkReply::RemoteHostClosedError, 0, "", 0},
        // Misbehaving replies: longer announced than sent, no length at all
        // (the close ends the body), padded, trickling.
        {"cut short",
         {{"path", path}, {"raw", "%PDF-1.4"}, {"length", 100000}},
         QNetworkReply::RemoteHostClosedError,
         200,
         "%PDF-1.4",
         0},
        {"no length", {{"path", path}, {"raw", "abc"}, {"length", -1}}, QNetworkReply::NoError, 200, "abc", 0},
        {"padded", {{"path", path}, {"raw", "%PDF"}, {"pad", 5}}, QNetworkReply::NoError, 200, "%PDF00000", 0},
        {"trickle", {{"path", path}, {"raw", "abc"}, {"trickle", 0.2}}, QNetworkReply::NoError, 200, "abc", 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        s_standIn->reset();
        s_standIn->script(c.rule);
        // The cut-short case announces 100000 bytes but sends 8. The close then surfaces as
        // RemoteHostClosedError, while status 200 and the partial body remain.
        const Fetched f = fetch(url("api/app/exam/end"), "POST", "IMEI=X", "application/x-www-form-urlencoded");
        EXPECT_EQ(f.error, c.error);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.body, c.body);
        EXPECT_GE(f.elapsedMs, c.minElapsedMs);
        // At least one, not exactly one, because a dropped connection can be retried and recorded
        // again.
        EXPECT_GE(s_standIn->requests(path).size(), 1) << "scripted requests are recorded too";
    }

    // Rules for one path are used first in first out, each "times" often;
    // rules for another path or method do not interfere; then the default is back.
    s_standIn->reset();
    // Traced: the first rule answers twice (-1, -1), then the second once (-2). The GET rule and
    // the update rule never match a POST to end, so the fourth call gets the default 0.
    s_standIn->script({{"path", path}, {"times", 2}, {"json", QJsonObject{{"RESULT", -1}}}});
    s_standIn->script({{"path", path}, {"times", 1}, {"json", QJsonObject{{"RESULT", -2}}}});
    s_standIn->script({{"path", path}, {"method", "GET"}, {"json", QJsonObject{{"RESULT", -3}}}});
    s_standIn->script({{"path", "/api/app/exam/update"}, {"json", QJsonObject{{"RESULT", -3}}}});
    QList<int> results;
    for (int i = 0; i < 4; ++i)
        results << jsonOf(fetch(url("api/app/exam/end"), "POST", "IMEI=X", "application/x-www-form-urlencoded").body)
                       .value("RESULT")
                       .toInt(-99);
    EXPECT_EQ(results, (QList<int>{-1, -1, -2, 0}));
    // Scripted and default answers alike are recorded, four in all.
    EXPECT_EQ(s_standIn->requests(path).size(), 4);

    // A rule the stand-in cannot follow is refused, not half-applied.
    const QByteArray refused = s_standIn->control("POST", "_standin/script", R"({"status": 200})");
    EXPECT_TRUE(refused.isEmpty());
    // Refused rules: close combined with pad, a trickle of 0 or 61, a length of -2 or true, and a
    // negative pad.
    for (const char *rule : {R"({"path": "/x", "close": true, "pad": 1})", R"({"path": "/x", "trickle": 0})",
                             R"({"path": "/x", "trickle": 61})", R"({"path": "/x", "length": -2})",
                             R"({"path": "/x", "length": true})", R"({"path": "/x", "pad": -1})"})
        EXPECT_TRUE(s_standIn->control("POST", "_standin/script", rule).isEmpty()) << rule;
}

// A StandIn's lifetime bounds its process: inside the block it answers, and once destroyed its
// port refuses connections.
TEST(StandInProcess, StopsWithItsFixture)
{
    int port = 0;
    {
        StandIn s;
        ASSERT_TRUE(s.start());
        port = s.port();
        // applySettings comes before the fetch, which uses the application's TLS settings.
        s.applySettings();
        EXPECT_EQ(fetch(s.baseUrl() + "site/").error, QNetworkReply::NoError);
    }
    const Fetched f = fetch(QStringLiteral("https://127.0.0.1:%1/site/").arg(port));
    EXPECT_EQ(f.error, QNetworkReply::ConnectionRefusedError);
}

TEST(StandInProcess, LeavesWhenItsParentIsGone)
{
    // A parent that has already ended: the stand-in must not outlive it. The
    // bounds only guard against a hang: a loaded machine starts processes,
    // and the stand-in's interpreter above all, slowly.
    QProcess parent;
    // "true" exits at once, leaving a process id that no longer runs.
    parent.start(QStringLiteral("true"), {});
    ASSERT_TRUE(parent.waitForStarted(120000));
    // The id is read while the process runs; after it ends, processId no longer reports it.
    const qint64 gonePid = parent.processId();
    ASSERT_GT(gonePid, 0);
    ASSERT_TRUE(parent.waitForFinished(120000));
    QTemporaryDir dir;
    QProcess standIn;
    standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    standIn.start(QStringLiteral("python3"), {QStringLiteral(CORVANE_STANDIN_SCRIPT), QStringLiteral("--state-dir"),
                                              dir.path(), QStringLiteral("--parent-pid"), QString::number(gonePid)});
    ASSERT_TRUE(standIn.waitForStarted(120000));
    const bool ended = standIn.waitForFinished(120000);
    // On a hang the process is killed, so it does not outlive the test, and the expectation below
    // fails.
    if (!ended) {
        standIn.kill();
        standIn.waitForFinished(2000);
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(standIn.exitCode(), 0);
    // A clean exit, with no ready.json left in the state directory.
    EXPECT_FALSE(QFile::exists(dir.filePath("ready.json")));
}

// The record names each request's connection; a set latency makes every new
// connection wait two round trips and every reply one, until the next reset.
TEST_F(StandInTest, ConnectionsAndSimulatedLatency)
{
    // 11 s is out of range and an empty object names no seconds; both are refused. Only 0.2 is
    // accepted.
    ASSERT_EQ(fetch(url("_standin/latency"), "POST", "{\"seconds\": 11}").status, 400);
    ASSERT_EQ(fetch(url("_standin/latency"), "POST", "{}").status, 400);
    ASSERT_EQ(fetch(url("_standin/latency"), "POST", "{\"seconds\": 0.2}").status, 200);
    // The 600 ms bound equals three round trips of 0.2 s: two for the new connection and one for
    // the reply.
    const Fetched slow = fetch(url("update/corvane/osx/version"));   // a new connection: three round trips
    EXPECT_EQ(slow.status, 200);
    EXPECT_GE(slow.elapsedMs, 600);
    s_standIn->reset();   // back to loopback speed
    fetch(url("update/corvane/osx/version"));

    // The reset cleared the record, so only the request made after it remains.
    const QJsonArray record = s_standIn->requests();
    ASSERT_EQ(record.size(), 1);
    const int connection = record.first().toObject().value("connection").toInt();
    EXPECT_GT(connection, 0);
    fetch(url("update/corvane/osx/version"));   // fetch() opens a connection of its own each time
    // A new manager means a new connection, which gets a larger number than the one before.
    EXPECT_GT(s_standIn->requests().last().toObject().value("connection").toInt(), connection);
}
