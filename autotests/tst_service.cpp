/*
 * Google Test cases for the client that talks to the exam service. The first group checks pure
 * lookups: ZevServerUtil's API paths, descriptions, reply texts and extra-info IDs, ApiError's
 * localized texts, and the bodies CustomAPI::formEncode builds. The ServiceClient fixture then
 * sends real requests to the server behind s_standIn from StandInSuite. That server records each
 * request (method, headers, raw body, decoded form or JSON, connection number) and can be scripted
 * per path to misbehave. The tests expect every failure to reach the caller as RESULT -100, with a
 * ZevLogSender line for transport failures, and also cover time-outs, size bounds, resends,
 * delivery thread, and shared connections and cookies.
 */
#include <gtest/gtest.h>
#include <limits>
#include "autotests/support/StandInSuite.h"
#include "core/base/ApiError.h"
#include "core/base/CustomAPI.h"
#include "core/base/Localized.h"
#include "core/base/NetworkAccess.h"
#include <QNetworkAccessManager>
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "core/base/ZevServerUtil.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpServer>
#include <QtTest/QTest>
#include <atomic>
#include <optional>

// ---- tables -------------------------------------------------------------

TEST(ZevServerUtil, ApiPathsAndDescriptions)
{
    // One expected lookup: the API type number, the relative path it maps to, and the description
    // written through the out-parameter.
    struct Row {
        unsigned type;
        const char *path;
        const char *info;
    };
    // Types 30 and 1000 have no entry, so both the path and the description must come back empty.
    const Row rows[] = {
        {0, "api/app/exam/start", "(Exam) Start"},
        {11, "api/app/crash", "Sending crash log"},
        {12, "api/app/crash", "Sending crash log"},
        {14, "api/app/exam/update", "Update test result"},
        {15, "api/app/exam/log/upload", "Uploading exam log"},
        {17, "api/app/exam/end", "Exam End"},
        {30, "", ""},
        {1000, "", ""},
    };
    for (const Row &r : rows) {
        // Seeded with text so the test proves each call overwrites the out-parameter, including
        // clearing it for an unknown type.
        QString info = QStringLiteral("stale");
        EXPECT_EQ(ZevServerUtil::serverAPIURL(r.type, 6, 1, 1, &info), QLatin1String(r.path)) << r.type;
        EXPECT_EQ(info, QLatin1String(r.info)) << r.type;
    }
    // The out-parameter is optional: without a pointer the path is still returned.
    EXPECT_EQ(ZevServerUtil::serverAPIURL(14), "api/app/exam/update");   // no out-parameter
}

TEST(ZevServerUtil, GeneralTypes)
{
    // Settings::instance() is one shared object, so the logger URL is saved here and put back at
    // the end for later tests.
    const QString saved = Settings::instance().loggerUrl;
    Settings::instance().loggerUrl = QStringLiteral("https://log.example.test/api/upload_log");
    QString info;
    // Type 1 returns the loggerUrl setting unchanged and reports "Logger." as its description.
    EXPECT_EQ(ZevServerUtil::serverGeneralAPIURL(1, 1, 1, &info), "https://log.example.test/api/upload_log");
    EXPECT_EQ(info, "Logger.");
    // With 0x41 as third argument the result is a different URL, not the stored setting.
    EXPECT_EQ(ZevServerUtil::serverGeneralAPIURL(1, 1, 0x41), "https://test-log.example.test/api/upload_log");
    // Type 2 has no general API: empty URL, and the description set by the call above is cleared.
    EXPECT_EQ(ZevServerUtil::serverGeneralAPIURL(2, 1, 1, &info), "");
    EXPECT_EQ(info, "");
    Settings::instance().loggerUrl = saved;
}

TEST(ZevServerUtil, ReplyTextsAndExtraIds)
{
    EXPECT_EQ(ZevServerUtil::debugInfoWithServerReply(0), "API succeeded.");
    EXPECT_EQ(ZevServerUtil::debugInfoWithServerReply(-19), "The exam hasn been executed too many times.");
    EXPECT_EQ(ZevServerUtil::debugInfoWithServerReply(-23), "No price.");
    // Codes just past the table (-24), positive codes, -100 and both int extremes all fall back to
    // "Unknown.", so only the listed codes have their own texts.
    for (int code : {-24, 1, -100, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(ZevServerUtil::debugInfoWithServerReply(code), "Unknown.") << code;

    // The key array holds 76 entries, and the IDs checked below run from 1 up to 76, the last one.
    EXPECT_EQ(ZevServerUtil::extraInfoKeyArray().size(), 76);
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("ExtraInfoPhoneName"), 1);
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("ExtraInfoTouchID"), 30);
    // This key keeps its leading "k" exactly as the table spells it; the bare spelling would not
    // match.
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("kExtraInfoComputerName"), 64);
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("ExtraInfoWifiSSID"), 47);
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("ExtraInfoUSBDebuggingMode"), 76);
    // 0 is the answer for a key that is not in the array.
    EXPECT_EQ(ZevServerUtil::getIDOfExtraInfoWithKey("NoSuchKey"), 0);
}

