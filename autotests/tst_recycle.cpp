// The recycling partner's flow without a window: the figures its pages show,
// the bodies it sends, the reading of the partner's replies, the SMS wait and
// the agreement document's name and storage.
#include "core/base/Redaction.h"
#include "flows/RecycleDocument.h"
#include "flows/RecycleRules.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace RecycleRules;

// Each status entry lines up by index with keys, and codes maps a key to its exam code. Only keys
// whose code is in order are counted, so QuarrowCosmetics, which has a code but is outside order,
// never adds to the count.
TEST(RecycleFigures, NotPassedCountsExamItemsOnly)
{
    // As the login leaves them: the questionnaire has a code but is no exam item.
    const QMap<QString, int> codes{{"Keyboard", 1001},  {"TouchPad", 1002},         {"USB", 1003},
                                   {"DiskSMART", 1017}, {"QuarrowCosmetics", 1000}, {"WiFi", 1018}};
    const QList<int> order{1001, 1002, 1003, 1017};
    const QStringList keys{"Keyboard",  "separator", "TouchPad",         "separator", "USB",        "separator",
                           "DiskSMART", "separator", "QuarrowCosmetics", "separator", "ContactPage"};
    struct Case {
        QList<int> status;
        // Worked cases: a status of 0 counts as not passed and -2 does not. In the third case
        // Keyboard, TouchPad and USB are 1 and DiskSMART is -2, giving 0. In the fourth, all four
        // exam rows are -1, giving 4.
        int expected;
    } cases[] = {
        // Two passed, one not available, one failed: one left.
        {{1, -3, 1, -3, -2, -3, 0, -3, -1, -3, -1}, 1},
        // The questionnaire row passed is no hardware item.
        {{1, -3, 1, -3, -2, -3, 0, -3, 1, -3, -1}, 1},
        {{1, -3, 1, -3, 1, -3, -2, -3, 1, -3, -1}, 0},
        {{-1, -3, -1, -3, -1, -3, -1, -3, -1, -3, -1}, 4},
        // A short status list is read as far as it goes.
        {{1, -3}, 3},
    };
    // In the short case only Keyboard has a status, and it passed. TouchPad, USB and DiskSMART lie
    // past the list's end, and all three count, giving 3.
    for (const Case &c : cases) EXPECT_EQ(notPassedCount(4, keys, c.status, codes, order), c.expected);

    // Only 0 and -1 are counted here, so 1002 and 1003 give 2. The values 1, -2 and 7 are all left
    // out.
    EXPECT_EQ(failedOrUntestedCount({{"1001", 1}, {"1002", 0}, {"1003", -1}, {"1004", -2}, {"1005", 7}}), 2);
    EXPECT_EQ(failedOrUntestedCount({{"1001", 1}, {"1004", -2}}), 0);
}

