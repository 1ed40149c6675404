/*
 * These tests cover the process-wide ZevLogSender, which queues log lines, masks and escapes them,
 * and hands them in batches to a delegate for upload. Most tests install FakeDelegate and drive
 * the sender by hand: addLog queues a line, checkLogs asks the delegate whether sending may start,
 * and if so it passes the delegate's parameters plus UUID and DATA to lwLogSenderCallApiWithParam.
 * The upload then stays out until the test calls answer(), and that reply decides whether the
 * batch is kept, retried or dropped. The TraceLogUpload test runs the same path on the sender's
 * own timer, through AppLogDelegate, against StandIn's logger endpoint.
 */
#include <gtest/gtest.h>
#include "autotests/support/StandIn.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/CustomAPI.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QtTest/QTest>
#include <thread>
#include <vector>

namespace {
// Records each upload; the test answers it.
class FakeDelegate : public ZevLogSenderDelegate {
public:
    // Returned by lwLogSenderShouldStartSending. While it is false, checkLogs uploads nothing and
    // the queue stays as it is, as the second test shows.
    bool allow = true;
    QList<QVariantMap> uploads;
    // The reply callback of the one upload still out. It is empty when nothing is outstanding.
    std::function<void(const QVariantMap &)> pending;

    bool lwLogSenderShouldStartSending(ZevLogSender *) override { return allow; }
    QVariantMap lwLogSenderGetParameterForAPI(ZevLogSender *) override
    {
        // Fixed parameters. The second test shows IMEI reaching the upload unchanged, next to the
        // UUID and DATA that the sender adds.
        return {{"TYPE", "QMV"}, {"OS", "OSX"}, {"IMEI", "C02FAKE"}};
    }
    void lwLogSenderCallApiWithParam(ZevLogSender *, const QVariantMap &params,
                                     std::function<void(const QVariantMap &)> reply) override
    {
        // The params are recorded and the callback is stored but not called, so the upload stays
        // in flight until the test answers it. This is how the tests hold the sender at "one
        // upload out".
        uploads << params;
        pending = std::move(reply);
    }
    void answer(const QVariantMap &reply)
    {
        // The callback is moved out and pending is cleared before the call. If the reply triggers
        // another upload, its new callback is then stored and not wiped afterwards.
        auto r = std::move(pending);
        pending = nullptr;
        // ASSERT in a void helper returns from answer only. Answering when no upload is out fails
        // the test and calls nothing.
        ASSERT_TRUE(r);
        r(reply);
    }
    // Returns the MESSAGE of each DATA entry of the given upload, in order. uploads.at asserts
    // that the index exists.
    QStringList messages(int upload) const
    {
        QStringList out;
        for (const QVariant &line : uploads.at(upload).value("DATA").toList())
            out << line.toMap().value("MESSAGE").toString();
        return out;
    }
};

class TraceLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sender is a singleton that keeps state across tests. It is reset before the delegate
        // is set, and reset again in TearDown so the next test starts empty.
        sender().resetForTesting();
        sender().setDelegate(&delegate);
    }
    void TearDown() override { sender().resetForTesting(); }
    static ZevLogSender &sender() { return ZevLogSender::sharedInstance(); }
    FakeDelegate delegate;
};
}   // namespace

// With an empty queue, checkLogs never reaches the delegate and isSending stays false.
TEST_F(TraceLog, NothingQueuedSendsNothing)
{
    sender().checkLogs();
    EXPECT_TRUE(delegate.uploads.isEmpty());
    EXPECT_FALSE(sender().isSending());
}