TEST(ApiError, LocalizedTextOrGenericTitle)
{
    // The generic title must differ from its own key, or the fallback comparisons below could pass
    // without any translated text loaded.
    const QString title = Localized::text("ALERT_API_Fail_Title");
    ASSERT_NE(title, "ALERT_API_Fail_Title");
    // Every code the service defines has its own text.
    for (int code = -1; code >= -23; --code) {
        // Localized::has is checked first so the equality below compares a real text, not two
        // equal fallbacks.
        EXPECT_TRUE(Localized::has(QStringLiteral("API_ERROR_%1").arg(code))) << code;
        EXPECT_EQ(ApiError::getErrorStringFromResponse(code),
                  Localized::text(QStringLiteral("API_ERROR_%1").arg(code)));
    }
    // -100 has its own localized text here, although debugInfoWithServerReply treats it as
    // unknown.
    EXPECT_EQ(ApiError::getErrorStringFromResponse(-100), Localized::text("API_ERROR_-100"));
    // Codes with no text of their own, negative or positive, give the generic failure title.
    EXPECT_EQ(ApiError::getErrorStringFromResponse(-77), title);
    EXPECT_EQ(ApiError::getErrorStringFromResponse(5), title);
}

// Expected bodies written by hand from the form rules: pairs by ascending
// top-level key; dictionaries as name[key] by ascending key, lists as name[]
// in order, sets by ascending text under the same name; only letters, digits
// and "-._~/?" unescaped; booleans 1/0; a null as the bare name.
TEST(FormEncoding, ExamExtrasExample)
{
    // Trace: the one-map list under EXAM_EXTRAS becomes EXAM_EXTRAS[][EXTRA_ID]=30 and
    // EXAM_EXTRAS[][RESULT]=1, with each bracket escaped as %5B or %5D and true written as 1.
    const QVariantMap params{{"IMEI", "C02XK0AAJG5J"},
                             {"EXAM_TOKEN", "tok"},
                             {"EXAM_EXTRAS", QVariantList{QVariantMap{{"EXTRA_ID", 30}, {"RESULT", true}}}}};
    EXPECT_EQ(CustomAPI::formEncode(params),
              "EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=30&EXAM_EXTRAS%5B%5D%5BRESULT%5D=1&EXAM_TOKEN=tok&IMEI=C02XK0AAJG5J");
    // An empty map gives an empty body, with no stray "&".
    EXPECT_EQ(CustomAPI::formEncode({}), "");
}

TEST(FormEncoding, NestingOrderEscapesAndScalars)
{
    QVariantHash inner;   // inserted out of order; a hash keeps no order of its own
    inner.insert("zeta", 1);
    inner.insert("beta", QVariantMap{{"y", 2}, {"x", -1}});
    inner.insert("Alpha", "x");
    // Traces: "Zoë & Ł=1+2" is escaped byte by byte from UTF-8 (ë becomes %C3%AB, Ł becomes
    // %C5%81), a space becomes %20, not "+", and "&", "=", "+" are escaped. In PUNCT only "/", "?"
    // and "~" stay bare, and "%" becomes %25.
    const QVariantMap params{
        {"TAGS", QVariant::fromValue(QSet<QString>{"b", "c", "a"})},
        {"RATE", 0.6},
        {"NAME", QString::fromUtf8("Zo\u00eb & \u0141=1+2")},
        {"PUNCT", "x:y#z@!$'()*,;/?~%"},
        {"INFO", inner},
        {"FLAG", false},
        {"EMPTY", QVariant()},
        {"BLANK", ""},
        {"LIST", QVariantList{QVariantList{1, 2}, QVariantMap{{"k", 0.25}}, true}},
        {"EXAM_EXTRAS", QVariantList{QVariantMap{{"RESULT", true}, {"EXTRA_ID", 30}},
                                     QVariantMap{{"EXTRA_ID", 31}, {"RESULT", "a b"}}}},
    };
    // The hash's keys come out sorted, with "Alpha" ahead of "beta" because upper case sorts
    // first. A null gives the bare name "EMPTY", while an empty string keeps its "=". A list
    // inside a list adds a second "[]", a map inside a list adds [k], and each set member repeats
    // TAGS with no brackets.
    EXPECT_EQ(CustomAPI::formEncode(params),
              "BLANK="
              "&EMPTY"
              "&EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=30&EXAM_EXTRAS%5B%5D%5BRESULT%5D=1"
              "&EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=31&EXAM_EXTRAS%5B%5D%5BRESULT%5D=a%20b"
              "&FLAG=0"
              "&INFO%5BAlpha%5D=x&INFO%5Bbeta%5D%5Bx%5D=-1&INFO%5Bbeta%5D%5By%5D=2&INFO%5Bzeta%5D=1"
              "&LIST%5B%5D%5B%5D=1&LIST%5B%5D%5B%5D=2&LIST%5B%5D%5Bk%5D=0.25&LIST%5B%5D=1"
              "&NAME=Zo%C3%AB%20%26%20%C5%81%3D1%2B2"
              "&PUNCT=x%3Ay%23z%40%21%24%27%28%29%2A%2C%3B/?~%25"
              "&RATE=0.6"
              "&TAGS=a&TAGS=b&TAGS=c");
}