// Each case's one list of visual answers chooses all three texts, each by its own function. The
// empty list gives the three No keys.
TEST(RecycleFigures, ExteriorAnswersChooseTheConditionTexts)
{
    struct Case {
        QList<int> visual;
        const char *display, *exterior, *accessories;
    } cases[] = {
        {{77, 95, 73, 85, 87}, "DisplayConditionOK", "ExteriorCondition73", "HasChargerAndBox"},
        {{77}, "NoDisplayCondition", "NoExteriorCondition", "NoChargerNoBox"},
        {{77, 79}, "DisplayConditionFail", "NoExteriorCondition", "NoChargerNoBox"},
        {{80, 76, 73}, "DisplayConditionFail", "ExteriorCondition73", "NoChargerNoBox"},
        {{74, 85, 88}, "NoDisplayCondition", "ExteriorCondition74", "HasChargerNoBox"},
        {{86, 87, 75}, "NoDisplayCondition", "ExteriorCondition75", "NoChargerHasBox"},
        {{86, 88}, "NoDisplayCondition", "NoExteriorCondition", "NoChargerNoBox"},
        {{85}, "NoDisplayCondition", "NoExteriorCondition", "NoChargerNoBox"},
        {{}, "NoDisplayCondition", "NoExteriorCondition", "NoChargerNoBox"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(displayConditionKey(c.visual), c.display);
        EXPECT_EQ(exteriorConditionKey(c.visual), c.exterior);
        EXPECT_EQ(accessoriesKey(c.visual), c.accessories);
    }
    // Only numbers are taken from the list under visual_exam: the double 95.0 becomes 95 and the
    // string is dropped. A map without that key gives an empty list.
    EXPECT_EQ(visualExam({{"visual_exam", QVariantList{77, 95.0, "x"}}}), (QList<int>{77, 95}));
    EXPECT_TRUE(visualExam({}).isEmpty());
}

TEST(RecycleFigures, TextsAndThePriceField)
{
    // Every capacity is followed by " GB ", so the text keeps a trailing blank. No capacities give
    // an empty text.
    EXPECT_EQ(capacityText({256, 1000}), "256 GB 1000 GB ");
    EXPECT_EQ(capacityText({}), "");
    EXPECT_EQ(cpuText("Apple M1", 8, "3.2"), "Apple M1 8 cores 3.2 Ghz");
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"1200.50 TWD", 1200.5}, {"  42", 42}, {"", 0},       {"TWD 1200", 0}, {"1,200", 1},
        {"-3.5e2x", -350},       {".5", 0.5},  {"12abc", 12},
    };
    // Only the number at the text's start, after any blanks, is read. "1,200" stops at the comma,
    // giving 1. "-3.5e2x" takes the exponent, giving -350. "TWD 1200" gives 0.
    for (const Case &c : cases) EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(RecycleBodies, FixedKeysAndValuesAsTyped)
{
    PartnerPricing::ExamLists lists;
    lists.pass = {1001, 1002};
    lists.failed = {1003};
    MachineFacts f{"MacBookPro16,1", "C02SERIAL", "16", "MacBook Pro (16-inch, 2019)", "1.4.0", 512};
    const QJsonObject store = storeCodeBody(lists, f, QStringLiteral("  "));
    // QJsonObject keeps its keys sorted, so this compares the exact set of twelve keys the body
    // carries.
    EXPECT_EQ(store.keys(), (QStringList{"actionCode", "app_version", "capacity", "exams", "market_name", "model",
                                         "pass", "ram", "serial", "store_code", "undone", "unsupport"}));
    EXPECT_EQ(store["store_code"], "  ");   // blanks go as typed
    EXPECT_EQ(store["capacity"], 512);
    EXPECT_EQ(store["pass"], (QJsonArray{1001, 1002}));
    EXPECT_EQ(store["undone"], QJsonArray());
    // Without a known capacity, the field is still sent, as JSON null.
    f.capacity.reset();
    EXPECT_TRUE(storeCodeBody(lists, f, "1")["capacity"].isNull());

    // Five values go in and eight keys come out: gender goes as "M" and birth as an empty text.
    const QJsonObject profile = profileBody({"Mei Lin", "No. 5 Road", "A123456789", "0912345678", "m@l.tw"});
    EXPECT_EQ(profile["gender"], "M");
    EXPECT_EQ(profile["birth"], "");
    EXPECT_EQ(profile["ssn"], "A123456789");
    EXPECT_EQ(profile.size(), 8);
    EXPECT_EQ(sendSmsBody(), (QJsonObject{{"actionCode", "send_sms_code"}}));

    // picturesBody returns JSON text. Each picture is base64-encoded behind a JPEG data-URL
    // prefix, so the bytes ff d8 ff become /9j/ and "ab" becomes YWI=.
    const QJsonObject pictures =
        QJsonDocument::fromJson(picturesBody(PartnerId(70001), PartnerId("u-7"), "\xff\xd8\xff", "ab")).object();
    EXPECT_EQ(pictures["api_recycleId"], 70001);
    EXPECT_EQ(pictures["user_id"], "u-7");
    EXPECT_EQ(pictures["front_pic"], "data:image/jpeg;base64,/9j/");
    EXPECT_EQ(pictures["back_pic"], "data:image/jpeg;base64,YWI=");
    EXPECT_EQ(pictures["fpic_orient"], 0);
    EXPECT_EQ(pictures["bpic_orient"], 0);

    // The print code is percent-encoded as a form value: a blank becomes %20, & becomes %26, =
    // becomes %3D, + becomes %2B and % becomes %25. Worked through, "P1 2&x=3+%" stays one field.
    EXPECT_EQ(exportForm("P1 2&x=3+%"), "print_code=P1%202%26x%3D3%2B%25");
    // isId holds for a non-empty text and for any number, 0 included. An empty text, JSON null, a
    // default PartnerId and a bool are no id.
    EXPECT_TRUE(isId(PartnerId("a")) && isId(PartnerId(0)));
    EXPECT_FALSE(isId(PartnerId("")) || isId(PartnerId(QJsonValue())) || isId(PartnerId()) || isId(PartnerId(true)));
}

