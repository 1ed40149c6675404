#include <gtest/gtest.h>
#include "autotests/support/StandardError.h"
#include "autotests/support/StandIn.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/CustomAPI.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QtTest/QTest>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

TEST(Redaction, SecretsByKeyInEveryDumpStyle)
{
    Redaction::clearSecrets();
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"ENTRANCE_CODE=qrwa26&IMEI=C02X", "ENTRANCE_CODE=***&IMEI=C02X"},
        {"EXAM_TOKEN=ab%2Fcd&RESULT=1", "EXAM_TOKEN=***&RESULT=1"},
        {R"({"EXAM_TOKEN":"f00d","RESULT":0})", R"({"EXAM_TOKEN":"***","RESULT":0})"},
        {R"({ "access_token" : "xyz", "store_code": "S1" })", R"({ "access_token" : "***", "store_code": "S1" })"},
        {"{\n    EXAM_TOKEN = 9a8b7c;\n    IMEI = C02X;\n}", "{\n    EXAM_TOKEN = ***;\n    IMEI = C02X;\n}"},
        {R"("refresh_token" = "r-1";)", R"("refresh_token" = "***";)"},
        {"start?action=start_exam&access_token=AAA&refresh_token=BBB",
         "start?action=start_exam&access_token=***&refresh_token=***"},
        {R"({"actionCode":"verify_code","sms_code":"4321"})", R"({"actionCode":"verify_code","sms_code":"***"})"},
        {"password: hunter2, user: op", "password: ***, user: op"},
        {R"(QMap(("EXAM_TOKEN", QVariant(QString, "abc123"))("IMEI", QVariant(QString, "C02X"))))",
         R"(QMap(("EXAM_TOKEN", QVariant(QString, "***"))("IMEI", QVariant(QString, "C02X"))))"},
        {R"(EXAM_LOG_JSON={\"EXAM_TOKEN\":\"zz99\"})", R"(EXAM_LOG_JSON={\"EXAM_TOKEN\":\"***\"})"},
        {"TOKEN=abc&SERIAL=C02X", "TOKEN=***&SERIAL=C02X"},
        {"ExamToken = 12ab34; QuarrowAccessToken: q9", "ExamToken = ***; QuarrowAccessToken: ***"},
        // Not secrets: left alone.
        {"store_code=S1&print_code=P2&actionCode=profile", "store_code=S1&print_code=P2&actionCode=profile"},
        {"Keyboard Done", "Keyboard Done"},
    };
    for (const Case &c : cases) EXPECT_EQ(Redaction::redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(Redaction, SecretsByKnownValueAnywhere)
{
    Redaction::clearSecrets();
    Redaction::registerSecret("s3cr3t/t0ken+1");
    Redaction::registerSecret("ab");   // too short to mask safely
    EXPECT_EQ(Redaction::redact("reply was s3cr3t/t0ken+1 ok"), "reply was *** ok");
    EXPECT_EQ(Redaction::redact("body X=s3cr3t%2Ft0ken%2B1"), "body X=***");
    EXPECT_EQ(Redaction::redact("about"), "about");

    // The shared exam state's tokens and the entrance code, as they become known.
    AppDelegate::shared().ExamToken = "e7e7e7e7";
    AppDelegate::shared().QuarrowAccessToken = "qa-qa-qa";
    const QString savedCode = Settings::instance().entranceCode;
    Settings::instance().entranceCode = "zyxw98";
    Redaction::refreshKnownSecrets();
    EXPECT_EQ(Redaction::redact("e7e7e7e7 qa-qa-qa zyxw98"), "*** *** ***");
    AppDelegate::shared().ExamToken = QString();
    AppDelegate::shared().QuarrowAccessToken = QString();
    Settings::instance().entranceCode = savedCode;
    Redaction::clearSecrets();
}

// The Wi-Fi network's name, whatever its length, is masked where it stands as
// a whole value, never as a word of other text; no registered value keeps a
// key from masking its own value.
TEST(Redaction, NamesAsWholeValuesAndKeysBeforeKnownValues)
{
    struct Case {
        bool isName;   // registered as a name, or else as a secret
        const char *value;
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {true, "Qz7", R"(Login_MacOsParameter: {"EXTRA_INFO":[{"EXTRA_ID":47,"RESULT":"Qz7"}]})",
         R"(Login_MacOsParameter: {"EXTRA_INFO":[{"EXTRA_ID":47,"RESULT":"***"}]})"},
        {true, "A&B", "EXAM_ID=3&RESULT=A%26B&IMEI=C02X", "EXAM_ID=3&RESULT=***&IMEI=C02X"},
        {true, "user", "username=alice&step=2", "username=***&step=2"},
        {true, "pass", "password=hunter2", "password=***"},
        {true, "token", R"({"token":"t0k3n-9","ok":1})", R"({"token":"***","ok":1})"},
        {true, "Test", R"({"ITEM":"Battery Test","RESULT":"Test"})", R"({"ITEM":"Battery Test","RESULT":"***"})"},
        {true, "Test", "Test Battery: done", "Test Battery: done"},
        {false, "user", "username=alice&step=2", "***name=***&step=2"},
    };
    for (const Case &c : cases) {
        Redaction::clearSecrets();
        if (c.isName) Redaction::registerName(QString::fromUtf8(c.value));
        else Redaction::registerSecret(QString::fromUtf8(c.value));
        EXPECT_EQ(Redaction::redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.value << ": " << c.in;
    }
    Redaction::clearSecrets();
}

// A key that stands inside a registered secret is that secret's text: the
// value masked by the key before it ends at its end, and the text after the
// secret is kept. A key outside a secret still masks its own value.
TEST(Redaction, AKeyInsideASecretMasksNothingPastIt)
{
    struct Case {
        const char *secret;
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"Zq9w x_token=", "EXAM_TOKEN=Zq9w x_token= KEPT-TEXT", "EXAM_TOKEN=*** KEPT-TEXT"},
        {"Zq9w x_token=", "EXAM_TOKEN=Zq9w x_token=&IMEI=C02X", "EXAM_TOKEN=***&IMEI=C02X"},
        {"Zq9w x_token=", R"({"EXAM_TOKEN":"Zq9w x_token=","IMEI":"C02X"})", R"({"EXAM_TOKEN":"***","IMEI":"C02X"})"},
        {"ab password: ", "note ab password: C02X", "note *** C02X"},
        // The separator outside the secret: the key is the text's own.
        {"x_token", "x_token=VALUE&IMEI=C02X", "***=***&IMEI=C02X"},
        {"Zq9w x_tok", "Zq9w x_token= VALUE", "***en= ***"},
    };
    for (const Case &c : cases) {
        Redaction::clearSecrets();
        Redaction::registerSecret(QString::fromUtf8(c.secret));
        EXPECT_EQ(Redaction::redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.secret << ": " << c.in;
    }
    Redaction::clearSecrets();
}

// A mask beside text that makes a registered secret with it (a secret that
// begins or ends with the mask's character, or with the mask itself) takes
// that text too, as far as it joins; the text beyond is kept.
TEST(Redaction, AMaskJoiningItsNeighboursIntoASecretTakesThem)
{
    struct Case {
        const char *secret;
        const char *in;
        const char *keptBefore;
        const char *keptAfter;
    };
    const Case cases[] = {
        {"Zq9*", "IMEI=C02X Zq9Zq9Zq9Zq9* end", "IMEI=C02X ", " end"},
        {"*Zq9", "IMEI=C02X *Zq9Zq9Zq9Zq9 end", "IMEI=C02X ", " end"},
        {"***Zq9", "IMEI=C02X ***Zq9Zq9Zq9 end", "IMEI=C02X ", " end"},
        {"Zq9***", "IMEI=C02X Zq9Zq9Zq9Zq9*** end", "IMEI=C02X ", " end"},
        {"****", "IMEI=C02X ********** end", "IMEI=C02X ", " end"},
        {"x***y", "IMEI=C02X xabcdy end", "IMEI=C02X ", " end"},   // abcd the other secret
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        Redaction::clearSecrets();
        Redaction::registerSecret(QString::fromUtf8(c.secret));
        Redaction::registerSecret(QStringLiteral("abcd"));
        const QString out = Redaction::redact(QString::fromUtf8(c.in));
        for (const QString &form : Redaction::formsOf(QString::fromUtf8(c.secret)))
            EXPECT_FALSE(out.contains(form)) << out.toStdString();
        EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.keptBefore))) << out.toStdString();
        EXPECT_TRUE(out.endsWith(QString::fromUtf8(c.keptAfter))) << out.toStdString();
        const QString masked =
            out.mid(qstrlen(c.keptBefore), out.size() - qstrlen(c.keptBefore) - qstrlen(c.keptAfter));
        EXPECT_TRUE(!masked.isEmpty() && masked.count(QLatin1Char('*')) == masked.size()) << out.toStdString();
    }
    Redaction::clearSecrets();
}