// Numbers in decimal, doubles in the shortest text that reads back the same.
TEST(FormEncoding, NumberTexts)
{
    // Traces: 0.1 + 0.2 is not exactly 0.3, so the full round-trip text is expected. The float
    // 0.6f prints as "0.6", the shortest text for the float itself, not the longer text of its
    // double widening. The largest quint64 must stay unsigned, and a JSON number 30.0 loses its
    // fraction.
    const struct {
        QVariant value;
        const char *text;
    } cases[] = {
        {0.6, "0.6"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2.0, "2"},
        {-1.5, "-1.5"},
        {500.28, "500.28"},
        {QVariant::fromValue(0.6f), "0.6"},
        {-48, "-48"},
        {qint64(16777216), "16777216"},
        {quint64(18446744073709551615ULL), "18446744073709551615"},
        {true, "1"},
        {QJsonValue(30.0), "30"},
    };
    // Each value is encoded alone under the name N, so the body is exactly "N=" followed by the
    // value's text.
    for (const auto &c : cases) EXPECT_EQ(CustomAPI::formEncode({{"N", c.value}}), QByteArray("N=") + c.text) << c.text;
}

// ---- against the stand-in --------------------------------------------------

namespace {
// What one callback received: the reply map and the identifier handed back with it.
struct Delivery {
    QVariantMap reply;
    QVariant identifier;
};

class ServiceClient : public StandInSuite {
protected:
    // Setup stops if the base class failed fatally, since the server behind s_standIn may then not
    // be running.
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        // Resets any time-outs a previous test set; TearDown does the same so a failing test
        // cannot leave short time-outs behind.
        CustomAPI::setTimeoutsForTesting(0, 0);
        // Qt keeps a host's connections, and the TLS context of its first
        // handshake, across tests that change the trusted authorities.
        NetworkAccess::service().clearConnectionCache();
    }
    void TearDown() override { CustomAPI::setTimeoutsForTesting(0, 0); }

    // Posts through the common entry with a stack QObject as target and spins the event loop until
    // the callback fills got or waitMs ends. The target dies on return, and
    // NoDeliveryToAGoneOrMissingTarget checks that a destroyed target gets no delivery, which
    // keeps a late callback away from the captured got.
    static std::optional<Delivery> post(int apiType, const QVariantMap &params, int waitMs = 8000,
                                        const QVariant &identifier = QVariantMap())
    {
        QObject target;
        std::optional<Delivery> got;
        CustomAPI::postToServerWithType(
            apiType, params, &target,
            [&](const QVariantMap &reply, const QVariant &id) {
                got = Delivery{reply, id};
            },
            identifier);
        // A reply that never comes shows up as an empty result in the caller.
        (void)QTest::qWaitFor([&] { return got.has_value(); }, waitMs);
        return got;
    }
    // Returns the newest recorded request for a path, or an empty object when there is none, so
    // later field lookups yield empty values instead of failing.
    static QJsonObject lastRequest(const QString &path)
    {
        const QJsonArray all = s_standIn->requests(path);
        return all.isEmpty() ? QJsonObject() : all.last().toObject();
    }
};
}   // namespace

