// The rules of the partner flows without a web engine: navigation markers and
// their origin, the pricing gate, body and reply, the overview's values, the
// result page's address and items, the ranking body, and the web engine's
// certificate check against the extra authority.
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <cmath>
#include "autotests/support/StandIn.h"
#include "autotests/support/UiExam.h"
#include "core/base/Settings.h"
#include "core/base/Tls.h"
#include "flows/OverviewPageViewController.h"
#include "flows/PartnerNavigation.h"
#include "flows/PartnerPricing.h"
#include "flows/ResultViewController.h"
#include "flows/TindrelCosmeticsViewController.h"
#include "flows/EvaluateWebViewController.h"
#include "flows/ExteriorAndAccessoryViewController.h"
#include "hardware/getInfo.h"

using namespace PartnerNavigation;

// Each case gives an address, whether cutTokens returns a value, and the two texts it must cut.
// Going by the rows, the access token ends where "&refresh_token=" begins and the refresh token
// runs to the end of the address. So in the third row "&x=1#frag" stays inside the refresh token,
// and percent escapes come back undecoded ("a%2Bb").
TEST(PartnerMarkers, TokensAreCutAsFound)
{
    struct Case {
        const char *address;
        bool cut;
        const char *access, *refresh;
    } cases[] = {
        {"https://p/s?action=start_exam&access_token=A1&refresh_token=R1", true, "A1", "R1"},
        {"https://p/s?action=start_exam&access_token=&refresh_token=", true, "", ""},
        {"https://p/s?action=start_exam&access_token=A&refresh_token=R&x=1#frag", true, "A", "R&x=1#frag"},
        {"https://p/s?action=start_exam&access_token=a%2Bb&refresh_token=c%20d", true, "a%2Bb", "c%20d"},
        // No "&refresh_token=", or it stands before "access_token=": nothing can be cut.
        {"https://p/s?action=start_exam&access_token=A", false, "", ""},
        {"https://p/s?a=1&refresh_token=R&action=start_exam&access_token=A", false, "", ""},
    };
    for (const Case &c : cases) {
        const auto tokens = cutTokens(QString::fromLatin1(c.address));
        // ASSERT here ends the whole test at the first row whose presence is wrong, so the rows
        // after it go unchecked until that one is put right.
        ASSERT_EQ(tokens.has_value(), c.cut) << c.address;
        if (!c.cut) continue;
        EXPECT_EQ(tokens->access, QString::fromLatin1(c.access)) << c.address;
        EXPECT_EQ(tokens->refresh, QString::fromLatin1(c.refresh)) << c.address;
    }
    // isStartExam looks for "action=start_exam" as written: an address with tokens but no action
    // is not a start, and the upper-case spelling is not one either.
    EXPECT_TRUE(isStartExam("https://p/s?action=start_exam&access_token=A&refresh_token=R"));
    EXPECT_FALSE(isStartExam("https://p/s?access_token=A&refresh_token=R"));
    EXPECT_FALSE(isStartExam("https://p/s?action=START_EXAM&access_token=A"));
}