TEST_F(TraceLog, RefusedUntilFactsKnownThenOldestFirstWithOwnTimes)
{
    delegate.allow = false;
    // Each line keeps its own time, not the time it is sent, formatted with milliseconds.
    // 10:00:00.125 leaves as "2024-03-01 10:00:00.125", and addSecs(2) leaves as "10:00:02.125".
    const QDateTime t1 = QDateTime::fromString("2024-03-01T10:00:00.125", Qt::ISODateWithMs);
    sender().addLog("first", t1, LogLevelInfo);
    sender().addLog("second", t1.addSecs(2), LogLevelError);
    sender().checkLogs();
    EXPECT_TRUE(delegate.uploads.isEmpty());
    EXPECT_FALSE(sender().isSending());
    // A refused check leaves both lines queued, oldest first.
    EXPECT_EQ(sender().queuedLines(), (QStringList{"first", "second"}));

    delegate.allow = true;
    sender().checkLogs();
    ASSERT_EQ(delegate.uploads.size(), 1);
    const QVariantMap upload = delegate.uploads[0];
    EXPECT_EQ(upload.value("IMEI").toString(), "C02FAKE");
    EXPECT_EQ(upload.value("UUID").toString(), sender().uuid());
    const QVariantList data = upload.value("DATA").toList();
    ASSERT_EQ(data.size(), 2);
    // The entry holds exactly TIME, MESSAGE and LEVEL. LogLevelInfo leaves as unsigned 1 and
    // LogLevelError as 3.
    EXPECT_EQ(data[0].toMap(), (QVariantMap{{"TIME", "2024-03-01 10:00:00.125"}, {"MESSAGE", "first"}, {"LEVEL", 1u}}));
    EXPECT_EQ(data[1].toMap().value("TIME").toString(), "2024-03-01 10:00:02.125");
    EXPECT_EQ(data[1].toMap().value("LEVEL").toUInt(), 3u);
    // Sending moves the lines out of the queue into the batch that is out.
    EXPECT_TRUE(sender().queuedLines().isEmpty());

    // One upload at a time: a tick while it is out does nothing.
    sender().addLog("third");
    sender().checkLogs();
    EXPECT_EQ(delegate.uploads.size(), 1);
    // A RESULT of 0 is success. The next tick then sends only "third", because the delivered batch
    // is not repeated.
    delegate.answer({{"RESULT", 0}});
    sender().checkLogs();
    ASSERT_EQ(delegate.uploads.size(), 2);
    EXPECT_EQ(delegate.messages(1), QStringList{"third"});
}

// Every reply other than RESULT 0 counts as a failure, including one with no RESULT and an empty
// map. The first two failures in a row keep the batch, and it goes again ahead of the new lines.
// From the third failure in a row, the batch is dropped. A success resets the streak.
TEST_F(TraceLog, RetryThenDropFromTheThirdFailureInARow)
{
    sender().addLog("a");
    sender().checkLogs();
    delegate.answer({{"RESULT", -100}});   // failure 1: kept
    sender().addLog("b");
    sender().checkLogs();
    // The kept batch goes first, then the line added since.
    EXPECT_EQ(delegate.messages(1), (QStringList{"a", "b"}));
    delegate.answer({{"OTHER", 1}});   // failure 2 (no RESULT): kept
    sender().addLog("c");
    sender().checkLogs();
    EXPECT_EQ(delegate.messages(2), (QStringList{"a", "b", "c"}));
    delegate.answer({{"RESULT", -4}});   // failure 3: dropped
    // A pending batch size of 0 means the lines were abandoned.
    EXPECT_EQ(sender().pendingBatchSize(), 0);
    sender().addLog("d");
    sender().checkLogs();
    EXPECT_EQ(delegate.messages(3), QStringList{"d"});
    // The streak is at four, so this batch is dropped without a retry.
    delegate.answer({});   // failure 4: dropped at once
    EXPECT_EQ(sender().pendingBatchSize(), 0);

    sender().addLog("e");
    sender().checkLogs();
    delegate.answer({{"RESULT", 0}});   // success; streak resets
    sender().addLog("f");
    sender().checkLogs();
    delegate.answer({{"RESULT", -100}});   // failure 1 again: kept
    // After the success the streak starts again, so this single-line batch is kept.
    EXPECT_EQ(sender().pendingBatchSize(), 1);

    // Traced: added counts a to f, which is 6. sent counts only "e", which is 1. abandoned is a,
    // b, c plus d, which is 4. failed counts the replies -100, OTHER, -4, {} and -100, which is 5.
    // abandonedTimes counts the two drops, and sendingTimes counts all six uploads.
    const ZevLogSender::Counters c = sender().counters();
    EXPECT_EQ(c.added, 6u);
    EXPECT_EQ(c.sent, 1u);
    EXPECT_EQ(c.abandoned, 4u);
    EXPECT_EQ(c.failed, 5u);
    EXPECT_EQ(c.succeeded, 1u);
    EXPECT_EQ(c.abandonedTimes, 2u);
    EXPECT_EQ(c.sendingTimes, 6u);
    // The state line reads added/sent/abandoned, then
    // failed/abandonedTimes/succeeded/sendingTimes.
    EXPECT_TRUE(sender().logStateMessage().startsWith("Log state: 6/1/4, API: 5/2/1/6, AT: "));
}