TEST_F(ServiceClient, EveryApiTypeSendsItsBodyAndDeliversTheReply)
{
    const QVariantMap extras{{"EXAM_TOKEN", "tok-1"},
                             {"IMEI", "C02SERIAL01"},
                             {"EXAM_EXTRAS", QVariantList{QVariantMap{{"EXTRA_ID", 30}, {"RESULT", true}}}}};
    const QVariantMap items{
        {"EXAM_TOKEN", "tok-1"},
        {"IMEI", "C02SERIAL01"},
        {"EXAM_ITEMS", QVariantList{QVariantMap{{"EXAM_TIME", 0}, {"ITEM_ID", 1002}, {"REASON", ""}, {"RESULT", 1}}}}};
    // The log field is JSON text with newlines and four-space indents; in the body each newline
    // becomes %0A and each space %20.
    const QVariantMap log{{"EXAM", "Keyboard"},
                          {"RESULT", 1},
                          {"IMEI", "C02SERIAL01"},
                          {"EXAM_TOKEN", "tok-1"},
                          {"EXAM_LOG_JSON", "[\n    {\n        \"EXAM\": \"Keyboard\"\n    }\n]\n"}};
    const QVariantMap end{{"EXAM_TOKEN", "tok-1"}, {"IMEI", "C02SERIAL01"}};
    const QVariantMap crash{{"CRASH_LOG", "Feedback"}, {"CRASH_MSG", "hello"}, {"OS", "OSX"}, {"TYPE", "QMV"}};

    // The bodies as the service reads them, and as the stand-in decodes them
    // (every value text, nested pairs rebuilt).
    struct Case {
        int type;
        QString path;
        QVariantMap params;
        QByteArray body;
        QJsonObject form;
    };
    // The decoded forms hold every value as text ("30", "1") because a form body carries no types.
    // For the exam-end and crash cases all values are already text, so fromVariantMap gives the
    // same object.
    const Case cases[] = {
        {14, "/api/app/exam/update", extras,
         "EXAM_EXTRAS%5B%5D%5BEXTRA_ID%5D=30&EXAM_EXTRAS%5B%5D%5BRESULT%5D=1&EXAM_TOKEN=tok-1&IMEI=C02SERIAL01",
         QJsonObject{{"EXAM_TOKEN", "tok-1"},
                     {"IMEI", "C02SERIAL01"},
                     {"EXAM_EXTRAS", QJsonArray{QJsonObject{{"EXTRA_ID", "30"}, {"RESULT", "1"}}}}}},
        {14, "/api/app/exam/update", items,
         "EXAM_ITEMS%5B%5D%5BEXAM_TIME%5D=0&EXAM_ITEMS%5B%5D%5BITEM_ID%5D=1002&EXAM_ITEMS%5B%5D%5BREASON%5D="
         "&EXAM_ITEMS%5B%5D%5BRESULT%5D=1&EXAM_TOKEN=tok-1&IMEI=C02SERIAL01",
         QJsonObject{{"EXAM_TOKEN", "tok-1"},
                     {"IMEI", "C02SERIAL01"},
                     {"EXAM_ITEMS", QJsonArray{QJsonObject{
                                        {"EXAM_TIME", "0"}, {"ITEM_ID", "1002"}, {"REASON", ""}, {"RESULT", "1"}}}}}},
        // The log travels as JSON text in one field, as the service expects.
        {15, "/api/app/exam/log/upload", log,
         "EXAM=Keyboard&EXAM_LOG_JSON=%5B%0A%20%20%20%20%7B%0A%20%20%20%20%20%20%20%20%22EXAM%22%3A%20%22Keyboard%22"
         "%0A%20%20%20%20%7D%0A%5D%0A&EXAM_TOKEN=tok-1&IMEI=C02SERIAL01&RESULT=1",
         QJsonObject{{"EXAM", "Keyboard"},
                     {"RESULT", "1"},
                     {"IMEI", "C02SERIAL01"},
                     {"EXAM_TOKEN", "tok-1"},
                     {"EXAM_LOG_JSON", log.value("EXAM_LOG_JSON").toString()}}},
        {17, "/api/app/exam/end", end, "EXAM_TOKEN=tok-1&IMEI=C02SERIAL01", QJsonObject::fromVariantMap(end)},
        {11, "/api/app/crash", crash, "CRASH_LOG=Feedback&CRASH_MSG=hello&OS=OSX&TYPE=QMV",
         QJsonObject::fromVariantMap(crash)},
    };
    for (const Case &c : cases) {
        // Clears the recorded requests and any scripted rule so that each case sees only its own
        // request.
        s_standIn->reset();
        // The identifier carries the API type, which proves each delivery hands back the
        // identifier it was posted with.
        const auto got = post(c.type, c.params, 8000, QVariantMap{{"tag", c.type}});
        ASSERT_TRUE(got) << c.type;
        EXPECT_EQ(got->reply.value("RESULT").toInt(), 0) << c.type;
        EXPECT_EQ(got->identifier.toMap().value("tag").toInt(), c.type);
        const QJsonObject request = lastRequest(c.path);
        EXPECT_EQ(request.value("method").toString(), "POST");
        EXPECT_EQ(request.value("headers").toObject().value("Content-Type").toString(),
                  "application/x-www-form-urlencoded")
            << c.type;
        EXPECT_EQ(request.value("body").toString().toUtf8(), c.body) << c.type;
        // A decode failure on the server side shows up as an "error" field, and its message is
        // printed.
        EXPECT_FALSE(request.contains("error")) << request.value("error").toString().toStdString();
        const QJsonObject form = request.value("form").toObject();
        EXPECT_EQ(form, c.form) << c.type << " " << QJsonDocument(form).toJson().constData();
        // Every request must carry the client's User-Agent with its platform part.
        EXPECT_TRUE(request.value("headers").toObject().value("User-Agent").toString().contains("(Mac OS X "));
    }
}