namespace {
// Builds a Result as the request layer would. A status above 0 marks the transport as working.
// result is filled only when the body is a JSON object whose result is a number, so a textual
// result leaves it empty while object is still set.
PartnerRequest::Result reply(int status, const QByteArray &body)
{
    PartnerRequest::Result r;
    r.transportOk = status > 0;
    r.httpStatus = status;
    r.body = body;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        r.object = doc.object();
        if (r.object->value("result").isDouble()) r.result = r.object->value("result").toDouble();
    }
    return r;
}
}   // namespace

TEST(RecycleReplies, OnlyANumericResultOfAGoodReplyCounts)
{
    struct Case {
        int status;
        const char *body;
        Reply::Kind kind;
    } cases[] = {
        {200, R"({"result": 0})", Reply::Accepted},
        {200, R"({"result": -1})", Reply::Refused},
        {200, R"({"result": 3})", Reply::Refused},
        {500, R"({"result": 0})", Reply::Failed},
        {0, "", Reply::Failed},   // dropped connection
        {200, "", Reply::Failed},
        {200, "<html>busy</html>", Reply::Failed},
        {200, R"({"order_id": 1})", Reply::Failed},   // no result: not a success
        // A result that is no number is the partner's answer all the same: refused.
        {200, R"({"result": "0"})", Reply::Refused},
        {200, R"({"result": "wrong code"})", Reply::Refused},
        {200, R"({"result": null})", Reply::Refused},
        {500, R"({"result": "0"})", Reply::Failed},
        {200, "[0]", Reply::Failed},
    };
    // Every Failed reply must carry a problem text. An object reply with a good status whose
    // result is present but not the number 0 is Refused, whether it is a number, a text or null.
    for (const Case &c : cases) {
        const Reply r = read(reply(c.status, c.body));
        EXPECT_EQ(r.kind, c.kind) << c.status << " " << c.body;
        if (r.kind == Reply::Failed) EXPECT_FALSE(r.problem.isEmpty()) << c.body;
    }

    // Ids keep the type and text the partner gives them.
    const StoreCodeOutcome o =
        storeCodeOutcome(QJsonDocument::fromJson(R"({"order_id": "00172", "user_id": 9007199254740991})").object());
    // The text "00172" keeps its leading zeros. 9007199254740991 is 2^53 - 1, which a double still
    // holds exactly.
    EXPECT_EQ(o.orderId.value(), QJsonValue("00172"));
    EXPECT_EQ(o.userId.value().toDouble(), 9007199254740991.0);
    EXPECT_FALSE(o.price.has_value());
    EXPECT_EQ(storeCodeOutcome(QJsonObject{{"price", "15800"}}).price, 15800.0);

    // A number id goes back with the digits the partner wrote, also beyond 2^53.
    const QByteArray big = R"({"result": 0, "user_id" :-98765432109876543210 , "order_id": 12345678901234567890,)"
                           R"( "note": {"order_id": 1}})";
    // Given the raw reply bytes too, numeric ids keep their digits as written, beyond what a
    // double holds. The nested note.order_id must not replace the top-level one.
    const StoreCodeOutcome exact = storeCodeOutcome(QJsonDocument::fromJson(big).object(), big);
    ASSERT_TRUE(exact.orderId.isNumber());
    EXPECT_EQ(exact.orderId.toString(), "12345678901234567890");
    const QByteArray printBody = printCodeBody(exact.orderId, exact.userId);
    EXPECT_TRUE(printBody.contains(R"("order_id": 12345678901234567890)")) << printBody.constData();
    EXPECT_TRUE(printBody.contains(R"("user_id": -98765432109876543210)")) << printBody.constData();
    // The body must still parse as a JSON object with the unrounded digits written into it.
    EXPECT_TRUE(QJsonDocument::fromJson(printBody).isObject());
    const QByteArray picturesText = picturesBody(exact.orderId, PartnerId("u-1"), "\xff\xd8\xff", "ab");
    EXPECT_TRUE(picturesText.contains(R"("api_recycleId": 12345678901234567890)")) << picturesText.constData();
    EXPECT_TRUE(picturesText.contains(R"("user_id": "u-1")"));
    EXPECT_EQ(storeCodeOutcome(QJsonObject{{"price", 99.5}}).price, 99.5);

    // A numeric print code becomes its text. An empty or missing one gives no value.
    EXPECT_EQ(printCode(QJsonObject{{"print_code", "PX1"}}), "PX1");
    EXPECT_EQ(printCode(QJsonObject{{"print_code", 77}}), "77");
    EXPECT_FALSE(printCode(QJsonObject{{"print_code", ""}}).has_value());
    EXPECT_FALSE(printCode(QJsonObject{}).has_value());
}