// Unlike the mixed failures in the previous test, five -100 replies in a row drop nothing. The
// retried batch keeps growing in order.
TEST_F(TraceLog, WhileTheLoggerIsAwayTheLinesAreKeptInOrderWithinTheBound)
{
    // Five uploads that reach no logger: nothing is dropped.
    for (int tick = 0; tick < 5; ++tick) {
        sender().addLog(QStringLiteral("line %1a").arg(tick));
        sender().addLog(QStringLiteral("line %1b").arg(tick));
        sender().checkLogs();
        delegate.answer({{"RESULT", -100}});
    }
    // Five ticks of two lines each give 10 pending lines.
    EXPECT_EQ(sender().pendingBatchSize(), 10);
    sender().checkLogs();
    QStringList all;
    for (int tick = 0; tick < 5; ++tick)
        all << QStringLiteral("line %1a").arg(tick) << QStringLiteral("line %1b").arg(tick);
    EXPECT_EQ(delegate.messages(5), all);
    delegate.answer({{"RESULT", 0}});
    // sent counts lines, not uploads: all ten arrive in one success.
    EXPECT_EQ(sender().counters().sent, 10u);
    EXPECT_EQ(sender().counters().abandoned, 0u);

    // A long outage keeps the newest lines within the queue's bound.
    sender().setQueueCap(30);
    for (int tick = 0; tick < 8; ++tick) {
        for (int i = 0; i < 10; ++i) sender().addLog(QString::number(tick * 10 + i));
        sender().checkLogs();
        delegate.answer({{"RESULT", -100}});
    }
    EXPECT_EQ(sender().pendingBatchSize(), 30);
    sender().checkLogs();
    QStringList newest;
    for (int i = 50; i < 80; ++i) newest << QString::number(i);
    // The index is taken from the size, because the uploads of the first part of the test are
    // still recorded.
    EXPECT_EQ(delegate.messages(int(delegate.uploads.size()) - 1), newest);
    delegate.answer({{"RESULT", 0}});
    EXPECT_EQ(sender().counters().abandoned, 50u);
    EXPECT_FALSE(sender().logStateMessage().contains("ILB"));
}

TEST_F(TraceLog, QueueIsBoundedWhileNothingCanLeave)
{
    delegate.allow = false;
    sender().setQueueCap(100);
    // With sending refused, 250 lines into a cap of 100 keep "150" to "249". The 150 oldest are
    // counted both as overflow drops and as abandoned.
    for (int i = 0; i < 250; ++i) sender().addLog(QString::number(i));
    sender().checkLogs();
    const QStringList lines = sender().queuedLines();
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.first(), "150");   // the newest are kept
    EXPECT_EQ(lines.last(), "249");
    EXPECT_EQ(sender().numberOfOverflowDroppedLogs(), 150u);
    EXPECT_EQ(sender().counters().abandoned, 150u);
    EXPECT_FALSE(sender().logStateMessage().contains("ILB"));
}