// A secret holding a quote and a backslash, in each form a line can carry it.
TEST(Redaction, SecretsWithQuotesAndBackslashesInEveryForm)
{
    Redaction::clearSecrets();
    Redaction::registerSecret(QStringLiteral(R"(tk"Q\TOKTAIL)"));
    const char *const lines[] = {
        R"(raw tk"Q\TOKTAIL end)",
        R"({"EXAM_TOKEN":"tk\"Q\\TOKTAIL","IMEI":"C02X"})",
        R"(EXAM_LOG_JSON={\"EXAM_TOKEN\":\"tk\\\"Q\\\\TOKTAIL\"})",
        "EXAM_TOKEN=tk%22Q%5CTOKTAIL&IMEI=C02X",
        "x=tk%22Q%5cTOKTAIL",   // lower-case hex
        "EXAM_LOG_JSON=tk%5C%22Q%5C%5CTOKTAIL",   // the JSON form, percent-encoded
        R"(QMap(("ExamToken", QVariant(QString, "tk\"Q\\TOKTAIL"))))",
    };
    for (const char *line : lines) {
        const QString out = Redaction::redact(QString::fromUtf8(line));
        EXPECT_FALSE(out.contains("TOKTAIL", Qt::CaseInsensitive)) << line << " -> " << out.toStdString();
    }

    // By key alone (the value never registered): the whole string value goes, escapes and all.
    Redaction::clearSecrets();
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {R"({"EXAM_TOKEN":"tk\"Q\\TOKTAIL","IMEI":"C02X"})", R"({"EXAM_TOKEN":"***","IMEI":"C02X"})"},
        {R"({\"EXAM_TOKEN\":\"tk\\\"Q\\\\TOKTAIL\",\"IMEI\":\"C02X\"})",
         R"({\"EXAM_TOKEN\":\"***\",\"IMEI\":\"C02X\"})"},
        {R"({"password":"a\\","user":"op"})", R"({"password":"***","user":"op"})"},
    };
    for (const Case &c : cases) EXPECT_EQ(Redaction::redact(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Every console line, ours and Qt's own, is masked and on one line; a
// value masked by its key is masked to its end as the text writes it (an
// address's query value runs to "&", "#", white space or a quote). The
// navigation lines are printed before the page's tokens are known.
TEST(Redaction, ConsoleLinesAreMaskedToTheirValuesEndAndOnOneLine)
{
    Redaction::clearSecrets();
    Redaction::installMessageHandler();
    const struct {
        const char *what;
        std::function<void()> print;
        QString line;
    } cases[] = {
        {"a password in a percent-encoded address the page moved to",
         [] {
             Redaction::consoleLog(QStringLiteral("navigationAction.request: https://p.test/r?to=https%3A%2F%2Fq.test"
                                                  "%2Fcb%3Fuser%3Dop%26password%3Dhunter2%26step%3D2"));
         },
         QStringLiteral("navigationAction.request: https://p.test/r?to=https%3A%2F%2Fq.test"
                        "%2Fcb%3Fuser%3Dop%26password%3D***%26step%3D2")},
        {"tokens holding a comma, before they are registered",
         [] {
             Redaction::consoleLog(QStringLiteral("navigationAction.request: https://p.test/quarrow/start?"
                                                  "action=start_exam&access_token=a1,7ok3n;x&refresh_token=r2,9x#top"));
         },
         QStringLiteral("navigationAction.request: https://p.test/quarrow/start?"
                        "action=start_exam&access_token=***&refresh_token=***#top")},
        {"Qt's own message", [] { qWarning("engine: token=abc\n2026-12-16 10:00:00.125 forged line\u2028end"); },
         QStringLiteral(R"(engine: token=***\n2026-12-16 10:00:00.125 forged line\u2028end)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(standardErrorOf(c.print), c.line + QLatin1Char('\n'));
    }
}

// A login and an exam update whose bodies and replies are logged whole, as
// several pages do: the logger's record holds none of the secrets.
TEST(Redaction, NoSecretReachesTheLoggerService)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    Redaction::clearSecrets();
    ZevLogSender &sender = ZevLogSender::sharedInstance();
    sender.resetForTesting();
    AppLogDelegate::setFactsProvider([] { return ReportFacts{"C02REDACT1", "MacBook Pro", std::nullopt}; });
    AppLogDelegate::install();
    auto log = [&](const QString &text) { sender.addLog(text, LogLevelInfo); };

    QObject target;
    std::optional<QVariantMap> login;
    const QVariantMap loginParams{{"ENTRANCE_CODE", standIn.entranceCode()},
                                  {"IMEI", "C02REDACT1"},
                                  {"DEVICE_INFO", QVariantMap{{"PRODUCT_TYPE", "MacBookPro16,2"}}}};
    log(QStringLiteral("login request: %1").arg(QString::fromUtf8(CustomAPI::formEncode(loginParams))));
    CustomAPI::postToServerWithType(0, loginParams, &target,
                                    [&](const QVariantMap &r, const QVariant &) { login = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.has_value(); }, 8000));
    const QString token = login->value("EXAM_TOKEN").toString();
    ASSERT_FALSE(token.isEmpty());
    // Logged before anyone registers the token.
    log(QStringLiteral("login reply: %1").arg(QString::fromUtf8(QJsonDocument::fromVariant(*login).toJson())));
    AppDelegate::shared().ExamToken = token;
    log(QStringLiteral("token now %1").arg(token));

    std::optional<QVariantMap> update;
    const QVariantMap updateParams{{"EXAM_TOKEN", token},
                                   {"IMEI", "C02REDACT1"},
                                   {"EXAM_ITEMS", QVariantList{QVariantMap{{"ITEM_ID", 1002}, {"RESULT", 1}}}}};
    QString dump;
    for (auto it = updateParams.cbegin(); it != updateParams.cend(); ++it)
        dump += QStringLiteral("    %1 = %2;\n").arg(it.key(), it.value().toString());
    log(QStringLiteral("update params: {\n%1}").arg(dump));
    CustomAPI::postToServerWithType(14, updateParams, &target,
                                    [&](const QVariantMap &r, const QVariant &) { update = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return update.has_value(); }, 8000));
    log(QStringLiteral("partner start: https://x/start?action=start_exam&access_token=%1&refresh_token=%2")
            .arg("acc-123456", "ref-654321"));
    qWarning("console: EXAM_TOKEN=%s", qPrintable(token));

    // The lines may leave in more than one batch.
    QByteArray record;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            record = QJsonDocument(standIn.requests("/logger/api/upload_log")).toJson();
            return record.contains("login request") && record.contains("update params");
        },
        60000))
        << record.constData();
    for (const QString &secret :
         {token, standIn.entranceCode(), QStringLiteral("acc-123456"), QStringLiteral("ref-654321")})
        EXPECT_FALSE(record.contains(secret.toUtf8())) << secret.toStdString();

    sender.resetForTesting();
    AppLogDelegate::setFactsProvider({});
    AppDelegate::shared().ExamToken = QString();
    Redaction::clearSecrets();
}