TEST_F(ServiceClient, LoginReplyReachesTheCaller)
{
    // Type 0 is the login. It uses the entrance code s_standIn accepts, and a nested DEVICE_INFO
    // map that the server decodes back into an object.
    const auto got = post(0, {{"ENTRANCE_CODE", s_standIn->entranceCode()},
                              {"IMEI", "C02SERIAL01"},
                              {"DEVICE_INFO", QVariantMap{{"PRODUCT_TYPE", "MacBookPro16,2"}}}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reply.value("RESULT").toInt(), 0);
    // A successful login reply carries a non-empty exam token.
    EXPECT_FALSE(got->reply.value("EXAM_TOKEN").toString().isEmpty());
    EXPECT_EQ(lastRequest("/api/app/exam/start")
                  .value("form")
                  .toObject()
                  .value("DEVICE_INFO")
                  .toObject()
                  .value("PRODUCT_TYPE")
                  .toString(),
              "MacBookPro16,2");
}

TEST_F(ServiceClient, BlockingPostAndJsonPost)
{
    // The blocking form returns the reply map directly; the empty TOKEN is still sent as a field.
    const QVariantMap reply = CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}, {"TOKEN", ""}});
    EXPECT_EQ(reply.value("RESULT").toInt(), 0);
    EXPECT_EQ(lastRequest("/api/app/crash").value("form").toObject().value("CRASH_LOG").toString(), "x");

    // Type 12 through the common entry blocks too: sent before the call returns.
    QObject target;
    std::optional<QVariantMap> blocking;
    CustomAPI::postToServerWithType(12, {{"CRASH_LOG", "y"}}, &target,
                                    [&](const QVariantMap &r, const QVariant &) { blocking = r; });
    EXPECT_FALSE(blocking.has_value());   // delivered one main-loop turn later
    // Two crash requests are recorded before any event-loop turn: one from the blocking call above
    // and one from this call.
    EXPECT_EQ(s_standIn->requests("/api/app/crash").size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.has_value(); }, 1000));
    EXPECT_EQ(blocking->value("RESULT").toInt(), 0);

    std::optional<QVariantMap> got;
    // General type 1 goes to the logger and sends JSON, not a form, so the DATA list keeps its
    // integer LEVEL.
    CustomAPI::postToServerWithGeneralType(1, {{"DATA", QVariantList{QVariantMap{{"LEVEL", 2}}}}, {"UUID", "U"}},
                                           &target, [&](const QVariantMap &r, const QVariant &) { got = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 8000));
    EXPECT_EQ(got->value("RESULT").toInt(), 0);
    const QJsonObject request = lastRequest("/logger/api/upload_log");
    EXPECT_EQ(request.value("headers").toObject().value("Content-Type").toString(), "application/json");
    EXPECT_EQ(request.value("json").toObject().value("DATA").toArray().at(0).toObject().value("LEVEL").toInt(), 2);
}

TEST_F(ServiceClient, RepliesThatAreNotSuccessBecomeMinus100)
{
    struct Case {
        const char *name;
        QJsonObject rule;
        int expected;
    };
    // Only an HTTP success with a JSON content type, a whole body and a numeric RESULT counts as a
    // reply. A service error code such as -20 passes through, and everything else becomes -100,
    // including RESULT as text, a fraction, a boolean, or a body shorter than its announced length
    // of 1000.
    const Case cases[] = {
        {"service error passes through", {{"json", QJsonObject{{"RESULT", -20}}}}, -20},
        {"result as text", {{"json", QJsonObject{{"RESULT", "0"}}}}, -100},
        {"result a fraction", {{"json", QJsonObject{{"RESULT", 0.5}}}}, -100},
        {"result a boolean", {{"json", QJsonObject{{"RESULT", false}}}}, -100},
        {"empty body", {{"empty", true}}, -100},
        {"empty object", {{"json", QJsonObject{}}}, -100},
        {"no RESULT", {{"json", QJsonObject{{"EXAM_TOKEN", "x"}}}}, -100},
        {"RESULT not a number", {{"json", QJsonObject{{"RESULT", "ok"}}}}, -100},
        {"not JSON", {{"raw", "<html>oops</html>"}, {"content_type", "application/json"}}, -100},
        {"wrong content type", {{"raw", "{\"RESULT\": 0}"}, {"content_type", "text/html"}}, -100},
        {"server error", {{"status", 500}, {"json", QJsonObject{{"RESULT", 0}}}}, -100},
        {"connection closed", {{"close", true}}, -100},
        {"body cut short", {{"json", QJsonObject{{"RESULT", 0}}}, {"length", 1000}}, -100},
    };
    for (const Case &c : cases) {
        s_standIn->reset();
        QJsonObject rule = c.rule;
        // Each rule applies only to the exam-end path, which is the path the post below uses.
        rule.insert("path", "/api/app/exam/end");
        s_standIn->script(rule);
        const auto got = post(17, {{"EXAM_TOKEN", "t"}, {"IMEI", "s"}});
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->reply.value("RESULT").toString().toInt(), c.expected) << c.name;
    }
}

TEST_F(ServiceClient, TransportFailuresGiveMinus100AndALogLine)
{
    // Clears the queued log lines so the checks below see only lines from this test.
    ZevLogSender::sharedInstance().resetForTesting();
    // A closed port: bind one, then release it.
    quint16 closedPort;
    {
        // Binds a free local port and releases it when the scope ends, leaving a port with nothing
        // listening.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    Settings::instance().apiBase = QStringLiteral("https://127.0.0.1:%1/").arg(closedPort);
    auto got = post(17, {{"IMEI", "s"}});
    ASSERT_TRUE(got);
    // A transport failure gives a reply holding only RESULT -100, with no other keys.
    EXPECT_EQ(got->reply, (QVariantMap{{"RESULT", -100}}));
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    ASSERT_FALSE(lines.isEmpty());
    // The log line names the API path without its leading slash, followed by Qt's error text.
    EXPECT_TRUE(lines.last().startsWith("postToServerWithType api/app/exam/end failureBlock error: "))
        << lines.last().toStdString();

    // The stand-in's certificate without its authority: refused (on a new
    // connection; one verified before is not asked again).
    s_standIn->applySettings();
    Settings::instance().extraCaFile.clear();
    NetworkAccess::service().clearConnectionCache();
    got = post(17, {{"IMEI", "s"}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reply.value("RESULT").toInt(), -100);
    // No request reaches the server: the connection is refused during the TLS handshake, before
    // any HTTP is sent.
    EXPECT_TRUE(s_standIn->requests("/api/app/exam/end").isEmpty());
    EXPECT_EQ(CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}}).value("RESULT").toInt(), -100);
    EXPECT_TRUE(s_standIn->requests("/api/app/crash").isEmpty());
    // The blocking form has handled its failure (the log line) before it returns.
    QObject target;
    std::optional<QVariantMap> blocking;
    CustomAPI::postToServerWithType(12, {{"CRASH_LOG", "y"}}, &target,
                                    [&](const QVariantMap &r, const QVariant &) { blocking = r; });
    // Checked straight after the call, before any event-loop turn, so the blocking type 12 has
    // already logged its failure. The callback still waits for the loop.
    EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().last().startsWith(
        "postToServerWithType api/app/crash failureBlock error: "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocking.has_value(); }, 1000));
    EXPECT_EQ(blocking->value("RESULT").toInt(), -100);
}