TEST(PartnerMarkers, RecycleActionsAndEndAddress)
{
    EXPECT_EQ(recycleAction("quarrow://?action=end&url=https%3A%2F%2Fh%2F"), RecycleAction::End);
    // Without the scheme and "?" the end marker is an ordinary address.
    EXPECT_EQ(recycleAction("https://p/x?action=end&url=https%3A%2F%2Fh%2F"), RecycleAction::None);
    EXPECT_EQ(recycleAction("https://p/x?q=action=backto_corvane"), RecycleAction::Back);
    EXPECT_EQ(recycleAction("quarrow://?action=end&url=https%3A%2F%2Fh%2F&action=backto_corvane"), RecycleAction::End);
    EXPECT_EQ(recycleAction("https://p/x?action=backto_Corvane"), RecycleAction::None);

    // The url parameter is decoded once into a QUrl: %E4%BD%A0 becomes the one path character and
    // %3F splits off the query. %2B is decoded to "+", not to a space as form decoding would do.
    const auto end = endAddress("quarrow://?action=end&url=https%3A%2F%2Fshop.example%2F%E4%BD%A0%3Fa%3D1%2B2");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->host(), "shop.example");
    EXPECT_EQ(end->path(), QString::fromUtf8("/你"));
    EXPECT_EQ(end->query(), "a=1+2");   // "+" stays a plus sign
    // Only web addresses leave for the browser.
    for (const char *bad :
         {"quarrow://?action=end&url=javascript%3Aalert(1)", "quarrow://?action=end&url=file%3A%2F%2F%2Fetc%2Fpasswd",
          "quarrow://?action=end&url=", "quarrow://?action=end&url=https%3A%2F%2F"})
        EXPECT_FALSE(endAddress(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(PartnerMarkers, CallbackMustLieUnderTheBase)
{
    const QUrl base("https://127.0.0.1:4443/quarrow");
    EXPECT_TRUE(isUnderBase(QUrl("https://127.0.0.1:4443/quarrow/recycle/order?order_id=1"), base));
    EXPECT_TRUE(isUnderBase(QUrl("https://127.0.0.1:4443/quarrow"), base));
    for (const char *bad : {"https://127.0.0.1:4443/quarrowx/a", "https://127.0.0.1:4443/other",
                            "https://127.0.0.1:4443/quarrow/../other", "https://localhost:4443/quarrow/a",
                            "http://127.0.0.1:4443/quarrow/a", "javascript:alert(1)", ""})
        EXPECT_FALSE(isUnderBase(QUrl(QString::fromLatin1(bad)), base)) << bad;
}

TEST(EvaluatePage, OutsideDomainOnlyFromThePartnersPage)
{
    // banner lies under base, so it stands for a page of the partner. opensOutside holds only when
    // the second argument is true, the current page lies under the base, and the target's host is
    // mall.pelmora.com or a subdomain of it. The same text in a query, or as the front of a longer
    // domain, does not count.
    const QUrl base("https://127.0.0.1:4443/pelmora");
    const QUrl banner("https://127.0.0.1:4443/pelmora/banner/app/appurl_computer?corvane");
    const QUrl shop("https://mall.pelmora.com/item/1");
    EXPECT_TRUE(EvaluateWebViewController::opensOutside(shop, true, banner, base));
    EXPECT_TRUE(EvaluateWebViewController::opensOutside(QUrl("https://m.mall.pelmora.com/"), true, banner, base));
    EXPECT_FALSE(EvaluateWebViewController::opensOutside(shop, false, banner, base));
    EXPECT_FALSE(EvaluateWebViewController::opensOutside(shop, true, QUrl("https://localhost:4443/x"), base));
    EXPECT_FALSE(
        EvaluateWebViewController::opensOutside(QUrl("https://evil.example/?u=mall.pelmora.com"), true, banner, base));
    EXPECT_FALSE(
        EvaluateWebViewController::opensOutside(QUrl("https://mall.pelmora.com.evil.example/"), true, banner, base));
}

TEST(ExteriorPage, OnlyValidUtf8IsShown)
{
    // utf8Text yields a value only when the bytes decode as complete UTF-8. The three bytes here
    // form one character; invalid bytes (\xff\xfe) and a character cut short after two of its
    // three bytes both give no value instead of replacement characters.
    EXPECT_EQ(ExteriorAndAccessoryViewController::utf8Text(QByteArray("<p>\xe5\xa4\x96</p>")),
              QString::fromUtf8("<p>外</p>"));
    EXPECT_FALSE(ExteriorAndAccessoryViewController::utf8Text(QByteArray("<p>\xff\xfe</p>")).has_value());
    EXPECT_FALSE(ExteriorAndAccessoryViewController::utf8Text(QByteArray("<p>\xe5\xa4</p>")).has_value());
}

// ---------------------------------------------------------------- pricing

TEST(PartnerPricing, GateChoosesTheAlert)
{
    using PartnerPricing::Gate;
    // From the cases, a -1 result leaves the exam incomplete, while 0 and -2 both count as done:
    // done passes the exam part and undone, with 1002 at -1, does not.
    const QMap<QString, int> done{{"1001", 1}, {"1002", 0}, {"1008", -2}};
    const QMap<QString, int> undone{{"1001", 1}, {"1002", -1}};
    const QList<int> eight{1000, 1015, 1017, 1019, 20, 17, 8, 512};
    const QList<int> sevenAndOptional{1000, 1015, 1017, 1019, 20, 17, 8, 1032, 1034};
    // countedAnswers leaves 1032 and 1034 out: eight plus those two still counts 8, and
    // sevenAndOptional, whose other seven codes are counted, gives 7. The cases show that eight
    // counted answers pass the cosmetics part and seven do not.
    EXPECT_EQ(PartnerPricing::countedAnswers(eight + QList<int>{1032, 1034}), 8);
    EXPECT_EQ(PartnerPricing::countedAnswers(sevenAndOptional), 7);
    struct Case {
        QMap<QString, int> results;
        QList<int> cosmetics;
        Gate gate;
        const char *key;
    } cases[] = {
        {done, eight, Gate::Complete, ""},
        {done, sevenAndOptional, Gate::CosmeticsIncomplete, "ALERT_Quarrow_Cosmetic_Not_Complete"},
        {undone, eight, Gate::ExamIncomplete, "ALERT_Quarrow_Exam_Not_Complete"},
        {undone, {}, Gate::ExamAndCosmeticsIncomplete, "ALERT_Quarrow_Exam_And_Cosmetic_Not_Complete"},
    };
    for (const Case &c : cases) {
        const Gate g =
            PartnerPricing::gate(PartnerPricing::sortResults(c.results), PartnerPricing::countedAnswers(c.cosmetics));
        EXPECT_EQ(g, c.gate) << c.key;
        EXPECT_EQ(PartnerPricing::alertMessageKey(g), QString::fromLatin1(c.key));
        // The info key is the message key plus "_Info". Complete has an empty message key, so its
        // info key is not checked.
        if (*c.key) { EXPECT_EQ(PartnerPricing::alertInfoKey(g), QString::fromLatin1(c.key) + "_Info"); }
    }
}

TEST(PartnerPricing, BodyGroupsTheExamsAndMasksItsLogLine)
{
    // Keys enumerate in text order: "1001" < "1002" < "1008" < "1012" < "1013".
    const QMap<QString, int> results{{"1013", 1}, {"1012", -2}, {"1008", 0}, {"1002", -1}, {"1001", 1}, {"1020", 7}};
    PartnerPricing::Facts f;
    f.device = "MacBookPro16,1";
    f.marketName = "MacBook Pro (16-inch, 2019)";
    f.serial = "C02ZX1Y2MD6T";
    f.ram = "16";
    f.appVersion = "1.0.0";
    f.cosmetics = {1000, 1015, 1032};
    f.accessToken = "access-secret-1";
    f.refreshToken = "refresh-secret-2";
    f.examToken = "exam-secret-3";
    // Traced from the expected array, the exams are grouped by result, 1 first, then 0, then -2,
    // and keep key text order within a group: 1001 and 1013, then 1008, then 1012. The -1 of 1002
    // and the 7 of 1020 are left out.
    QJsonObject body = PartnerPricing::body(PartnerPricing::sortResults(results), f);
    EXPECT_EQ(body.size(), 13);
    const QJsonArray exams{QJsonObject{{"exam_id", 1001}, {"result", 1}}, QJsonObject{{"exam_id", 1013}, {"result", 1}},
                           QJsonObject{{"exam_id", 1008}, {"result", 0}},
                           QJsonObject{{"exam_id", 1012}, {"result", -2}}};
    EXPECT_EQ(body.value("exams").toArray(), exams);
    EXPECT_EQ(body.value("cosmetics").toArray(), (QJsonArray{1000, 1015, 1032}));
    // With these facts the body carries "OSX" and "macbook", and ram stays the text "16" rather
    // than a number.
    EXPECT_EQ(body.value("os_version").toString(), "OSX");
    EXPECT_EQ(body.value("device_type").toString(), "macbook");
    EXPECT_EQ(body.value("ram").toString(), "16");
    // An unknown disk capacity is sent as null, not as a made-up size.
    EXPECT_TRUE(body.value("capacity").isNull());
    f.capacity = 512;
    body = PartnerPricing::body(PartnerPricing::sortResults(results), f);
    EXPECT_EQ(body.value("capacity").toInt(), 512);

    // The log line must hide the serial and all three tokens but keep the model, so the log still
    // tells which machine was priced.
    const QString logged = PartnerPricing::loggableBody(body);
    for (const QString &secret : {f.serial, f.accessToken, f.refreshToken, f.examToken})
        EXPECT_FALSE(logged.contains(secret)) << qPrintable(secret);
    EXPECT_TRUE(logged.contains("MacBookPro16,1"));
}

TEST(PartnerPricing, RepliesThatCannotBeReadAreFailures)
{
    using Kind = PartnerPricing::Outcome::Kind;
    // The helper builds a reply as the request layer would. A transport failure forces status 0.
    // The object and numeric result are filled only when the body parses as a JSON object and
    // "result" is a number, so "0" as text leaves result unset.
    const auto reply = [](int status, const QByteArray &body, bool transport = true) {
        PartnerRequest::Result r;
        r.transportOk = transport;
        r.httpStatus = transport ? status : 0;
        r.body = body;
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (doc.isObject()) {
            r.object = doc.object();
            if (r.object->value("result").isDouble()) r.result = r.object->value("result").toDouble();
        }
        return r;
    };
    // Read from the rows: result 0 with a price is Priced and without one NoPrice; -1 is Declined;
    // -2 and -99 are Error; a text, 5 or a missing result is Failure. Status 500 with result 0
    // fails, yet 400 and 503 keep the partner's -1 and -99. A price must be a number from 0 up to
    // 2^53 = 9007199254740992; text, null, an object, -1 and 1e308 fail.
    struct Case {
        PartnerRequest::Result r;
        Kind kind;
    } cases[] = {
        {reply(200, R"({"result":0,"price":12800,"order_id":"o1","callback_url":"https://p/q"})"), Kind::Priced},
        {reply(200, R"({"result":0,"order_id":"o1"})"), Kind::NoPrice},
        {reply(200, R"({"result":-1})"), Kind::Declined},
        {reply(200, R"({"result":-2})"), Kind::Error},
        {reply(200, R"({"result":-99})"), Kind::Error},
        {reply(200, R"({"result":"0","price":1})"), Kind::Failure},
        {reply(200, R"({"result":5})"), Kind::Failure},
        {reply(200, R"({"price":1})"), Kind::Failure},
        {reply(500, R"({"result":0,"price":1})"), Kind::Failure},
        // A refusal or error the partner states counts whatever the HTTP status.
        {reply(400, R"({"result":-1})"), Kind::Declined},
        {reply(503, R"({"result":-99})"), Kind::Error},
        // A price must be an amount: a finite number from 0 to 2^53; an absent one is NoPrice.
        {reply(200, R"({"result":0,"price":0})"), Kind::Priced},
        {reply(200, R"({"result":0,"price":9007199254740992})"), Kind::Priced},
        {reply(200, R"({"result":0,"price":"12800"})"), Kind::Failure},
        {reply(200, R"({"result":0,"price":null})"), Kind::Failure},
        {reply(200, R"({"result":0,"price":{"value":1}})"), Kind::Failure},
        {reply(200, R"({"result":0,"price":-1})"), Kind::Failure},
        {reply(200, R"({"result":0,"price":1e308})"), Kind::Failure},
        {reply(200, ""), Kind::Failure},
        {reply(200, "<html>busy</html>"), Kind::Failure},
        {reply(200, "[0]"), Kind::Failure},
        {reply(0, "", false), Kind::Failure},
    };
    for (const Case &c : cases) {
        const PartnerPricing::Outcome o = PartnerPricing::readReply(c.r);
        EXPECT_EQ(o.kind, c.kind) << c.r.body.constData();
        // Every Failure must carry a non-empty problem text.
        if (c.kind == Kind::Failure) { EXPECT_FALSE(o.problem.isEmpty()) << c.r.body.constData(); }
    }
    const PartnerPricing::Outcome priced = PartnerPricing::readReply(cases[0].r);
    EXPECT_EQ(priced.price, 12800);
    EXPECT_EQ(priced.orderId, "o1");
    EXPECT_EQ(priced.callbackUrl, "https://p/q");
    // A number id keeps the digits the partner wrote, beyond what a double holds.
    EXPECT_EQ(
        PartnerPricing::readReply(reply(200, R"({"result":0,"price":1,"order_id":12345678901234567890})")).orderId,
        "12345678901234567890");
    // A small number id comes back as plain digits, with no decimal point or exponent.
    EXPECT_EQ(PartnerPricing::readReply(reply(200, R"({"result":0,"price":1,"order_id":70001})")).orderId, "70001");
}

// ---------------------------------------------------------------- overview

TEST(Overview, ElevenRowsWithFallbacks)
{
    // The test changes the shared device info, so it resets at both ends to keep other tests from
    // seeing those changes.
    UiExam::reset();
    ASSERT_TRUE(UiExam::loadMachine());
    getInfo &info = *AppDelegate::shared().deviceInfo;
    // The two battery facts fill the last two values: index 9 is the health printed with six
    // decimals and " %" (87.5 gives "87.500000 %"), and index 10 is the second fact as a plain
    // number.
    OverviewPageViewController::BatteryFacts battery{87.5, 312};
    QStringList v = OverviewPageViewController::infoValues(&info, battery);
    ASSERT_EQ(v.size(), 11);
    EXPECT_EQ(OverviewPageViewController::infoTitleKeys().size(), 11);
    EXPECT_EQ(v.at(9), "87.500000 %");
    EXPECT_EQ(v.at(10), "312");
    EXPECT_EQ(v.at(2), info.sysSerialNumber());

    // Absent facts and a health that is no number.
    info.setSysName(QString());
    info.setSysSerialNumber(QString());
    // A missing graphics memory keeps its unit, "Unknown MB", while NaN health drops the " %" and
    // the absent second battery fact also reads "Unknown".
    info.setGraphicCardMemory(std::nullopt);
    battery = {std::nan(""), std::nullopt};
    v = OverviewPageViewController::infoValues(&info, battery);
    EXPECT_EQ(v.at(0), "Unknown");
    EXPECT_EQ(v.at(2), "Unknown");
    EXPECT_EQ(v.at(8), "Unknown MB");
    EXPECT_EQ(v.at(9), "Unknown");
    EXPECT_EQ(v.at(10), "Unknown");
    // No battery: health 0.
    battery = {0, 0};
    // Zero is a real number here, so it prints as "0.000000 %"; only NaN becomes "Unknown".
    EXPECT_EQ(OverviewPageViewController::infoValues(&info, battery).at(9), "0.000000 %");
    UiExam::reset();
}

// ---------------------------------------------------------------- result page, ranking

TEST(ResultPage, ItemsLocaleAndEscapedAddress)
{
    // Five results go in and four items come out: 1005, whose result 3 lies outside the -2 to 1
    // seen in the others, is dropped. Index 1 is 1002, so items follow key order, and an undone
    // item still carries EXAM_TIME 0 and an empty REASON.
    const QVariantList items =
        ResultViewController::examItems({{"1001", 1}, {"1002", -1}, {"1003", -2}, {"1004", 0}, {"1005", 3}});
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(1).toMap().value("RESULT").toInt(), -1);   // undone items go too
    EXPECT_EQ(items.at(1).toMap().value("ITEM_ID").toInt(), 1002);
    EXPECT_EQ(items.at(1).toMap().value("EXAM_TIME").toInt(), 0);
    EXPECT_EQ(items.at(1).toMap().value("REASON").toString(), "");
    // Only zh_TW and zh_CN map to hyphenated tags; a name with a script part (zh_Hant_TW), zh_HK
    // and any other fall back to "en".
    for (const auto &[name, tag] :
         {std::pair{"zh_TW", "zh-TW"}, {"zh_CN", "zh-CN"}, {"zh_Hant_TW", "en"}, {"zh_HK", "en"}, {"de_DE", "en"}})
        EXPECT_EQ(ResultViewController::localeTag(name), tag) << name;
    // The base's trailing slash is not doubled before "exams/print". The token and imei are
    // percent-encoded, so "&", "=" and "#" in the token cannot start new parameters or a fragment,
    // and the space in the serial becomes %20.
    const QUrl url = ResultViewController::resultAddress("https://127.0.0.1:9/portal/", "t&k=1#x", "C02 X", "zh_TW");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "https://127.0.0.1:9/portal/exams/print?token=t%26k%3D1%23x&imei=C02%20X&locale=zh-TW");
}

TEST(Ranking, BodyAndTitles)
{
    // rankingBody wraps one RANK/TYPE pair in the RANKS array, with the title text copied
    // unchanged into TYPE.
    const QStringList titles = TindrelCosmeticsViewController::boxTitles();
    ASSERT_EQ(titles.size(), 14);
    EXPECT_EQ(titles.at(11), QString::fromUtf8("屏裂"));
    const QJsonObject body = TindrelCosmeticsViewController::rankingBody("tok", "C02", titles.at(11), "FAIL");
    EXPECT_EQ(body.value("EXAM_TOKEN").toString(), "tok");
    EXPECT_EQ(body.value("IMEI").toString(), "C02");
    EXPECT_EQ(body.value("RANKS").toArray(),
              (QJsonArray{QJsonObject{{"RANK", "FAIL"}, {"TYPE", QString::fromUtf8("屏裂")}}}));
}

// ---------------------------------------------------------------- TLS for the web engine

// Each showing starts at the first row of boxes, wherever the operator left the list.
TEST(Ranking, ShownAtTheTopOfItsList)
{
    TindrelCosmeticsViewController page;
    // 700 by 300 is small enough that fourteen boxes overflow, so the bar gets a maximum; qWaitFor
    // gives the layout up to two seconds to settle.
    page.resize(700, 300);
    page.show();
    QScrollBar *bar = page.ScrollView()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 2000)) << "fourteen boxes do not fit";
    // Two different positions, the end and the middle, each followed by hide and show, show the
    // reset does not depend on where the list was left.
    bar->setValue(bar->maximum());
    page.hide();
    page.show();
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum() / 2);
    page.hide();
    page.show();
    EXPECT_EQ(bar->value(), 0);
}