TEST_F(TraceLog, LinesFromManyThreadsAllArrive)
{
    std::vector<std::thread> threads;
    // Eight threads each add 500 lines to the shared instance at once. No checkLogs runs, so all
    // 4000 must still be queued.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i)
                ZevLogSender::sharedInstance().addLog(QStringLiteral("%1-%2").arg(t).arg(i), 2u);
        });
    for (auto &th : threads) th.join();
    const QStringList lines = sender().queuedLines();
    EXPECT_EQ(lines.size(), 4000);
    // Each thread's lines keep their order.
    for (int t = 0; t < 8; ++t) {
        int last = -1;
        for (const QString &line : lines) {
            // The prefix "t-" cannot match another thread, because t is a single digit from 0 to
            // 7.
            if (!line.startsWith(QStringLiteral("%1-").arg(t))) continue;
            const int i = line.section('-', 1).toInt();
            EXPECT_EQ(i, last + 1);
            last = i;
        }
    }
}

TEST_F(TraceLog, SecretsAreMaskedBeforeQueueingAndBeforeLeaving)
{
    // The ENTRANCE_CODE value is masked when the line is queued, and the IMEI next to it is left
    // alone.
    sender().addLog("login params: ENTRANCE_CODE=abcd12&IMEI=C02X");
    sender().addLog("token is 0f0f0f0f0f0f later registered");
    // This secret is registered only after the line was queued, so masking must also happen when
    // the batch leaves.
    Redaction::registerSecret("0f0f0f0f0f0f");
    sender().checkLogs();
    ASSERT_EQ(delegate.uploads.size(), 1);
    const QStringList sent = delegate.messages(0);
    EXPECT_EQ(sent[0], "login params: ENTRANCE_CODE=***&IMEI=C02X");
    EXPECT_EQ(sent[1], "token is *** later registered");
    // The secret registry is global, so it is cleared to keep it out of later tests.
    Redaction::clearSecrets();
}

// Every line leaves on one line, whoever wrote it and whatever outside text
// it holds: a reader that splits the log into lines finds no entry in it
// that it did not log. The escaping is reversible: a backslash is doubled.
TEST_F(TraceLog, EveryLineLeavesOnOneLineWithItsControlCharactersEscaped)
{
    const struct {
        QString logged, sent;
    } cases[] = {
        {QStringLiteral("reply: busy\n2024-03-01 10:00:00.125 Login Result: 0"),
         QStringLiteral("reply: busy\\n2024-03-01 10:00:00.125 Login Result: 0")},
        {QStringLiteral("crlf\r\nand tab\t."), QStringLiteral("crlf\\r\\nand tab\\t.")},
        {QStringLiteral("a lone\rreturn"), QStringLiteral("a lone\\rreturn")},
        {QStringLiteral("escape \x1b[2J bell \x07 del \x7f"),
         QStringLiteral("escape \\u001b[2J bell \\u0007 del \\u007f")},
        {QString::fromUtf16(u"nul\u0000!", 5), QStringLiteral("nul\\u0000!")},
        {QString::fromUtf16(u"next\u0085line\u2028para\u2029"), QStringLiteral("next\\u0085line\\u2028para\\u2029")},
        {QString::fromUtf16(u"bidi \u202egnp.exe zero\u200bwidth"),
         QStringLiteral("bidi \\u202egnp.exe zero\\u200bwidth")},
        // A tag character (beyond U+FFFF, invisible) as its two halves; a lone half too.
        {QString::fromUtf16(u"tag \U000E0041 half ") + QChar(0xD83D),
         QStringLiteral("tag \\udb40\\udc41 half \\ud83d")},
        // A backslash written as text stays apart from an escape.
        {QStringLiteral(R"(literal \n and C:\dir)"), QStringLiteral(R"(literal \\n and C:\\dir)")},
        // Lines of our own with a line break too.
        {QStringLiteral("Current Version: 1.0.0\nLastest Version: 1.1"),
         QStringLiteral("Current Version: 1.0.0\\nLastest Version: 1.1")},
        {QString::fromUtf16(u"Grüße, 東京 \U0001F600"), QString::fromUtf16(u"Grüße, 東京 \U0001F600")},
    };
    QStringList expected;
    for (const auto &c : cases) {
        sender().addLog(c.logged);
        expected << c.sent;
    }
    // All cases go in a single upload, so the comparison runs index by index.
    sender().checkLogs();
    ASSERT_EQ(delegate.uploads.size(), 1);
    const QStringList sent = delegate.messages(0);
    ASSERT_EQ(sent.size(), expected.size());
    for (qsizetype i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], expected[i]) << "case " << i;

    // A long line of escapes is cut between two of them, never inside one.
    sender().removeAllLogs();
    sender().addLog(QString(20000, QChar(0x1b)));
    const QString cut = sender().queuedLines().value(0);
    EXPECT_LE(cut.size(), Redaction::MaxTraceLineChars);
    const qsizetype marker = cut.indexOf(QStringLiteral(" [... "));
    ASSERT_GT(marker, 0) << qPrintable(cut.right(40));
    // left(marker) can equal marker/6 whole escapes only if the cut falls on a multiple of six. A
    // cut inside an escape makes the lengths differ.
    EXPECT_EQ(cut.left(marker), QStringLiteral("\\u001b").repeated(marker / 6)) << qPrintable(cut.mid(marker - 12, 40));
}