// A certificate from a trusted authority, issued only for "localhost" and
// reached as 127.0.0.1: refused for its host name, before any request is read.
TEST_F(ServiceClient, CertificateForAnotherHostNameIsRefused)
{
    // A second server whose certificate names only localhost, while the settings reach it as
    // 127.0.0.1.
    StandIn named;
    ASSERT_TRUE(named.start({QStringLiteral("--cert-names"), QStringLiteral("DNS:localhost")}));
    named.applySettings();
    ZevLogSender::sharedInstance().resetForTesting();
    ASSERT_TRUE(Settings::instance().apiBase.startsWith("https://127.0.0.1:"));
    const auto got = post(17, {{"IMEI", "s"}});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reply.value("RESULT").toInt(), -100);
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    ASSERT_FALSE(lines.isEmpty());
    // The log line names the host name, so the refusal is the name mismatch and not an unknown
    // authority.
    EXPECT_TRUE(lines.last().contains("host name", Qt::CaseInsensitive)) << lines.last().toStdString();
    EXPECT_EQ(CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}}).value("RESULT").toInt(), -100);
    EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().last().contains("host name", Qt::CaseInsensitive));
}

TEST_F(ServiceClient, TimeOutGivesMinus100)
{
    // Time-outs of 400 ms against a reply delayed 2 s. The 5000 ms wait outlasts the delay, so the
    // -100 must come from the client's time-out.
    CustomAPI::setTimeoutsForTesting(400, 400);
    s_standIn->script({{"path", "/api/app/exam/end"}, {"delay", 2}, {"json", QJsonObject{{"RESULT", 0}}}});
    auto got = post(17, {{"IMEI", "s"}}, 5000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reply.value("RESULT").toInt(), -100);

    s_standIn->script({{"path", "/logger/api/upload_log"}, {"delay", 2}, {"json", QJsonObject{{"RESULT", 0}}}});
    QObject target;
    std::optional<QVariantMap> json;
    CustomAPI::postToServerWithGeneralType(1, {{"DATA", QVariantList()}}, &target,
                                           [&](const QVariantMap &r, const QVariant &) { json = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return json.has_value(); }, 5000));
    EXPECT_EQ(json->value("RESULT").toInt(), -100);

    s_standIn->script({{"path", "/api/app/crash"}, {"delay", 2}, {"json", QJsonObject{{"RESULT", 0}}}});
    // The blocking form takes its own time-out argument, here also 400 ms.
    EXPECT_EQ(CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}}, 400).value("RESULT").toInt(), -100);
}