TEST(RecycleSms, SixtyOneTicksBeforeTheCodeMayBeSentAgain)
{
    SmsCountdown c;
    EXPECT_FALSE(c.running());
    c.start();
    QList<int> shown;
    // After start, sixty ticks show 59 down to 0 and keep resend refused. Only the 61st tick
    // allows a resend, and it also ends the wait.
    for (int i = 0; i < 60; ++i) {
        const auto t = c.tick();
        ASSERT_FALSE(t.resendAllowed) << i;
        shown << t.shown;
    }
    EXPECT_EQ(shown.first(), 59);
    EXPECT_EQ(shown.last(), 0);
    const auto last = c.tick();
    EXPECT_TRUE(last.resendAllowed);
    EXPECT_EQ(last.shown, 0);
    EXPECT_FALSE(c.running());
    // Once the wait has ended, further ticks allow no resend until the next start.
    EXPECT_FALSE(c.tick().resendAllowed);
    // A stopped wait does nothing on a late tick; a new start begins at 60.
    c.start();
    c.tick();
    c.stop();
    // Stopped after one tick, the wait keeps showing 59 instead of counting on.
    EXPECT_EQ(c.tick().shown, 59);
    c.start();
    EXPECT_EQ(c.second(), 60);
}

TEST(RecycleRedaction, CustomerDataKeysAreMasked)
{
    const QString body = QStringLiteral(
        R"({"actionCode":"profile","username":"Mei Lin","phone":"0912345678","email":"m@l.tw",)"
        R"("address":"No. 5 Road","ssn":"A123456789","gender":"M","front_pic":"data:image/jpeg;base64,/9j/"})");
    // The values under the customer keys, including the picture data, must be gone from the
    // redacted text. gender and actionCode stay readable.
    const QString masked = Redaction::redact(body);
    for (const char *value : {"Mei Lin", "0912345678", "No. 5 Road", "A123456789", "/9j/"})
        EXPECT_FALSE(masked.contains(QString::fromUtf8(value))) << value << " in " << masked.toStdString();
    EXPECT_TRUE(masked.contains(R"("gender":"M")"));
    EXPECT_TRUE(masked.contains(R"("actionCode":"profile")"));
}