// A masked value ends where the value ends, at every stage that masks: when
// the line is queued, and when it leaves (with the secrets known by then),
// after it was put on one line. The text after it arrives whole.
TEST_F(TraceLog, AMaskedValueEndsWhereItsValueEndsAtEveryStage)
{
    // 16 characters repeated 190 times give 3,040 characters. They must arrive whole, so a mask
    // that runs to the end of the line would fail.
    const QString longReply = QStringLiteral("<p>status ok</p>").repeated(190);   // 3,040 characters
    const struct {
        const char *what;
        QString logged;
        QString learntLater;   // registered after the line was queued
        QString sent;
    } cases[] = {
        {"tabs",
         QStringLiteral("token=abc\tstatus=ok\tprice=12000"),
         {},
         QStringLiteral(R"(token=***\tstatus=ok\tprice=12000)")},
        {"a long reply after line breaks",
         QStringLiteral("Current Version: 1.0.0\nLastest Version: token=abc\r\n") + longReply,
         {},
         QStringLiteral(R"(Current Version: 1.0.0\nLastest Version: token=***\r\n)") + longReply},
        {"line separator",
         QString::fromUtf16(u"token=abc\u2028status=ok"),
         {},
         QStringLiteral(R"(token=***\u2028status=ok)")},
        {"next line",
         QString::fromUtf16(u"EXAM_TOKEN=abc\u0085status=ok"),
         {},
         QStringLiteral(R"(EXAM_TOKEN=***\u0085status=ok)")},
        {"a line break written as a JSON escape",
         QStringLiteral(R"(reply: {"next":"/cb?token=abc\nstatus=ok"})"),
         {},
         QStringLiteral(R"(reply: {"next":"/cb?token=***\\nstatus=ok"})")},
        {"a percent-encoded address inside another",
         QStringLiteral("moved to https://a.test/r?next=%2Fcb%3Fuser%3Dop%26password%3Dhunter2%26step%3D2"),
         {},
         QStringLiteral("moved to https://a.test/r?next=%2Fcb%3Fuser%3Dop%26password%3D***%26step%3D2")},
        {"a percent-encoded token holding a comma",
         QStringLiteral("go=%2Fs%3Faccess_token%3Dab%2Ccd%26x%3D1 end"),
         {},
         QStringLiteral("go=%2Fs%3Faccess_token%3D***%26x%3D1 end")},
        {"a secret learnt after queueing, held escaped", QString::fromUtf16(u"code ab\u0085cd\u00e9! ok"),
         QString::fromUtf16(u"ab\u0085cd\u00e9!"), QStringLiteral("code *** ok")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Redaction::clearSecrets();
        sender().addLog(c.logged);
        if (!c.learntLater.isEmpty()) Redaction::registerSecret(c.learntLater);
        sender().checkLogs();
        ASSERT_EQ(delegate.uploads.size(), 1);
        EXPECT_EQ(delegate.messages(0), QStringList{c.sent});
        // The upload is answered with success so nothing is retried, and the list is cleared so
        // the next case reads upload 0.
        delegate.answer({{"RESULT", 0}});
        delegate.uploads.clear();
    }
    Redaction::clearSecrets();
}

// start() turns on timed checking and stop() turns it off without emptying the queue. No upload
// arrives within 1.2 s while stopped, and after restarting the kept line goes out within 2.5 s.
TEST_F(TraceLog, StopKeepsTheQueueAndStartSendsIt)
{
    sender().start();
    EXPECT_TRUE(sender().isChecking());
    sender().stop();
    EXPECT_FALSE(sender().isChecking());
    sender().addLog("kept");
    QTest::qWait(1200);
    EXPECT_TRUE(delegate.uploads.isEmpty());
    sender().start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.uploads.isEmpty(); }, 2500));
    EXPECT_EQ(delegate.messages(0), QStringList{"kept"});
}