// A reply over the bound of its kind fails as it arrives, as a malformed one
// does, and the client takes no more of it than the bound and one byte (the
// byte that shows it is over), however fast the peer sends; the largest a
// service sends is well within its bound.
TEST_F(ServiceClient, RepliesOverTheirBoundFailAsTheyArrive)
{
    enum How { Async, Blocking, Logger };
    struct Case {
        const char *what;
        How how;
        const char *path;
        bool announced;
        // The size limit for the reply kind: 4 MiB (4194304 bytes) for service replies, 64 KiB for
        // the logger.
        qint64 bound;
    } cases[] = {
        {"login, length announced", Async, "/api/app/exam/start", true, 4 * 1024 * 1024},
        {"login, no length", Async, "/api/app/exam/start", false, 4 * 1024 * 1024},
        {"blocking post", Blocking, "/api/app/crash", false, 4 * 1024 * 1024},
        {"logger", Logger, "/logger/api/upload_log", false, 64 * 1024},
    };
    // The most body bytes any one reply took in, as Qt counts them when the
    // reply ends (also when it was ended early); the blocking post's reply
    // lives on a thread of its own.
    std::atomic<qint64> taken{-1};
    // Watches every reply NetworkAccess sends. The connection is direct because the blocking
    // post's reply lives on another thread, and the handler must run there without that thread's
    // event loop.
    NetworkAccess::setSentObserverForTesting([&taken](QNetworkReply *reply) {
        QObject::connect(
            reply, &QNetworkReply::downloadProgress, reply,
            [&taken](qint64 received, qint64) {
                qint64 was = taken.load();
                // Keeps the largest count seen across threads. A failed compare_exchange_weak
                // reloads was and retries only while received is still larger; for example, with
                // taken at -1, 4194305 is stored and a later 1000 leaves it alone.
                while (received > was && !taken.compare_exchange_weak(was, received)) {}
            },
            Qt::DirectConnection);
    });
    // The guard removes the observer even when an ASSERT ends the test early, so later tests never
    // reach the dead taken.
    const auto noObserver = qScopeGuard([] { NetworkAccess::setSentObserverForTesting({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        s_standIn->reset();
        ZevLogSender::sharedInstance().resetForTesting();
        // 64 MiB of padding, far past both limits. A length of -1 sends no Content-Length, so the
        // client cannot refuse up front and must count bytes as they arrive.
        QJsonObject rule{{"path", c.path}, {"json", QJsonObject{{"RESULT", 0}}}, {"pad", 64 * 1024 * 1024}};
        if (!c.announced) rule.insert("length", -1);
        s_standIn->script(rule);
        // Reset for each case so the maximum belongs to this reply alone.
        taken = -1;
        std::optional<QVariantMap> reply;
        QObject target;
        switch (c.how) {
        case Async:
            if (const auto got = post(0, {{"IMEI", "s"}}, 30000)) reply = got->reply;
            break;
        case Blocking: reply = CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}}, 30000); break;
        case Logger:
            CustomAPI::postToServerWithGeneralType(1, {{"DATA", QVariantList()}}, &target,
                                                   [&](const QVariantMap &r, const QVariant &) { reply = r; });
            (void)QTest::qWaitFor([&] { return reply.has_value(); }, 30000);
            break;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, (QVariantMap{{"RESULT", -100}}));
        if (c.how != Logger) {
            const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
            ASSERT_FALSE(lines.isEmpty());
            // For the 4 MiB cases the line must end "...larger than 4194304 bytes".
            EXPECT_TRUE(lines.last().endsWith(
                QStringLiteral("failureBlock error: the reply is larger than %1 bytes").arg(c.bound)))
                << lines.last().left(300).toStdString();
        }
        // -1 here would mean no progress signal reached the observer at all.
        EXPECT_GE(taken.load(), 0) << "the reply's end was not seen";
        // At most the limit plus one byte: for a service reply, 4194305.
        EXPECT_LE(taken.load(), c.bound + 1);
    }

    // A login reply whose exam rules fill 3 MiB still arrives whole.
    s_standIn->reset();
    // 3 MiB is 3145728 characters; with the JSON around it the reply stays under the 4194304-byte
    // limit.
    const QString rules(3 * 1024 * 1024, QLatin1Char('r'));
    s_standIn->script({{"path", "/api/app/exam/start"},
                       {"json", QJsonObject{{"RESULT", 0}, {"EXAM_CONFIG", QJsonObject{{"1003", rules}}}}}});
    const auto got = post(0, {{"IMEI", "s"}}, 30000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->reply.value("RESULT").toInt(), 0);
    EXPECT_EQ(got->reply.value("EXAM_CONFIG").toMap().value("1003").toString().size(), rules.size());
}

TEST_F(ServiceClient, EachRequestLeavesOnceWhenTheConnectionDrops)
{
    enum How { Async, Blocking, Json };
    struct Case {
        const char *what;
        How how;
        int type;
        const char *path;
    } cases[] = {
        {"login", Async, 0, "/api/app/exam/start"},           {"crash report", Async, 11, "/api/app/crash"},
        {"item result", Async, 14, "/api/app/exam/update"},   {"exam log", Async, 15, "/api/app/exam/log/upload"},
        {"exam end", Async, 17, "/api/app/exam/end"},         {"blocking crash report", Blocking, 12, "/api/app/crash"},
        {"logger upload", Json, 1, "/logger/api/upload_log"},
    };
    const QVariantMap params{{"IMEI", "s"}, {"EXAM_TOKEN", "t"}};
    for (const Case &c : cases) {
        // A connection that has carried a whole reply, as when the service
        // answered before: then Qt would send a dropped request three more times.
        s_standIn->reset();
        // A successful update first fills the connection with a whole reply; the blocking case is
        // not primed this way.
        if (c.how != Blocking) {
            const auto answered = post(14, params);
            ASSERT_TRUE(answered && answered->reply.value("RESULT").toInt() == 0) << c.what;
        }
        s_standIn->reset();
        // The scripted rule drops the connection without answering.
        s_standIn->script({{"path", c.path}, {"close", true}});
        std::optional<QVariantMap> reply;
        if (c.how == Async) {
            if (auto got = post(c.type, params)) reply = got->reply;
        } else if (c.how == Blocking) {
            reply = CustomAPI::postToServerWithTypeSync(c.type, params);
        } else {
            QObject target;
            CustomAPI::postToServerWithGeneralType(c.type, params, &target,
                                                   [&](const QVariantMap &r, const QVariant &) { reply = r; });
            (void)QTest::qWaitFor([&] { return reply.has_value(); }, 8000);
        }
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->value("RESULT").toInt(), -100) << c.what;
        QTest::qWait(300);   // Qt's resends come within milliseconds
        // Exactly one recorded request; any resend would raise the count.
        EXPECT_EQ(s_standIn->requests(c.path).size(), 1) << c.what;
    }
}