// ---------------------------------------------------------------- agreement document

TEST(RecycleDocumentName, OnlyAPlainFileName)
{
    // A name is refused for a separator of either kind, a leading dot, a ".." left inside it after
    // trimming, a line break, or being empty. Any other name is stored, with .pdf added when it
    // lacks that ending.
    struct Case {
        const char *suggested;
        const char *stored;   // nullptr: refused
    } cases[] = {
        {"agreement-P1.pdf", "agreement-P1.pdf"},
        {"Agreement.PDF", "Agreement.PDF"},
        {"agreement", "agreement.pdf"},
        {"agreement.sh", "agreement.sh.pdf"},
        {"../evil.pdf", nullptr},
        {"..", nullptr},
        {"a..b.pdf", nullptr},
        {"sub/evil.pdf", nullptr},
        {"/etc/evil.pdf", nullptr},
        {"sub\\evil.pdf", nullptr},
        {".hidden.pdf", nullptr},
        {"", nullptr},
        {"a\nb.pdf", nullptr},
        // Trailing dots and blanks go before the ending is added.
        {"a. ", "a.pdf"},
        {"a.", "a.pdf"},
        {"agreement.pdf.", "agreement.pdf"},
        {".", nullptr},
        {"...", nullptr},
        {"a.. ", "a.pdf"},
    };
    // Worked example: "a.. " loses its trailing blank and dots to become "a", then gets .pdf.
    // "a..b.pdf" keeps its inner ".." and is refused.
    for (const Case &c : cases) {
        const auto name = RecycleDocument::safeFileName(QString::fromUtf8(c.suggested));
        if (!c.stored) EXPECT_FALSE(name.has_value()) << c.suggested;
        else EXPECT_EQ(name.value_or("(refused)"), QString::fromUtf8(c.stored)) << c.suggested;
    }

    // The name comes from the Content-Disposition header, quoted or bare, or from the UTF-8
    // percent-encoded filename* form. Backslash escapes inside quotes are honoured. An empty
    // header falls back to the URL's last path segment, export.
    const QUrl url("https://h/prints/export");
    EXPECT_EQ(RecycleDocument::suggestedFileName(R"(attachment; filename="agreement-P1.pdf")", url),
              "agreement-P1.pdf");
    EXPECT_EQ(RecycleDocument::suggestedFileName(R"(attachment; filename=plain.pdf; size=3)", url), "plain.pdf");
    EXPECT_EQ(RecycleDocument::suggestedFileName("attachment; filename*=UTF-8''%E5%90%88%E7%B4%84.pdf", url),
              QString::fromUtf8("合約.pdf"));
    EXPECT_EQ(RecycleDocument::suggestedFileName(R"(attachment; filename="a\"b.pdf")", url), "a\"b.pdf");
    EXPECT_EQ(RecycleDocument::suggestedFileName("", url), "export");
    // The quoted name ends at its first unescaped quote, so what follows it is ignored and "a. "
    // keeps its blank.
    EXPECT_EQ(RecycleDocument::suggestedFileName(R"(attachment; filename="a. "0"})", url), "a. ");
}

namespace {
// Collects the relative paths of files under root, hidden and system entries included, so a
// leftover temporary download would show. They are sorted so that whole lists compare.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}
}   // namespace