// ---- the application's delegate against the stand-in's logger ----------------

TEST(TraceLogUpload, BatchesReachTheLoggerOnceASecondWithTheFixedFields)
{
    // This test is not a fixture test: it resets the singleton itself and talks to StandIn over
    // HTTP through AppLogDelegate.
    StandIn standIn;
    ASSERT_TRUE(standIn.start());
    standIn.applySettings();
    ZevLogSender &sender = ZevLogSender::sharedInstance();
    sender.resetForTesting();

    QString serial;   // unknown at first
    // The provider captures serial by reference. While serial is empty, nothing is uploaded, and
    // once it is set, the next timed check sends the waiting line.
    AppLogDelegate::setFactsProvider([&serial] {
        return ReportFacts{serial, QStringLiteral("MacBook Pro"), std::nullopt};
    });
    AppLogDelegate::install();
    sender.addLog("before the serial", LogLevelInfo);
    QTest::qWait(1300);
    EXPECT_TRUE(standIn.requests("/logger/api/upload_log").isEmpty());

    serial = QStringLiteral("C02TRACE01");
    ASSERT_TRUE(standIn.waitForRequests("/logger/api/upload_log", 1, 3000));
    sender.addLog("second batch", LogLevelWarning);
    ASSERT_TRUE(standIn.waitForRequests("/logger/api/upload_log", 2, 3000));

    const QJsonArray uploads = standIn.requests("/logger/api/upload_log");
    const QJsonObject first = uploads.at(0).toObject().value("json").toObject();
    EXPECT_EQ(first.value("TYPE").toString(), "QMV");
    EXPECT_EQ(first.value("OS").toString(), "OSX");
    // The serial fills both IMEI and SERIAL.
    EXPECT_EQ(first.value("IMEI").toString(), "C02TRACE01");
    EXPECT_EQ(first.value("SERIAL").toString(), "C02TRACE01");
    EXPECT_EQ(first.value("MODEL").toString(), "MacBook Pro");
    EXPECT_EQ(first.value("BUNDLE_ID").toString(), AppLogDelegate::bundleIdentifier());
    EXPECT_EQ(first.value("UUID").toString(), sender.uuid());
    EXPECT_EQ(first.value("DATA").toArray().at(0).toObject().value("MESSAGE").toString(), "before the serial");
    const QJsonObject second = uploads.at(1).toObject().value("json").toObject();
    EXPECT_EQ(second.value("UUID").toString(), sender.uuid());
    EXPECT_EQ(second.value("DATA").toArray().at(0).toObject().value("MESSAGE").toString(), "second batch");

    // Lines every 100 ms leave in batches, one a second.
    standIn.reset();
    // 30 lines, one every 100 ms, plus a 1.2 s wait, must leave in 2 to 5 uploads. Consecutive
    // uploads are at least 0.7 s apart by StandIn's timestamps, and all 30 lines arrive exactly
    // once.
    for (int i = 0; i < 30; ++i) {
        sender.addLog(QStringLiteral("steady %1").arg(i));
        QTest::qWait(100);
    }
    QTest::qWait(1200);
    const QJsonArray steady = standIn.requests("/logger/api/upload_log");
    EXPECT_GE(steady.size(), 2);
    EXPECT_LE(steady.size(), 5);
    int lines = 0;
    for (int i = 0; i < steady.size(); ++i) {
        lines += steady.at(i).toObject().value("json").toObject().value("DATA").toArray().size();
        if (i > 0) {
            EXPECT_GE(steady.at(i).toObject().value("time").toDouble()
                          - steady.at(i - 1).toObject().value("time").toDouble(),
                      0.7);
        }
    }
    EXPECT_EQ(lines, 30);

    // A failing logger: the batch comes again with the new lines.
    standIn.reset();
    // The scripted 503 fails the first upload. The second upload carries the retried line first,
    // then the new one.
    standIn.script({{"path", "/logger/api/upload_log"}, {"status", 503}});
    sender.addLog("retried");
    ASSERT_TRUE(standIn.waitForRequests("/logger/api/upload_log", 1, 3000));
    sender.addLog("appended");
    ASSERT_TRUE(standIn.waitForRequests("/logger/api/upload_log", 2, 3000));
    QStringList messages;
    for (const QJsonValue &line :
         standIn.requests("/logger/api/upload_log").at(1).toObject().value("json").toObject().value("DATA").toArray())
        messages << line.toObject().value("MESSAGE").toString();
    EXPECT_EQ(messages, (QStringList{"retried", "appended"}));

    sender.resetForTesting();
    // The provider is cleared after the reset, while serial is still in scope.
    AppLogDelegate::setFactsProvider({});
}