TEST_F(ServiceClient, TimeOutBoundsTheWholeRequestNotJustSilence)
{
    // {"RESULT": 0} a byte every 0.4 s: never silent for a whole time-out,
    // done only after about 5 s.
    CustomAPI::setTimeoutsForTesting(1200, 1200);
    // The 3500 ms wait is shorter than the roughly 5 s the trickle needs, so a reply within it can
    // only come from a limit on the whole request.
    const QJsonObject trickle{{"trickle", 0.4}, {"json", QJsonObject{{"RESULT", 0}}}};
    QJsonObject rule = trickle;
    rule.insert("path", "/api/app/exam/end");
    s_standIn->script(rule);
    auto got = post(17, {{"IMEI", "s"}}, 3500);
    ASSERT_TRUE(got) << "no reply at the time-out";
    EXPECT_EQ(got->reply.value("RESULT").toInt(), -100);

    rule.insert("path", "/logger/api/upload_log");
    s_standIn->script(rule);
    QObject target;
    std::optional<QVariantMap> json;
    CustomAPI::postToServerWithGeneralType(1, {{"DATA", QVariantList()}}, &target,
                                           [&](const QVariantMap &r, const QVariant &) { json = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return json.has_value(); }, 3500));
    EXPECT_EQ(json->value("RESULT").toInt(), -100);

    rule.insert("path", "/api/app/crash");
    s_standIn->script(rule);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(CustomAPI::postToServerWithTypeSync(12, {{"CRASH_LOG", "x"}}, 1200).value("RESULT").toInt(), -100);
    // The blocking form also returns well before the trickle ends.
    EXPECT_LT(clock.elapsed(), 3500);
}

TEST_F(ServiceClient, NoDeliveryToAGoneOrMissingTarget)
{
    // The 0.3 s delay lets the first target be destroyed before its reply arrives.
    s_standIn->script({{"path", "/api/app/exam/end"}, {"delay", 0.3}, {"json", QJsonObject{{"RESULT", 0}}}});
    int calls = 0;
    {
        QObject target;
        CustomAPI::postToServerWithType(17, {{"IMEI", "gone"}}, &target,
                                        [&](const QVariantMap &, const QVariant &) { ++calls; });
    }   // target destroyed before the reply
    // A null target also gets no delivery.
    CustomAPI::postToServerWithType(17, {{"IMEI", "none"}}, nullptr,
                                    [&](const QVariantMap &, const QVariant &) { ++calls; });
    // Both requests reached the server, so the missing calls are not because nothing was sent.
    ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/end", 2, 5000));
    // Leaves time for both delayed replies to arrive and be handled before counting.
    QTest::qWait(800);
    EXPECT_EQ(calls, 0);
}

TEST_F(ServiceClient, DeliveryIsOnTheMainThreadEvenWhenPostedFromAnother)
{
    QObject target;
    std::optional<bool> onMain;
    // Posts from a worker thread that has finished before the reply arrives, while the target
    // lives on the main thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        CustomAPI::postToServerWithType(17, {{"IMEI", "t"}}, &target, [&](const QVariantMap &, const QVariant &) {
            onMain = QThread::currentThread() == qApp->thread();
        });
    }));
    worker->start();
    worker->wait();
    // Delivery needs the main event loop, which qWaitFor spins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onMain.has_value(); }, 8000));
    EXPECT_TRUE(*onMain);
}

// Every request of the service client rides one kept-alive connection and
// carries the cookies the service set earlier in this run.
TEST_F(ServiceClient, RequestsShareOneConnectionAndTheCookies)
{
    // Only the first update reply sets the cookie, because the rule applies once.
    s_standIn->script(
        {{"path", "/api/app/exam/update"}, {"times", 1}, {"headers", QJsonObject{{"Set-Cookie", "route=a7; Path=/"}}}});
    for (int type : {14, 17, 14}) ASSERT_TRUE(post(type, {{"IMEI", "C02SERIAL01"}})) << type;
    bool replied = false;
    // qApp serves as a target that lives for the whole run.
    CustomAPI::postToServerWithGeneralType(1, {{"log", "x"}}, qApp,
                                           [&](const QVariantMap &, const QVariant &) { replied = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return replied; }, 8000));

    const QJsonArray all = s_standIn->requests();
    // Three service posts and one logger upload.
    ASSERT_EQ(all.size(), 4);
    // The server numbers its connections; a positive number shows one was recorded.
    const int first = all.first().toObject().value("connection").toInt();
    EXPECT_GT(first, 0);
    for (const QJsonValue &r : all) {
        EXPECT_EQ(r.toObject().value("connection").toInt(), first) << qPrintable(r.toObject().value("path").toString());
        // Every later request, the logger's JSON upload included, carries the cookie set by the
        // first reply.
        if (r != all.first()) {
            EXPECT_EQ(r.toObject().value("headers").toObject().value("Cookie").toString(), "route=a7");
        }
    }
    // The first request went out before any Set-Cookie was seen.
    EXPECT_FALSE(all.first().toObject().value("headers").toObject().contains("Cookie"));
}