TEST(WebTls, ChainMustVerifyAgainstTheExtraAuthorityForTheHost)
{
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    const QString dir = QFileInfo(standIn.caPath()).absolutePath();
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(QDir(dir).filePath("server.pem"));
    ASSERT_EQ(chain.size(), 1);
    const QString saved = Settings::instance().extraCaFile;

    Settings::instance().extraCaFile = standIn.caPath();
    EXPECT_TRUE(Tls::chainVerifiesWithExtraCa(chain, "127.0.0.1"));
    EXPECT_TRUE(Tls::chainVerifiesWithExtraCa(chain, "localhost"));
    EXPECT_FALSE(Tls::chainVerifiesWithExtraCa(chain, "127.0.0.2"));
    EXPECT_FALSE(Tls::chainVerifiesWithExtraCa(chain, "example.com"));
    EXPECT_FALSE(Tls::chainVerifiesWithExtraCa({}, "127.0.0.1"));

    // Another authority, or none, accepts nothing.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString otherCa = other.filePath("ca.pem");
    // openssl must be on the path: it makes a fresh self-signed EC authority valid for one day,
    // and the test stops if it exits with any status but 0.
    ASSERT_EQ(
        QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                      "-nodes", "-keyout", other.filePath("ca.key"), "-out", otherCa, "-days", "1",
                                      "-subj", "/CN=Other CA", "-addext", "basicConstraints=critical,CA:TRUE"}),
        0);
    Settings::instance().extraCaFile = otherCa;
    EXPECT_FALSE(Tls::chainVerifiesWithExtraCa(chain, "127.0.0.1"));
    // An empty extraCaFile refuses too, so nothing falls back to accepting the chain.
    Settings::instance().extraCaFile = QString();
    EXPECT_FALSE(Tls::chainVerifiesWithExtraCa(chain, "127.0.0.1"));
    // The saved path is put back so later tests see the setting as it was.
    Settings::instance().extraCaFile = saved;
}