TEST_F(TraceLog, LongLinesAreCutWithAMarkerAndStillMasked)
{
    Redaction::clearSecrets();
    Redaction::registerSecret(QStringLiteral("s3cr3t-in-a-long-line"));
    // The line is over 8 million characters. The secret near its start must be masked, and the
    // line must still be cut below the limit, ending in the marker.
    const QString huge = QStringLiteral("reply s3cr3t-in-a-long-line ") + QString(8 * 1024 * 1024, QLatin1Char('x'));
    sender().addLog(huge);
    sender().addLog(QStringLiteral("short line"));
    const QStringList lines = sender().queuedLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_LE(lines[0].size(), Redaction::MaxTraceLineChars);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("reply *** xxx")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("characters cut]")));
    // A huge line does not disturb the line queued after it.
    EXPECT_EQ(lines[1], "short line");
    Redaction::clearSecrets();

    // The marker names what was cut; text that fits is left alone.
    struct Case {
        qsizetype length, max;
        bool cut;
    };
    // Text that fits is returned unchanged. Otherwise the result fits max, and the marker counts
    // exactly the removed characters. For example, 100 into 40 with 16 kept reads " [... 84
    // characters cut]", which is 24 characters, for 40 in all.
    for (const Case c : {Case{10, 10, false}, Case{100, 40, true}, Case{100000, 64, true}, Case{5000, 4096, true}}) {
        const QString out = Redaction::bounded(QString(c.length, QLatin1Char('a')), c.max);
        EXPECT_LE(out.size(), c.max);
        if (!c.cut) {
            EXPECT_EQ(out.size(), c.length);
            continue;
        }
        const qsizetype kept = out.indexOf(QLatin1String(" [... "));
        ASSERT_GE(kept, 0) << c.length;
        EXPECT_TRUE(out.endsWith(QStringLiteral(" [... %1 characters cut]").arg(c.length - kept)));
    }
}