TEST(RecycleDocumentStore, WholeNewPdfOrNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString documents = root.filePath("home/Documents");
    // Points the documents folder into the temporary directory. It is cleared at the end, so later
    // tests get the usual folder again.
    RecycleDocument::setDocumentsFolderForTesting(documents);

    // Refusals leave nothing anywhere, not even the folder.
    EXPECT_FALSE(RecycleDocument::store("../../escape.pdf", "%PDF-1.4 x\n%%EOF\n").problem.isEmpty());
    EXPECT_FALSE(RecycleDocument::store("agreement.pdf", "<html>not a pdf</html>").problem.isEmpty());
    EXPECT_TRUE(filesUnder(root.path()).isEmpty());

    // The first store makes the folder.
    const auto first = RecycleDocument::store("agreement.pdf", "%PDF-1.4 first\n%%EOF\n");
    ASSERT_TRUE(first.problem.isEmpty()) << first.problem.toStdString();
    EXPECT_EQ(first.path, documents + "/PDF/agreement.pdf");
    // A second copy replaces the first whole; a refused one leaves it.
    EXPECT_TRUE(RecycleDocument::store("agreement.pdf", "%PDF-1.7 second\n%%EOF\n").problem.isEmpty());
    EXPECT_FALSE(RecycleDocument::store("agreement.pdf", "oops").problem.isEmpty());
    // A PDF start without the end-of-file marker is refused like a non-PDF body. Neither refusal
    // changes the stored second copy.
    EXPECT_FALSE(RecycleDocument::store("agreement.pdf", "%PDF-1.7 cut").problem.isEmpty());
    QFile f(first.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1.7 second\n%%EOF\n");
    EXPECT_EQ(filesUnder(root.path()), QStringList{"home/Documents/PDF/agreement.pdf"});

    // A name that Qt's paths read as a resource is still a plain file in the folder.
    const QString cwd = QDir::currentPath();
    // With root as the working directory, a name resolved against it would land in root itself,
    // and the file list below would catch it. The old directory is restored before any assertion
    // can end the test.
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    const auto colon = RecycleDocument::store(":agreement.pdf", "%PDF-1.4 colon\n%%EOF\n");
    QDir::setCurrent(cwd);
    EXPECT_TRUE(colon.problem.isEmpty()) << colon.problem.toStdString();
    EXPECT_EQ(colon.path, documents + "/PDF/:agreement.pdf");
    EXPECT_EQ(filesUnder(root.path()),
              (QStringList{"home/Documents/PDF/:agreement.pdf", "home/Documents/PDF/agreement.pdf"}));
    RecycleDocument::setDocumentsFolderForTesting({});
}

// Only a document that ends with its end-of-file marker is kept: a download
// that stopped early without an error (chunked framing broken after the first
// chunk, a Content-Length shorter than the document) has none at its end.
TEST(RecycleDocumentStore, OnlyADocumentEndingWithItsMarker)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    RecycleDocument::setDocumentsFolderForTesting(root.filePath("Documents"));
    const QByteArray body = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n";
    // Over 3 MiB of filler, so the marker check is also tried on a body far larger than the
    // others.
    const QByteArray large = "%PDF-1.4\n%" + QByteArray(3 * 1024 * 1024, 'x') + "\n";
    struct Case {
        const char *what;
        QByteArray content;
        bool kept;
    } cases[] = {
        {"the first chunk only", "%PDF-1.4\n", false},
        {"ten bytes of a length cut short", "%PDF-1.4\n1", false},
        {"everything but the marker", body, false},
        {"the marker cut", body + "%%EO", false},
        {"cut after an earlier revision's marker", body + "%%EOF\n2 0 obj << >>\n", false},
        {"marker last", body + "%%EOF", true},
        {"marker and a line end", body + "%%EOF\n", true},
        {"marker and white space", body + "%%EOF\r\n \t\f\0", true},
        {"a large document", large + "%%EOF\n", true},
        {"a large document cut", large, false},
    };
    for (const Case &c : cases) {
        const auto stored = RecycleDocument::store("agreement.pdf", c.content);
        EXPECT_EQ(stored.problem.isEmpty(), c.kept) << c.what << ": " << stored.problem.toStdString();
        // A refused document leaves nothing, not even its hidden download.
        EXPECT_EQ(filesUnder(root.path()).join(", ").toStdString(), c.kept ? "Documents/PDF/agreement.pdf" : "")
            << c.what;
        // Removing the kept file lets each case start from an empty folder, so the listing
        // compares against one name or none.
        QFile::remove(root.filePath("Documents/PDF/agreement.pdf"));
    }
    RecycleDocument::setDocumentsFolderForTesting({});
}
