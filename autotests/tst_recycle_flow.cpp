// The recycling partner's flow in its container against the stand-in: all
// eight pages in turn, each request as the partner reads it, the refusals and
// failures that keep a page where it is, the agreement download with hostile
// names, and the customer's data kept out of every log line.
#include "autotests/support/StandIn.h"
#include "autotests/support/StandInSuite.h"
#include "autotests/support/UiExam.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Quitting.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include "flows/ConfirmPriceViewController.h"
#include "flows/ConfirmTestResultViewController.h"
#include "flows/CustomerInfoViewController.h"
#include "flows/EvaluateViewController.h"
#include "flows/PartnerRequest.h"
#include "flows/RecycleDocument.h"
#include "flows/RecycleResultViewController.h"
#include "flows/RecycleTabviewController.h"
#include "flows/RecycleviewController.h"
#include "flows/SMSVerificationViewController.h"
#include "flows/UploadIdPhotoViewController.h"
#include "platform/CameraFrames.h"
#include "platform/sim/SimPlatform.h"
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

const QString kDataPath = QStringLiteral("/pelmora/app/notebook/post/recycle/data");
const QString kPicturesPath = QStringLiteral("/pelmora/app/api/post_idcard_picture_pelmora_watermark");
const QString kPrintCodePath = QStringLiteral("/pelmora/app/notebook/get/print/code");
const QString kExportPath = QStringLiteral("/pelmora-docs/prints/export");

// A camera that shows a card-like picture a few times a second.
class FakeCamera : public CameraFrames {
public:
    bool start(const QString &, QObject *context, std::function<void(const QImage &)> frame, QString *) override
    {
        stop(context);
        auto *timer = new QTimer(context);
        timer->setInterval(30);
        QObject::connect(timer, &QTimer::timeout, context, [this, frame] {
            QImage img(320, 200, QImage::Format_RGB32);
            img.fill(QColor(30 + (m_frames++ % 200), 120, 200));
            QPainter p(&img);
            p.fillRect(40, 40, 120, 80, Qt::white);
            frame(img);
        });
        timer->start();
        m_timers.insert(context, timer);
        ++starts;
        return true;
    }
    void stop(QObject *context) override
    {
        if (QPointer<QTimer> t = m_timers.take(context)) t->deleteLater();
    }
    int running() const
    {
        int n = 0;
        for (const auto &t : m_timers)
            if (t) ++n;
        return n;
    }
    int starts = 0;

private:
    QHash<QObject *, QPointer<QTimer>> m_timers;
    int m_frames = 0;
};

// The simulated Mac with the fake camera, or with no camera at all.
class CameraMachine : public Backend {
public:
    CameraMachine(Backend &rest, CameraFrames *camera)
    {
        provideAllOf(rest);
        if (camera) provide<CameraFrames>(*camera);
        else withdraw<CameraFrames>();
    }
};

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList g_console;
void captureConsole(QtMsgType, const QMessageLogContext &, const QString &message) { g_console << message; }

class RecycleFlow : public StandInSuite {
protected:
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        UiExam::reset();
        ASSERT_TRUE(UiExam::loadMachine());
        UiExam::setUpExam(UiExam::macBookProItems());
        AppDelegate &d = AppDelegate::shared();
        // Two items passed, one failed, the rest not tested; the questionnaire
        // answered (its row passed).
        for (int code : UiExam::macBookProItems()) d.ExamResult.insert(QString::number(code), -1);
        d.ExamResult.insert("1001", 1);
        d.ExamResult.insert("1002", 1);
        d.ExamResult.insert("1003", 0);
        for (const char *key : {"Keyboard", "TouchPad", "QuarrowCosmetics"}) d.setRowStatus(d.rowOfKey(key), 1);
        d.setRowStatus(d.rowOfKey("Camera"), 0);
        ASSERT_TRUE(m_docs.isValid());
        RecycleDocument::setDocumentsFolderForTesting(m_docs.filePath("Documents"));
        m_sim = Platform::install(nullptr);
        ASSERT_NE(dynamic_cast<SimPlatform *>(m_sim.get()), nullptr);
        desktop().openedUrls.clear();
        Platform::install(std::make_unique<CameraMachine>(*m_sim, withCamera() ? &m_camera : nullptr));
    }
    void TearDown() override
    {
        m_container.reset();
        PartnerRequest::setTimeoutForTesting(0);
        if (m_sim) Platform::install(std::move(m_sim));
        RecycleDocument::setDocumentsFolderForTesting({});
        Redaction::clearSecrets();
        UiExam::reset();
    }
    virtual bool withCamera() const { return true; }
    // The simulated Mac's desktop under the test machine (opened documents).
    SimDesktop &desktop() { return static_cast<SimPlatform *>(m_sim.get())->simDesktop(); }

    RecycleTabviewController &container()
    {
        if (!m_container) {
            m_container = std::make_unique<RecycleTabviewController>();
            m_container->resize(1200, 900);
            m_container->show();
        }
        return *m_container;
    }
    void goTo(int tab)
    {
        NotificationCenter::defaultCenter().post("RecycleTabUpdated", {{"tab", tab}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return container().selectedIndex() == tab; }, 2000)) << tab;
    }
    // Waits until the recorded requests of path reach count, then a moment
    // for the reply to be handled.
    QJsonArray waitFor(const QString &path, int count)
    {
        EXPECT_TRUE(s_standIn->waitForRequests(path, count, 8000)) << path.toStdString() << " " << count;
        QTest::qWait(150);
        return s_standIn->requests(path);
    }
    QJsonArray actions(const QString &action)
    {
        QJsonArray out;
        for (const QJsonValue &r : s_standIn->requests(kDataPath))
            if (r["json"]["actionCode"] == action) out.append(r);
        return out;
    }
    bool waitForAction(const QString &action, int count)
    {
        const bool ok = QTest::qWaitFor([&] { return actions(action).size() >= count; }, 8000);
        QTest::qWait(150);
        return ok;
    }
    QStringList alertMessages()
    {
        QStringList m;
        for (const AlertSpec &a : Alerts::history()) m << a.message;
        return m;
    }
    bool stays(int tab, int ms = 300)
    {
        QTest::qWait(ms);
        return container().selectedIndex() == tab;
    }
    // The order and user the agreement is fetched for.
    static void orderForTheAgreement()
    {
        AppDelegate::shared().orderID = PartnerId(5);
        AppDelegate::shared().userID = PartnerId("u-5");
    }
    // The agreement page against a document host whose whole answer is raw,
    // over an earlier copy: kept (whole stored byte for byte and opened) or
    // refused (Retry offered, the earlier copy as it was, the reason logged:
    // the one given, else any).
    // A later answer serves the requests after the first (a followed redirect).
    void expectAgreement(const QByteArray &raw, const QByteArray &whole, bool kept, const QString &reason = {},
                         const QByteArray &later = {});
    // The same against the document host at base.
    void expectAgreementFrom(const QString &base, const QByteArray &whole, bool kept, const QString &reason);

    FakeCamera m_camera;
    std::unique_ptr<Backend> m_sim;
    std::unique_ptr<RecycleTabviewController> m_container;
    QTemporaryDir m_docs;
};

}   // namespace

TEST_F(RecycleFlow, AllEightPagesAgainstThePartner)
{
    // Everything that leaves as text: the logger's uploads and the console.
    ZevLogSender &sender = ZevLogSender::sharedInstance();
    sender.resetForTesting();
    g_console.clear();
    // Under the redacting handler, which passes on what it lets out.
    QtMessageHandler previous = qInstallMessageHandler(captureConsole);
    AppLogDelegate::setFactsProvider([] { return ReportFacts{"C02RECYCLE1", "MacBook Pro", std::nullopt}; });
    AppLogDelegate::install();

    QStringList posted;
    QObject observer;
    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, &observer,
                     [&](const QString &name, const QVariantMap &) { posted << name; });

    RecycleTabviewController &c = container();
    ASSERT_EQ(c.count(), 8);
    ASSERT_EQ(c.selectedIndex(), 0);

    // ---- 0: store code. Empty: refused here, nothing sent.
    RecycleviewController *store = c.ChooseStoreTab();
    store->StartButton()->click();
    EXPECT_EQ(alertMessages(), QStringList{Localized::text("Store_Code_ALERT")});
    // A code the partner does not know: the same alert, the field emptied.
    store->StoreCodeField()->setText("0000");
    QTest::keyClick(store->StoreCodeField(), Qt::Key_Return);   // Return presses Start
    waitFor(kDataPath, 1);
    EXPECT_TRUE(stays(0));
    EXPECT_EQ(alertMessages().size(), 2);
    EXPECT_TRUE(store->StoreCodeField()->text().isEmpty());
    // A failing service: a message, and Start can be pressed again.
    s_standIn->script({{"path", kDataPath}, {"status", 502}, {"json", QJsonObject{{"result", 0}}}, {"times", 1}});
    store->StoreCodeField()->setText("S-17");
    store->StartButton()->click();
    EXPECT_FALSE(store->StartButton()->isEnabled()) << "one order per press";
    waitFor(kDataPath, 2);
    EXPECT_TRUE(stays(0));
    EXPECT_EQ(alertMessages().last(), Localized::text("Recycle_Store_Code_Failed"));
    EXPECT_TRUE(store->StartButton()->isEnabled());
    store->StartButton()->click();
    QJsonArray storeRequests = waitFor(kDataPath, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 1; }, 3000));
    const QJsonObject storeBody = storeRequests.last()["json"].toObject();
    EXPECT_EQ(storeBody["store_code"], "S-17");
    EXPECT_EQ(storeBody["pass"].toArray().size(), 2);
    EXPECT_EQ(storeBody["exams"], QJsonArray{1003});
    EXPECT_EQ(storeRequests.last()["headers"]["Accept"], "application/json");
    // The ids keep the partner's types: a number and a text.
    const AppDelegate &d = AppDelegate::shared();
    EXPECT_TRUE(d.orderID.isNumber());
    EXPECT_TRUE(d.userID.value().isString());
    EXPECT_EQ(d.EvaluatedPrice, 15800.0);

    // ---- 1: evaluated price.
    EvaluateViewController *evaluate = c.EvaluatePriceTab();
    EXPECT_FALSE(evaluate->PriceLabel()->text().isEmpty());
    EXPECT_TRUE(
        evaluate->summary().TestStatusLabel->text().startsWith(QString::number(UiExam::macBookProItems().size() - 2)));
    EXPECT_EQ(evaluate->summary().ExteriorStatusLabel->text(), Localized::text("failedExterior"));
    evaluate->NextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 2; }, 2000));

    // ---- 2: recovery price, read from the leading number.
    c.EnterPriceTab()->PriceTextField()->setText("1200.50 TWD");
    c.EnterPriceTab()->NextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 3; }, 2000));
    EXPECT_EQ(d.RecoveryPrice, 1200.5);

    // ---- 3: summary.
    ConfirmTestResultViewController *summary = c.ComfirmResultTab();
    ASSERT_EQ(summary->ResultTable()->rowCount(), 5);
    EXPECT_EQ(summary->ResultInfoArray().at(1), QStringLiteral("%1 %2")
                                                    .arg(UiExam::macBookProItems().size() - 2)
                                                    .arg(Localized::text("NumberOfTestNotPassed")));
    EXPECT_EQ(summary->ResultInfoArray().at(4), Localized::text("NoChargerNoBox"));
    EXPECT_FALSE(summary->PriceLabel()->text().isEmpty());
    summary->NextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 4; }, 2000));

    // ---- 4: customer data. Next waits for the five fields; the remark does not count.
    CustomerInfoViewController *customer = c.CustomerInfoTab();
    const QStringList typed{"Mei-Ling Chang", "No. 88 Harbour Road, Keelung", "F223456789", "0987654321",
                            "meiling.chang@example.tw"};
    EXPECT_FALSE(customer->NextButton()->isEnabled());
    customer->RemarkTF()->setText("scratched lid");
    QList<QLineEdit *> fields{customer->NameTF(), customer->AddressTF(), customer->IDNumberTF(), customer->PhoneTF(),
                              customer->EmailTF()};
    for (int i = 0; i < fields.size(); ++i) {
        EXPECT_FALSE(customer->NextButton()->isEnabled()) << i;
        QTest::keyClicks(fields[i], typed[i]);
    }
    EXPECT_TRUE(customer->NextButton()->isEnabled());
    // A refused profile: no SMS is asked for, and the data page comes back.
    s_standIn->script({{"path", kDataPath}, {"json", QJsonObject{{"result", -4}}}, {"times", 1}});
    customer->NextButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 5; }, 2000)) << "SMS page before the reply";
    ASSERT_TRUE(waitForAction("profile", 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 4; }, 3000));
    EXPECT_EQ(alertMessages().last(), Localized::text("Recycle_Profile_Failed"));
    EXPECT_EQ(actions("send_sms_code").size(), 0);
    // Accepted: the SMS request follows the profile's reply.
    customer->NextButton()->click();
    ASSERT_TRUE(waitForAction("send_sms_code", 1));
    const QJsonObject profile = actions("profile").last()["json"].toObject();
    EXPECT_EQ(profile["username"], typed[0]);
    EXPECT_EQ(profile["ssn"], typed[2]);
    EXPECT_EQ(profile["gender"], "M");
    EXPECT_FALSE(profile.contains("remark"));
    EXPECT_EQ(d.PhoneNum, typed[3]);

    // ---- 5: SMS code.
    SMSVerificationViewController *sms = c.SmsVerificationTab();
    EXPECT_EQ(c.selectedIndex(), 5);
    EXPECT_TRUE(sms->phoneNumberLabel()->text().endsWith(typed[3]));
    EXPECT_TRUE(sms->isCounting());
    EXPECT_FALSE(sms->ResendSMSButton()->isEnabled());
    EXPECT_FALSE(sms->NextButton()->isEnabled());
    sms->SMSCodeTF()->setText("abc");
    sms->NextButton()->click();
    ASSERT_TRUE(waitForAction("verify_code", 1));
    EXPECT_TRUE(stays(5));
    EXPECT_EQ(alertMessages().last(), Localized::text("SMS_Code_Error"));
    EXPECT_EQ(sms->SMSCodeTF()->text(), "abc");
    const QString code = actions("send_sms_code").last()["sms_code_sent"].toString();
    ASSERT_EQ(code.size(), 6);
    sms->SMSCodeTF()->setText(code);
    QTest::keyClick(sms->SMSCodeTF(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 6; }, 4000));
    EXPECT_FALSE(sms->isCounting()) << "the wait stops when the page is left";

    // ---- 6: identity-card photos.
    UploadIdPhotoViewController *photos = c.UploadIdTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return photos->isCapturing(); }, 2000));
    QTest::qWait(100);   // a frame or two
    EXPECT_FALSE(photos->NextButton()->isEnabled());
    photos->Shutter1()->click();
    EXPECT_FALSE(photos->frontIdData().isEmpty());
    EXPECT_FALSE(photos->NextButton()->isEnabled()) << "the front alone is not enough";
    photos->Shutter2()->click();
    ASSERT_TRUE(photos->NextButton()->isEnabled());
    EXPECT_TRUE(photos->frontIdData().startsWith("\xff\xd8\xff"));
    // A dropped connection: a message, the spinner stops, Next sends again.
    s_standIn->script({{"path", kPicturesPath}, {"close", true}, {"times", 6}});
    photos->NextButton()->click();
    EXPECT_TRUE(photos->SpinningIndicator()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photos->SpinningIndicator()->isVisible(); }, 20000));
    EXPECT_TRUE(stays(6));
    EXPECT_EQ(alertMessages().last(), Localized::text("Recycle_Upload_Failed"));
    EXPECT_TRUE(photos->NextButton()->isEnabled());
    // The reset drops the record: keep the logger's uploads so far.
    QTest::qWait(1200);
    QJsonArray loggerUploads = s_standIn->requests("/logger/api/upload_log");
    s_standIn->reset();
    photos->NextButton()->click();
    const QJsonArray uploads = waitFor(kPicturesPath, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 7; }, 4000));
    const QJsonObject upload = uploads.last()["json"].toObject();
    EXPECT_EQ(upload["api_recycleId"], d.orderID.value());
    EXPECT_EQ(upload["user_id"], d.userID.value());
    EXPECT_EQ(upload["fpic_orient"], 0);
    EXPECT_FALSE(uploads.last().toObject().contains("error")) << uploads.last()["error"].toString().toStdString();
    EXPECT_EQ(m_camera.running(), 0) << "the camera stops with the page";
    EXPECT_TRUE(photos->frontIdData().isEmpty()) << "no photo stays once the page is left";

    // ---- 7: print code and agreement, opened.
    RecycleResultViewController *finish = c.FinishTab();
    const QJsonArray exports = waitFor(kExportPath, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 1; }, 4000));
    const QJsonObject printRequest = s_standIn->requests(kPrintCodePath).last().toObject();
    EXPECT_EQ(printRequest["json"]["order_id"], d.orderID.value());
    EXPECT_EQ(printRequest["json"]["user_id"], d.userID.value());
    EXPECT_TRUE(exports.last()["body"].toString().startsWith("print_code=P"));
    EXPECT_FALSE(exports.last()["headers"].toObject().contains("Accept"));
    const QString stored = desktop().openedUrls.last().toLocalFile();
    EXPECT_TRUE(stored.startsWith(m_docs.filePath("Documents/PDF/agreement-P"))) << stored.toStdString();
    EXPECT_EQ(finish->DocumentStatusLabel()->text(), Localized::text("RecycleDocumentOpened"));

    // Back to the photos: none kept, Next off until both are taken again.
    finish->PreviousButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 6; }, 2000));
    EXPECT_TRUE(photos->frontIdData().isEmpty() && photos->backIdData().isEmpty());
    EXPECT_FALSE(photos->NextButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return photos->isCapturing(); }, 2000));
    QTest::qWait(100);
    photos->Shutter1()->click();
    photos->Shutter2()->click();
    photos->NextButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 7; }, 4000));
    // Every showing asks again: the new copy replaces the old and opens.
    waitFor(kPrintCodePath, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 2; }, 4000));
    EXPECT_EQ(filesUnder(m_docs.path()).size(), 2) << "one file per print code";

    finish->FinishButton()->click();
    EXPECT_TRUE(posted.contains("RecycleComplete"));
    EXPECT_TRUE(stays(7));

    // Every request was one the partner reads.
    for (const QString &path : {kDataPath, kPicturesPath, kPrintCodePath, kExportPath})
        for (const QJsonValue &r : s_standIn->requests(path))
            EXPECT_FALSE(r.toObject().contains("error"))
                << path.toStdString() << ": " << r["error"].toString().toStdString();

    // None of the customer's values left in a log line.
    qWarning("console check: %s", qPrintable(QStringLiteral("{\"phone\":\"%1\"}").arg(typed[3])));
    // The lines may leave in more than one batch.
    QByteArray uploadsRecord;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QJsonArray all = loggerUploads;
            for (const QJsonValue &u : s_standIn->requests("/logger/api/upload_log")) all.append(u);
            uploadsRecord = QJsonDocument(all).toJson();
            return uploadsRecord.contains("post profile");
        },
        60000))
        << "the flow's trace lines were uploaded";
    const QString console = g_console.join('\n');
    EXPECT_TRUE(console.contains("console check"));
    QStringList secrets = typed;
    secrets << code << QString::fromLatin1(upload["front_pic"].toString().mid(23, 40).toLatin1());
    for (const QString &value : secrets) {
        EXPECT_FALSE(uploadsRecord.contains(value.toUtf8())) << value.toStdString();
        EXPECT_FALSE(console.contains(value)) << value.toStdString();
    }
    qInstallMessageHandler(previous);
    sender.resetForTesting();
    AppLogDelegate::setFactsProvider({});
}

TEST_F(RecycleFlow, StoreCodeRepliesThatAreNoAnswerShowAMessage)
{
    struct Case {
        const char *what;
        QJsonObject rule;
    } cases[] = {
        {"HTTP error", {{"status", 500}, {"json", QJsonObject{{"result", 0}, {"order_id", 1}, {"user_id", 2}}}}},
        {"empty", {{"empty", true}}},
        {"not JSON", {{"raw", "<html>maintenance</html>"}}},
        {"no result", {{"json", QJsonObject{{"order_id", 1}, {"user_id", 2}}}}},
        {"result as text", {{"json", QJsonObject{{"result", "0"}, {"order_id", 1}, {"user_id", 2}}}}},
        {"no order", {{"json", QJsonObject{{"result", 0}, {"user_id", 2}}}}},
        {"dropped", {{"close", true}}},
        {"cut short", {{"json", QJsonObject{{"result", 0}, {"order_id", 1}, {"user_id", 2}}}, {"length", 1000}}},
        // Never silent for long, but not whole by the time-out.
        {"trickling", {{"json", QJsonObject{{"result", 0}, {"order_id", 1}, {"user_id", 2}}}, {"trickle", 0.5}}},
    };
    PartnerRequest::setTimeoutForTesting(1500);
    RecycleTabviewController &c = container();
    RecycleviewController *store = c.ChooseStoreTab();
    for (const Case &k : cases) {
        s_standIn->reset();
        Alerts::clearHistory();
        QJsonObject rule = k.rule;
        rule.insert("path", kDataPath);
        s_standIn->script(rule);
        store->StoreCodeField()->setText("S-1");
        store->StartButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Alerts::history().isEmpty(); }, 20000)) << k.what;
        EXPECT_EQ(alertMessages(), QStringList{Localized::text("Recycle_Store_Code_Failed")}) << k.what;
        EXPECT_TRUE(stays(0, 100)) << k.what;
        EXPECT_TRUE(store->StartButton()->isEnabled()) << k.what;
        EXPECT_FALSE(AppDelegate::shared().orderID.isNumber()) << k.what;
    }
}

TEST_F(RecycleFlow, EachPressPutsOneRequestOnTheWireWhenTheConnectionDrops)
{
    AppDelegate &d = AppDelegate::shared();
    d.orderID = PartnerId(70001);
    d.userID = PartnerId("u-1");
    RecycleTabviewController &c = container();
    const auto alerted = [&](const char *key) {
        return [this, key] { return alertMessages().contains(Localized::text(key)); };
    };
    const auto documentStatus = [&](const char *key) {
        return [&c, key] { return c.FinishTab()->DocumentStatusLabel()->text() == Localized::text(key); };
    };
    const auto photosTaken = [&] {
        goTo(6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.UploadIdTab()->isCapturing(); }, 2000));
        QTest::qWait(100);
        c.UploadIdTab()->Shutter1()->click();
        c.UploadIdTab()->Shutter2()->click();
    };
    struct Case {
        const char *what;
        QString path, action;   // the request dropped (action: the recycle data's "actionCode")
        QList<QJsonObject> before;   // replies to requests that come first
        std::function<void()> press;
        std::function<bool()> failed;   // what the operator sees
    } cases[] = {
        {"store code",
         kDataPath,
         "enter_store_code",
         {},
         [&] {
             goTo(0);
             c.ChooseStoreTab()->StoreCodeField()->setText("S-1");
             c.ChooseStoreTab()->StartButton()->click();
         },
         alerted("Recycle_Store_Code_Failed")},
        {"send_sms_code after the profile",
         kDataPath,
         "send_sms_code",
         {QJsonObject{{"json", QJsonObject{{"result", 0}}}}},
         [&] {
             goTo(4);
             CustomerInfoViewController *customer = c.CustomerInfoTab();
             for (QLineEdit *f : {customer->NameTF(), customer->AddressTF(), customer->IDNumberTF(),
                                  customer->PhoneTF(), customer->EmailTF()})
                 f->setText("x");
             customer->NextButton()->click();
         },
         alerted("Recycle_SMS_Failed")},
        {"send_sms_code again",
         kDataPath,
         "send_sms_code",
         {},
         [&] {
             goTo(5);
             SMSVerificationViewController *sms = c.SmsVerificationTab();
             sms->profileSent(true);
             for (int i = 0; i < 61; ++i) sms->timerFired();
             sms->ResendSMSButton()->click();
         },
         alerted("Recycle_SMS_Failed")},
        {"verify_code",
         kDataPath,
         "verify_code",
         {},
         [&] {
             goTo(5);
             c.SmsVerificationTab()->SMSCodeTF()->setText("123456");
             c.SmsVerificationTab()->NextButton()->click();
         },
         alerted("Recycle_Code_Check_Failed")},
        {"picture upload",
         kPicturesPath,
         {},
         {},
         [&] {
             photosTaken();
             c.UploadIdTab()->NextButton()->click();
         },
         alerted("Recycle_Upload_Failed")},
        {"print code", kPrintCodePath, {}, {}, [&] { goTo(7); }, documentStatus("RecyclePrintCodeFailed")},
        {"agreement",
         kExportPath,
         {},
         {},
         [&] {
             goTo(6);
             goTo(7);
         },
         documentStatus("RecycleDocumentFailed")},
    };
    for (const Case &k : cases) {
        // A connection that has carried a whole reply, as when the partner
        // answered before: then Qt would send a dropped request three more times.
        std::optional<bool> answered;
        PartnerRequest::postJson(RecycleRules::partnerUrl(RecycleRules::VisualResultPath), {{"order_id", -1}}, &c,
                                 [&](const PartnerRequest::Result &r) { answered = r.usable(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 8000) && *answered) << k.what;
        s_standIn->reset();
        Alerts::clearHistory();
        for (QJsonObject rule : k.before) {
            rule.insert("path", k.path);
            rule.insert("times", 1);
            s_standIn->script(rule);
        }
        s_standIn->script({{"path", k.path}, {"close", true}});
        k.press();
        ASSERT_TRUE(QTest::qWaitFor(k.failed, 15000)) << k.what;
        QTest::qWait(500);   // Qt's resends come within milliseconds
        const qsizetype sent = k.action.isEmpty() ? s_standIn->requests(k.path).size() : actions(k.action).size();
        EXPECT_EQ(sent, 1) << k.what;
    }
    // Retry is the operator's: the agreement once more.
    s_standIn->reset();
    c.FinishTab()->RetryButton()->click();
    waitFor(kExportPath, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 1; }, 4000));
    EXPECT_EQ(s_standIn->requests(kPrintCodePath).size(), 1);
}

TEST_F(RecycleFlow, IdsGoBackAsGivenAndACodeCheckResultInTextIsARefusal)
{
    RecycleTabviewController &c = container();
    RecycleviewController *store = c.ChooseStoreTab();
    s_standIn->script({{"path", kDataPath},
                       {"content_type", "application/json"},
                       {"raw", R"({"result": 0, "order_id": 12345678901234567890, "user_id": "u-9", "price": 15800})"},
                       {"times", 1}});
    store->StoreCodeField()->setText("S-2");
    store->StartButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.selectedIndex() == 1; }, 4000));
    goTo(7);
    const QJsonArray asked = waitFor(kPrintCodePath, 1);
    const QString body = asked.last()["body"].toString();
    EXPECT_TRUE(body.contains(R"("order_id": 12345678901234567890)")) << body.toStdString();
    EXPECT_FALSE(asked.last().toObject().contains("error")) << asked.last()["error"].toString().toStdString();

    // The partner answers the code check with a text: the code is refused.
    goTo(5);
    Alerts::clearHistory();
    s_standIn->script({{"path", kDataPath}, {"json", QJsonObject{{"result", "wrong"}}}, {"times", 1}});
    SMSVerificationViewController *sms = c.SmsVerificationTab();
    sms->SMSCodeTF()->setText("123456");
    sms->NextButton()->click();
    ASSERT_TRUE(waitForAction("verify_code", 1));
    EXPECT_TRUE(stays(5));
    EXPECT_EQ(alertMessages(), QStringList{Localized::text("SMS_Code_Error")});
}

TEST_F(RecycleFlow, PricesBeyondAnAmountAreRefusedAndNoLabelWidensThePages)
{
    AppDelegate &d = AppDelegate::shared();
    // A name from outside of one long word (the page shows it as it is built).
    d.deviceInfo->setModelNameFromWeb(QString(400, QLatin1Char('W')));
    RecycleTabviewController &c = container();
    // The partner's price of 1e308: no order goes on with it.
    s_standIn->script({{"path", kDataPath},
                       {"content_type", "application/json"},
                       {"raw", R"({"result": 0, "order_id": 7, "user_id": "u-7", "price": 1e308})"},
                       {"times", 1}});
    c.ChooseStoreTab()->StoreCodeField()->setText("S-3");
    c.ChooseStoreTab()->StartButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Alerts::history().isEmpty(); }, 8000));
    EXPECT_EQ(alertMessages(), QStringList{Localized::text("Recycle_Store_Code_Failed")});
    EXPECT_TRUE(stays(0));
    EXPECT_FALSE(d.EvaluatedPrice.has_value());

    // The operator's 9e99 (and a negative price) are no price either.
    goTo(2);
    for (const char *typed : {"9e99", "-5"}) {
        Alerts::clearHistory();
        c.EnterPriceTab()->PriceTextField()->setText(typed);
        c.EnterPriceTab()->NextButton()->click();
        EXPECT_EQ(alertMessages(), QStringList{Localized::text("Recovery_Price_Invalid")}) << typed;
        EXPECT_TRUE(stays(2, 100)) << typed;
        EXPECT_FALSE(d.RecoveryPrice.has_value()) << typed;
    }

    // The largest amounts and the long name fit the pages as they are:
    // nothing asks for a wider window.
    d.EvaluatedPrice = 9007199254740992.0;
    d.RecoveryPrice = 9007199254740992.0;
    goTo(1);
    goTo(3);
    QTest::qWait(50);
    EXPECT_LE(c.minimumSizeHint().width(), 1200);
    EXPECT_LE(c.width(), 1200);
    EXPECT_TRUE(c.EvaluatePriceTab()->PriceLabel()->text().contains("9,007,199,254,740,992"));
}

TEST_F(RecycleFlow, PrintCodeWithoutResultFetchesNothing)
{
    AppDelegate &d = AppDelegate::shared();
    RecycleTabviewController &c = container();
    // No order yet: nothing is asked for.
    goTo(7);
    EXPECT_EQ(c.FinishTab()->DocumentStatusLabel()->text(), Localized::text("Recycle_No_Order"));
    EXPECT_TRUE(s_standIn->requests(kPrintCodePath).isEmpty());
    goTo(6);

    d.orderID = PartnerId("00172");
    d.userID = PartnerId(9);
    s_standIn->script({{"path", kPrintCodePath}, {"json", QJsonObject{{"print_code", "P1"}}}, {"times", 1}});
    goTo(7);
    const QJsonArray asked = waitFor(kPrintCodePath, 1);
    EXPECT_EQ(asked.last()["json"]["order_id"], "00172") << "a text id stays a text";
    EXPECT_TRUE(c.FinishTab()->RetryButton()->isVisible());
    EXPECT_EQ(c.FinishTab()->DocumentStatusLabel()->text(), Localized::text("RecyclePrintCodeFailed"));
    EXPECT_TRUE(s_standIn->requests(kExportPath).isEmpty());
    // Retry is the way on.
    c.FinishTab()->RetryButton()->click();
    waitFor(kExportPath, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 1; }, 4000));
    EXPECT_FALSE(c.FinishTab()->RetryButton()->isVisible());
}

TEST_F(RecycleFlow, HostileDownloadsLeaveNothingOutsideAndOpenNothing)
{
    orderForTheAgreement();
    struct Case {
        const char *disposition;
        const char *body;
        const char *content_type;
    } cases[] = {
        {R"(attachment; filename="../../../escape.pdf")", "%PDF-1.4 evil", "application/pdf"},
        {R"(attachment; filename="..")", "%PDF-1.4 evil", "application/pdf"},
        {R"(attachment; filename="sub/escape.pdf")", "%PDF-1.4 evil", "application/pdf"},
        {"attachment; filename*=UTF-8''..%2F..%2Fescape.pdf", "%PDF-1.4 evil", "application/pdf"},
        {R"(attachment; filename="/tmp/escape.pdf")", "%PDF-1.4 evil", "application/pdf"},
        {R"(attachment; filename="agreement.pdf")", "#!/bin/sh\necho not a pdf\n", "application/pdf"},
        {R"(attachment; filename="agreement.pdf")", "<html>error</html>", "text/html"},
    };
    RecycleTabviewController &c = container();
    for (const Case &k : cases) {
        s_standIn->reset();
        s_standIn->script({{"path", kExportPath},
                           {"raw", k.body},
                           {"content_type", k.content_type},
                           {"headers", QJsonObject{{"Content-Disposition", k.disposition}}}});
        goTo(7);
        waitFor(kExportPath, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.FinishTab()->RetryButton()->isVisible(); }, 4000)) << k.disposition;
        EXPECT_EQ(c.FinishTab()->DocumentStatusLabel()->text(), Localized::text("RecycleDocumentFailed"));
        goTo(6);
    }
    EXPECT_TRUE(filesUnder(m_docs.path()).isEmpty()) << filesUnder(m_docs.path()).join(", ").toStdString();
    EXPECT_TRUE(desktop().openedUrls.isEmpty());

    // A name without the PDF ending is stored as a PDF; an HTTP error stores nothing.
    s_standIn->reset();
    s_standIn->script({{"path", kExportPath},
                       {"raw", "%PDF-1.4 ok\n%%EOF\n"},
                       {"content_type", "application/pdf"},
                       {"headers", QJsonObject{{"Content-Disposition", "attachment; filename=\"contract\""}}}});
    goTo(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 1; }, 4000));
    EXPECT_EQ(filesUnder(m_docs.path()), QStringList{"Documents/PDF/contract.pdf"});
}

TEST_F(RecycleFlow, AgreementsCutShortTooLargeOrTooSlowStoreNothing)
{
    orderForTheAgreement();
    PartnerRequest::setTimeoutForTesting(1500);
    const QJsonObject pdfHeaders{{"Content-Disposition", "attachment; filename=\"agreement.pdf\""}};
    const int overBound = int(RecycleDocument::MaxBytes) + 1;
    struct Case {
        const char *what;
        QJsonObject rule;
    } cases[] = {
        {"23 bytes of 100000", {{"raw", "%PDF-1.4\n1 0 obj << >>\n"}, {"length", 100000}}},
        {"over the bound, announced", {{"raw", "%PDF-1.4\n"}, {"pad", overBound}}},
        {"over the bound, not announced", {{"raw", "%PDF-1.4\n"}, {"pad", overBound}, {"length", -1}}},
        {"whole but without a length, over TLS: ended by the close alone",
         {{"raw", "%PDF-1.4\n1 0 obj << >>\n%%EOF\n"}, {"length", -1}}},
        {"trickling past the time-out", {{"raw", "%PDF-1.4\n1 0 obj << >>\n"}, {"trickle", 0.5}}},
    };
    RecycleTabviewController &c = container();
    for (const Case &k : cases) {
        s_standIn->reset();
        QJsonObject rule = k.rule;
        rule.insert("path", kExportPath);
        rule.insert("content_type", "application/pdf");
        rule.insert("headers", pdfHeaders);
        s_standIn->script(rule);
        goTo(7);
        waitFor(kExportPath, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.FinishTab()->RetryButton()->isVisible(); }, 15000)) << k.what;
        EXPECT_EQ(c.FinishTab()->DocumentStatusLabel()->text(), Localized::text("RecycleDocumentFailed")) << k.what;
        EXPECT_TRUE(filesUnder(m_docs.path()).isEmpty())
            << k.what << ": " << filesUnder(m_docs.path()).join(", ").toStdString();
        goTo(6);
    }
    EXPECT_TRUE(desktop().openedUrls.isEmpty());

    // A whole agreement: stored under its name, nothing else left in the folder.
    s_standIn->reset();
    const QString whole = "%PDF-1.4\n1 0 obj << >>\n%" + QString(3 * 1024 * 1024, QLatin1Char('0')) + "\n%%EOF\n";
    s_standIn->script(
        {{"path", kExportPath}, {"raw", whole}, {"content_type", "application/pdf"}, {"headers", pdfHeaders}});
    goTo(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop().openedUrls.size() == 1; }, 8000));
    EXPECT_EQ(filesUnder(m_docs.path()), QStringList{"Documents/PDF/agreement.pdf"});
    EXPECT_EQ(QFileInfo(m_docs.filePath("Documents/PDF/agreement.pdf")).size(), whole.size());
}

namespace {
// A document host that answers each request with the bytes given and then
// closes: for framing the stand-in does not speak. Given a later answer too,
// it answers the first request with the first and keeps the connection, then
// every later request with the later one. A host that holds sends the rest
// and closes only when told.
class RawHost {
public:
    explicit RawHost(QByteArray reply, bool hold = false, QByteArray later = {})
        : m_reply(std::move(reply)),
          m_later(std::move(later)),
          m_hold(hold)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                auto in = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, in] {
                    *in += socket->readAll();
                    const qsizetype end = in->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    const auto length = QRegularExpression(QStringLiteral("(?im)^content-length:\\s*(\\d+)"))
                                            .match(QString::fromLatin1(in->left(end)));
                    if (in->size() < end + 4 + (length.hasMatch() ? length.captured(1).toLongLong() : 0)) return;
                    in->clear();
                    const bool first = m_answered++ == 0;
                    socket->write(first || m_later.isNull() ? m_reply : m_later);
                    if (first && !m_later.isNull()) return;
                    if (m_hold) m_held = socket;
                    else socket->disconnectFromHost();
                });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/pelmora-docs").arg(m_server.serverPort()); }
    // A holding host: whether it has answered, and its answer's rest.
    bool holding() const { return !m_held.isNull(); }
    void finish(const QByteArray &rest)
    {
        if (!m_held) return;
        m_held->write(rest);
        m_held->disconnectFromHost();
    }

private:
    QTcpServer m_server;
    const QByteArray m_reply;
    const QByteArray m_later;
    const bool m_hold;
    int m_answered = 0;
    QPointer<QTcpSocket> m_held;
};
}   // namespace

// A transfer that ends early without an error from the network layer (Qt
// takes a chunk size it cannot read for the last chunk, and stops a body at
// its announced length) leaves a document without its end: not kept, not
// opened, Retry offered, an earlier copy as it was.
TEST_F(RecycleFlow, AgreementsEndedEarlyWithoutAnErrorAreNotKept)
{
    orderForTheAgreement();
    const QString earlier = m_docs.filePath("Documents/PDF/agreement.pdf");
    const QByteArray earlierContent = "%PDF-1.4\n% earlier copy\n%%EOF\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier).path()));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(earlierContent) == earlierContent.size());
    }
    const QString docsBase = Settings::instance().pelmoraDocsBase;
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                               "Content-Disposition: attachment; filename=\"agreement.pdf\"\r\n"
                               "Transfer-Encoding: chunked\r\n\r\n9\r\n%PDF-1.4\n\r\n";
    // What follows the broken size line would have made the document whole.
    const QByteArray rest = "\r\n1 0 obj << >>\n%%EOF\n\r\n0\r\n\r\n";
    struct Case {
        const char *what;
        QByteArray raw;   // the whole reply, from a host of its own
        QJsonObject rule;   // else the stand-in's
    } cases[] = {
        {"a chunk size that is not hex", chunked + "XYZ" + rest, {}},
        {"a chunk size of -1", chunked + "-1" + rest, {}},
        {"a chunk size of twenty Fs", chunked + "FFFFFFFFFFFFFFFFFFFF" + rest, {}},
        {"a length shorter than the document",
         {},
         {{"raw", "%PDF-1.4\n1 0 obj << >>\n%%EOF\n"},
          {"length", 10},
          {"content_type", "application/pdf"},
          {"headers", QJsonObject{{"Content-Disposition", "attachment; filename=\"agreement.pdf\""}}}}},
    };
    RecycleTabviewController &c = container();
    RecycleResultViewController *finish = c.FinishTab();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        s_standIn->reset();
        desktop().openedUrls.clear();
        std::unique_ptr<RawHost> host;
        if (!k.raw.isEmpty()) {
            host = std::make_unique<RawHost>(k.raw);
            ASSERT_TRUE(host->listen());
            Settings::instance().pelmoraDocsBase = host->base();
        } else {
            Settings::instance().pelmoraDocsBase = docsBase;
            QJsonObject rule = k.rule;
            rule.insert("path", kExportPath);
            s_standIn->script(rule);
        }
        goTo(7);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return finish->RetryButton()->isVisible() || !desktop().openedUrls.isEmpty(); }, 15000));
        EXPECT_TRUE(desktop().openedUrls.isEmpty());
        EXPECT_EQ(finish->DocumentStatusLabel()->text().toStdString(),
                  Localized::text("RecycleDocumentFailed").toStdString());
        EXPECT_TRUE(finish->RetryButton()->isVisible());
        // The hidden download goes with its reply.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return filesUnder(m_docs.path()) == QStringList{"Documents/PDF/agreement.pdf"}; }, 4000))
            << filesUnder(m_docs.path()).join(", ").toStdString();
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), earlierContent.toStdString());
        goTo(6);
    }
    Settings::instance().pelmoraDocsBase = docsBase;
}

namespace {
// A compressed stream of pieces (windowBits as zlib takes them: 16 + 15
// gzip, -15 raw deflate), flushed after each so that a cut between two
// pieces decodes to exactly the pieces before it; the last piece ends the stream.
QList<QByteArray> compressedPieces(const QList<QByteArray> &pieces, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QList<QByteArray> out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QByteArray in = pieces[i];
        QByteArray piece;
        z.next_in = reinterpret_cast<Bytef *>(in.data());
        z.avail_in = uInt(in.size());
        const int flush = i + 1 == pieces.size() ? Z_FINISH : Z_SYNC_FLUSH;
        int r = Z_OK;
        do {
            char buffer[4096];
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            r = deflate(&z, flush);
            piece.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        out.append(piece);
    }
    deflateEnd(&z);
    return out;
}

// A signed agreement's two revisions: the unsigned document, which already
// ends with the end-of-file marker, and the signature's incremental update.
const QByteArray kFirstRevision =
    "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
const QByteArray kSignedUpdate = "2 0 obj\n<< /Signed true >>\nendobj\ntrailer\n<< /Root 1 0 R /Prev 9 >>\n%%EOF\n";
// The fields every agreement answer gives before those a case is about.
const QByteArray kAgreementFields = "Content-Type: application/pdf\r\n"
                                    "Content-Disposition: attachment; filename=\"agreement.pdf\"\r\n";

QByteArray chunk(const QByteArray &data, const QByteArray &extension = {})
{
    return QByteArray::number(data.size(), 16) + extension + "\r\n" + data + "\r\n";
}
}   // namespace

// A signed agreement is an incremental update of the unsigned one: its first
// revision already ends with the end-of-file marker. A transfer cut right
// after that marker without an error from Qt (a chunk size that is not hex,
// a gzip stream that stops before its end) or answered in part (206) looks
// whole to the marker rule; it is refused all the same, while every framing
// that reached its end keeps the document byte for byte.
TEST_F(RecycleFlow, AgreementsCutAtAnEarlierRevisionAreNotKept)
{
    orderForTheAgreement();
    const QByteArray &first = kFirstRevision, &update = kSignedUpdate;
    const QByteArray whole = first + update;
    const QList<QByteArray> gz = compressedPieces({first, update}, 16 + 15);
    ASSERT_EQ(gz.size(), 2);
    const QList<QByteArray> raw = compressedPieces({first, update}, -15);
    ASSERT_EQ(raw.size(), 2);
    const QList<QByteArray> zlib = compressedPieces({first, update}, 15);
    ASSERT_EQ(zlib.size(), 2);
    const QByteArray &head = kAgreementFields;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n" + head;
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray gzip = ok + "Content-Encoding: gzip\r\n";
    const QByteArray deflate = ok + "Content-Encoding: deflate\r\n";
    const auto length = [](qsizetype n) { return "Content-Length: " + QByteArray::number(n) + "\r\n\r\n"; };
    struct Case {
        const char *what;
        QByteArray raw;   // the whole reply
        bool kept;
    } cases[] = {
        {"chunked, then a chunk size that is not hex", chunked + chunk(first) + "XYZ\r\n" + update + "\r\n0\r\n\r\n",
         false},
        {"gzip stopping after the first revision, no length", gzip + "\r\n" + gz[0], false},
        {"gzip stopping after the first revision, its length announced", gzip + length(gz[0].size()) + gz[0], false},
        {"206, the first revision",
         "HTTP/1.1 206 Partial Content\r\n" + head + "Content-Range: bytes 0-" + QByteArray::number(first.size() - 1)
             + "/" + QByteArray::number(whole.size()) + "\r\n" + length(first.size()) + first,
         false},
        {"chunked, whole", chunked + chunk(first) + chunk(update) + "0\r\n\r\n", true},
        {"chunked with extensions and a trailer",
         chunked + chunk(first, ";rev=1") + chunk(update, ";rev=2;signed") + "0;end\r\nX-Checksum: 1\r\n\r\n", true},
        {"gzip whole, no length", gzip + "\r\n" + gz[0] + gz[1], true},
        {"gzip whole, its length announced", gzip + length(gz[0].size() + gz[1].size()) + gz[0] + gz[1], true},
        {"a length, whole", ok + length(whole.size()) + whole, true},
        // Ended by the connection's close alone: cut anywhere, it looks the same.
        {"neither a length nor chunks, the first revision", ok + "\r\n" + first, false},
        {"neither a length nor chunks, Connection: close, the first revision", ok + "Connection: close\r\n\r\n" + first,
         false},
        {"HTTP/1.0 without a length, the first revision", "HTTP/1.0 200 OK\r\n" + head + "\r\n" + first, false},
        // Raw deflate (no zlib header) ends with its last block.
        {"raw deflate whole, no length", deflate + "\r\n" + raw[0] + raw[1], true},
        {"raw deflate stopping after the first revision", deflate + "\r\n" + raw[0], false},
        {"raw deflate whole, then bytes after its end", deflate + "\r\n" + raw[0] + raw[1] + "%%EOF\n", false},
        // Under the same name: a zlib stream, and a gzip one as some servers send.
        {"zlib as deflate, whole, no length", deflate + "\r\n" + zlib[0] + zlib[1], true},
        {"gzip as deflate, whole, no length", deflate + "\r\n" + gz[0] + gz[1], true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        expectAgreement(k.raw, whole, k.kept);
    }
}

// A field given on several header lines is read from all of them together,
// as on one line: a transfer coding other than exactly chunked, two lengths
// or two names for the file are refused; a field repeated as it was is one.
// The trailer's fields frame nothing.
TEST_F(RecycleFlow, AgreementsWhoseHeaderLinesDisagreeAreNotKept)
{
    orderForTheAgreement();
    const QByteArray &first = kFirstRevision, &update = kSignedUpdate;
    const QByteArray whole = first + update;
    const QList<QByteArray> gz = compressedPieces({whole}, 16 + 15);
    ASSERT_EQ(gz.size(), 1);
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n";
    const QByteArray named = "Content-Disposition: attachment; filename=\"agreement.pdf\"\r\n";
    const QByteArray chunks = "\r\n" + chunk(first) + chunk(update) + "0\r\n\r\n";
    const auto length = [](qsizetype n) { return "Content-Length: " + QByteArray::number(n) + "\r\n"; };
    const QByteArray w = QByteArray::number(whole.size()), f = QByteArray::number(first.size());
    struct Case {
        const char *what;
        QByteArray raw;   // the whole reply
        bool kept;
    } cases[] = {
        {"gzip, then chunked, on two lines",
         ok + named + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n" + chunks, false},
        {"gzip and chunked on one line", ok + named + "Transfer-Encoding: gzip, chunked\r\n" + chunks, false},
        {"chunked on two lines", ok + named + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n" + chunks,
         false},
        {"chunked", ok + named + "Transfer-Encoding: chunked\r\n" + chunks, true},
        {"chunked with a trailer that names a length and a file",
         ok + named + "Transfer-Encoding: chunked\r\n\r\n" + chunk(first) + chunk(update)
             + "0\r\nContent-Length: 3\r\nContent-Disposition: attachment; filename=\"other.pdf\"\r\n\r\n",
         true},
        {"the document's length, then its first revision's",
         ok + named + length(whole.size()) + length(first.size()) + "\r\n" + whole, false},
        {"the first revision's length, then the document's",
         ok + named + length(first.size()) + length(whole.size()) + "\r\n" + whole, false},
        {"two lengths on one line", ok + named + "Content-Length: " + w + ", " + f + "\r\n\r\n" + whole, false},
        {"the same length on two lines", ok + named + length(whole.size()) + length(whole.size()) + "\r\n" + whole,
         true},
        {"gzip on two lines, the body compressed once",
         ok + named + "Content-Encoding: gzip\r\nContent-Encoding: gzip\r\n" + length(gz[0].size()) + "\r\n" + gz[0],
         false},
        {"gzip", ok + named + "Content-Encoding: gzip\r\n" + length(gz[0].size()) + "\r\n" + gz[0], true},
        {"two names for the file",
         ok + named + "Content-Disposition: attachment; filename=\"other.pdf\"\r\n" + length(whole.size()) + "\r\n"
             + whole,
         false},
        {"the same name on two lines", ok + named + named + length(whole.size()) + "\r\n" + whole, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        expectAgreement(k.raw, whole, k.kept);
    }
}

namespace {
const QString kNotWellFormed = QStringLiteral("the reply has a header line that is not well-formed HTTP");
const QString kUnproven = QStringLiteral("the reply has neither a length nor chunked framing: its end is not proven");
}   // namespace

// A field is a name directly followed by its colon on a line of its own: a
// blank before the colon, a folded line or one that begins with CR is no
// HTTP, and the reply is refused however its body ends.
TEST_F(RecycleFlow, AgreementsWithFieldLinesOutsideTheGrammarAreRefused)
{
    orderForTheAgreement();
    const QByteArray &first = kFirstRevision, &update = kSignedUpdate;
    const QByteArray whole = first + update;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n" + kAgreementFields;
    const QByteArray w = QByteArray::number(whole.size()), f = QByteArray::number(first.size());
    struct Case {
        const char *what;
        QByteArray raw;   // the whole reply
        QString reason;
    } cases[] = {
        // Ended by the connection's close after the first revision.
        {"no framing, the first revision", ok + "\r\n" + first, kUnproven},
        {"chunked with a space before the colon, the first revision",
         ok + "Transfer-Encoding : chunked\r\n\r\n" + first, kNotWellFormed},
        {"chunked with a tab before the colon, the first revision", ok + "Transfer-Encoding\t: chunked\r\n\r\n" + first,
         kNotWellFormed},
        {"chunked on a line folded with a space, the first revision",
         ok + " Transfer-Encoding: chunked\r\n\r\n" + first, kNotWellFormed},
        {"chunked on a line folded with a tab, the first revision", ok + "\tTransfer-Encoding: chunked\r\n\r\n" + first,
         kNotWellFormed},
        {"chunked after a CR at the line's start, the first revision", ok + "\rTransfer-Encoding: chunked\r\n" + first,
         kNotWellFormed},
        // Whole, and framed by a length or chunks all the same.
        {"a length, then gzip on a folded line, the body plain",
         ok + "Content-Length: " + w + "\r\n Content-Encoding: gzip\r\n\r\n" + whole, kNotWellFormed},
        {"a length, then another with a space before the colon",
         ok + "Content-Length: " + w + "\r\nContent-Length : " + f + "\r\n\r\n" + whole, kNotWellFormed},
        {"a blank folded line, then chunked",
         ok + " \r\nTransfer-Encoding: chunked\r\n\r\n" + chunk(first) + chunk(update) + "0\r\n\r\n", kNotWellFormed},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        expectAgreement(k.raw, whole, false, k.reason);
    }
}

// Which framing proves a body's end is read from well-formed answers only:
// a coding that is no token list, a status line among the fields or in the
// trailer, one in lower case, a line that begins with CR: each is refused,
// cut or whole. A new answer begins only first, after an interim one or
// after a redirect the transport follows; each answer is framed by its own
// lines alone.
TEST_F(RecycleFlow, AgreementsAreFramedOnlyByWellFormedAnswers)
{
    orderForTheAgreement();
    const QByteArray &first = kFirstRevision, &update = kSignedUpdate;
    const QByteArray whole = first + update;
    const QByteArray &head = kAgreementFields;
    const QByteArray ok = "HTTP/1.1 200 OK\r\n" + head;
    const QByteArray chunks = chunk(first) + chunk(update) + "0\r\n";
    const QByteArray cut = "\r\n" + first;   // then the connection closes
    const auto length = [](qsizetype n) { return "Content-Length: " + QByteArray::number(n) + "\r\n"; };
    const QByteArray other = "Content-Disposition: attachment; filename=\"other.pdf\"\r\n";
    const QByteArray moved = "HTTP/1.1 302 Found\r\nLocation: /pelmora-docs/moved\r\n";
    struct Case {
        const char *what;
        QByteArray raw;   // the whole reply, or its first answer
        QByteArray later;   // the answer to the followed redirect
        bool kept;
        QString reason;
    } cases[] = {
        // A coding that is not a list of tokens.
        {"ch unked, cut", ok + "Transfer-Encoding: ch unked\r\n" + cut, {}, false, kNotWellFormed},
        {"chunk, tab, ed, cut", ok + "Transfer-Encoding: chunk\ted\r\n" + cut, {}, false, kNotWellFormed},
        {"c h u n k e d, cut", ok + "Transfer-Encoding: c h u n k e d\r\n" + cut, {}, false, kNotWellFormed},
        {"a vertical tab, then chunked, cut", ok + "Transfer-Encoding: \vchunked\r\n" + cut, {}, false, kNotWellFormed},
        {"a form feed, then chunked, cut", ok + "Transfer-Encoding: \fchunked\r\n" + cut, {}, false, kNotWellFormed},
        {"a CR, then chunked, cut", ok + "Transfer-Encoding: \rchunked\r\n" + cut, {}, false, kNotWellFormed},
        {"CHUNKED, whole", ok + "Transfer-Encoding: CHUNKED\r\n\r\n" + chunks + "\r\n", {}, true, {}},
        {"Chunked, then a blank and a tab, whole",
         ok + "Transfer-Encoding: Chunked \t\r\n\r\n" + chunks + "\r\n",
         {},
         true,
         {}},
        // A status line among the fields or in the trailer.
        {"a status line with a colon between two lengths",
         ok + length(whole.size()) + "HTTP/1.1 200 OK: x\r\n" + length(first.size()) + "\r\n" + whole,
         {},
         false,
         kNotWellFormed},
        {"gzip, then a status line with a colon, the body plain",
         ok + "Content-Encoding: gzip\r\nHTTP/1.1 200 OK: x\r\n" + length(whole.size()) + "\r\n" + whole,
         {},
         false,
         kNotWellFormed},
        {"a trailer with a status line with a colon, then chunked and another name",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "HTTP/1.1 200 OK: x\r\nTransfer-Encoding: chunked\r\n"
             + other + "\r\n",
         {},
         false,
         kNotWellFormed},
        // A status line in lower case after an answer that was chunked.
        {"100 chunked, then a status line in lower case, cut",
         "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\nhttp/1.1 200 OK\r\n" + head + cut,
         {},
         false,
         kNotWellFormed},
        {"103 chunked, then a status line in mixed case, cut",
         "HTTP/1.1 103 Early Hints\r\nTransfer-Encoding: chunked\r\n\r\nHttp/1.1 200 OK\r\n" + head + cut,
         {},
         false,
         kNotWellFormed},
        {"302 chunked, then a status line in lower case, cut", moved + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "http/1.1 200 OK\r\n" + head + cut, false, kNotWellFormed},
        // Each answer framed by its own lines.
        {"100 chunked, then 200, cut",
         "HTTP/1.1 100 Continue\r\nTransfer-Encoding: chunked\r\n\r\n" + ok + cut,
         {},
         false,
         kUnproven},
        {"302 chunked, then 200, cut", moved + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", ok + cut, false,
         kUnproven},
        {"100, 103, then 200 with a length, whole",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok + length(whole.size())
             + "\r\n" + whole,
         {},
         true,
         {}},
        {"302 chunked with a trailer, then 200 chunked, whole",
         moved + "Transfer-Encoding: chunked\r\n\r\n0\r\nX-Checksum: 1\r\n\r\n",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "\r\n",
         true,
         {}},
        {"302 with a length, then 200 without, cut", moved + length(0) + "\r\n", ok + cut, false, kUnproven},
        {"HTTP/1.0 chunked, whole",
         "HTTP/1.0 200 OK\r\n" + head + "Transfer-Encoding: chunked\r\n\r\n" + chunks + "\r\n",
         {},
         true,
         {}},
        {"a bare status line, a length, whole",
         "HTTP/1.1 200\r\n" + head + length(whole.size()) + "\r\n" + whole,
         {},
         true,
         {}},
        // A version without a minor, as the transport writes HTTP/2, over a
        // connection that is not: its end is the connection's.
        {"HTTP/2 in plain text, cut", "HTTP/2 200 \r\n" + head + cut, {}, false, kUnproven},
        // A line that begins with CR.
        {"a CR line between two lengths",
         ok + length(whole.size()) + "\rX: y\r\n" + length(first.size()) + "\r\n" + whole,
         {},
         false,
         kNotWellFormed},
        {"a length, then a CR line, the first revision",
         ok + length(first.size()) + "\rX: y\r\n" + first,
         {},
         false,
         kNotWellFormed},
        // A length that is not only digits.
        {"one length twice on one line",
         ok + "Content-Length: " + QByteArray::number(whole.size()) + ", " + QByteArray::number(whole.size())
             + "\r\n\r\n" + whole,
         {},
         false,
         kNotWellFormed},
        // Read up to its blank or after its sign, each would frame the first revision alone.
        {"the first revision's length, a blank, the document's, whole",
         ok + "Content-Length: " + QByteArray::number(first.size()) + " " + QByteArray::number(whole.size())
             + "\r\n\r\n" + whole,
         {},
         false,
         kNotWellFormed},
        {"the first revision's length with a plus sign, whole",
         ok + "Content-Length: +" + QByteArray::number(first.size()) + "\r\n\r\n" + whole,
         {},
         false,
         kNotWellFormed},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        expectAgreement(k.raw, whole, k.kept, k.reason, k.later);
    }
}

// libcurl takes a status line's version without a minor for HTTP/2 on any
// connection; the transfer speaks HTTP/1.1 only, so the body still ends by
// HTTP/1's rules, and the connection's close proves nothing.
TEST_F(RecycleFlow, AgreementsOverTlsAreFramedByTheProtocolNegotiated)
{
    orderForTheAgreement();
    const QByteArray whole = kFirstRevision + kSignedUpdate;
    const QString docsBase = Settings::instance().pelmoraDocsBase;
    ASSERT_TRUE(docsBase.startsWith("https:"));
    struct Case {
        const char *what;
        QJsonObject rule;
        bool kept;
        QString reason;
    } cases[] = {
        {"HTTP/2 in the status line, no length, the first revision",
         {{"raw", QString::fromLatin1(kFirstRevision)}, {"length", -1}, {"version", "HTTP/2"}},
         false,
         kUnproven},
        {"HTTP/2 in the status line, a length, whole",
         {{"raw", QString::fromLatin1(whole)}, {"version", "HTTP/2"}},
         true,
         {}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        s_standIn->reset();
        QJsonObject rule = k.rule;
        rule.insert("path", kExportPath);
        rule.insert("content_type", "application/pdf");
        rule.insert("headers", QJsonObject{{"Content-Disposition", "attachment; filename=\"agreement.pdf\""}});
        s_standIn->script(rule);
        expectAgreementFrom(docsBase, whole, k.kept, k.reason);
    }
}

namespace {
// An HTTP/2 header block's literal field without indexing, its name at an
// index of HPACK's static table past 15 and its value shorter than 127 bytes.
QByteArray hpackField(int index, const QByteArray &value)
{
    return QByteArray(1, char(0x0f)) + char(index - 15) + char(value.size()) + value;
}
// content-type and content-disposition of an agreement.
const QByteArray kAgreementHpackFields =
    hpackField(31, "application/pdf") + hpackField(25, "attachment; filename=\"agreement.pdf\"");

// A document host over TLS that speaks HTTP/2 alone: it chooses "h2" when
// the client offers it and ends the handshake otherwise, as such a host
// does. On HTTP/2 it answers the whole request with a body on a stream that it
// then resets with NO_ERROR, without ever ending it (no END_STREAM). It
// notes each protocol list a client offered.
class Http2ResetHost {
public:
    Http2ResetHost(const QString &certificate, const QString &key, QByteArray fields, QByteArray body)
        : m_fields(std::move(fields)),
          m_body(std::move(body))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (!m_context || SSL_CTX_use_certificate_chain_file(m_context, QFile::encodeName(certificate)) != 1
            || SSL_CTX_use_PrivateKey_file(m_context, QFile::encodeName(key), SSL_FILETYPE_PEM) != 1)
            return;
        SSL_CTX_set_alpn_select_cb(m_context, &Http2ResetHost::choose, this);
        m_ready = true;
    }
    ~Http2ResetHost()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    bool listen()
    {
        if (!m_ready) return false;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
        return true;
    }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1/pelmora-docs").arg(m_port); }
    // Every list of protocols offered, one entry per handshake.
    QList<QByteArrayList> offered() const
    {
        std::lock_guard lock(m_mutex);
        return m_offered;
    }
    // Whether a request reached the host over HTTP/2 and got its reset answer.
    bool answered() const { return m_answered; }

private:
    static int choose(SSL *, const unsigned char **out, unsigned char *outSize, const unsigned char *in,
                      unsigned int inSize, void *self)
    {
        QByteArrayList offers;
        bool h2 = false;
        for (unsigned int i = 0; i < inSize && i + 1 + in[i] <= inSize; i += 1 + in[i]) {
            const QByteArray protocol(reinterpret_cast<const char *>(in + i + 1), in[i]);
            offers << protocol;
            if (protocol == "h2" && !h2) {
                *out = in + i + 1;
                *outSize = in[i];
                h2 = true;
            }
        }
        auto *host = static_cast<Http2ResetHost *>(self);
        std::lock_guard lock(host->m_mutex);
        host->m_offered << offers;
        return h2 ? SSL_TLSEXT_ERR_OK : SSL_TLSEXT_ERR_ALERT_FATAL;
    }
    static QByteArray frame(quint8 type, quint8 flags, const QByteArray &payload, quint8 stream = 1)
    {
        const auto n = quint32(payload.size());
        QByteArray f;
        f.append(char(n >> 16)).append(char(n >> 8)).append(char(n)).append(char(type)).append(char(flags));
        return f.append(3, '\0').append(char(stream)) + payload;
    }
    void run()
    {
        // A peer gone mid-write is an error here, not a signal that ends the tests.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            // Reads come back now and then, so that the host can stop.
            const timeval tick{0, 100 * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, fd);
            serve(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }
    // Whether the call may be tried again: the read timed out and the host goes on.
    bool retry(SSL *ssl, int result) const
    {
        const int error = SSL_get_error(ssl, result);
        return !m_stop && (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE);
    }
    bool read(SSL *ssl, char *into, int size)
    {
        for (int got = 0; got < size;) {
            const int r = SSL_read(ssl, into + got, size - got);
            if (r > 0) got += r;
            else if (!retry(ssl, r)) return false;
        }
        return true;
    }
    // One frame, its payload read past; false when the connection ended.
    bool readFrame(SSL *ssl, quint8 &type, quint8 &flags)
    {
        char head[9];
        if (!read(ssl, head, sizeof head)) return false;
        QByteArray payload((quint8(head[0]) << 16) | (quint8(head[1]) << 8) | quint8(head[2]), Qt::Uninitialized);
        if (!payload.isEmpty() && !read(ssl, payload.data(), int(payload.size()))) return false;
        type = quint8(head[3]);
        flags = quint8(head[4]);
        return true;
    }
    void serve(SSL *ssl)
    {
        for (int r = SSL_accept(ssl); r != 1; r = SSL_accept(ssl))
            if (!retry(ssl, r)) return;
        const unsigned char *chosen = nullptr;
        unsigned int size = 0;
        SSL_get0_alpn_selected(ssl, &chosen, &size);
        if (QByteArrayView(reinterpret_cast<const char *>(chosen), size) != "h2") return;
        QByteArray out = QByteArray::fromHex("000000040000000000");   // SETTINGS
        SSL_write(ssl, out.constData(), int(out.size()));
        char preface[24];
        if (!read(ssl, preface, sizeof preface)) return;
        for (;;) {
            quint8 type = 0, flags = 0;
            if (!readFrame(ssl, type, flags)) return;
            if (type == 4 && !(flags & 1)) {
                out = QByteArray::fromHex("000000040100000000");   // SETTINGS ACK
                SSL_write(ssl, out.constData(), int(out.size()));
            }
            // The request ends with its HEADERS or its last DATA.
            if ((type == 0 || type == 1) && (flags & 1)) break;
        }
        // :status 200, then the fields; the body without END_STREAM; a PING,
        // whose answer shows the client has read both; then RST_STREAM NO_ERROR.
        out = frame(1, 0x04, QByteArray(1, char(0x88)) + m_fields) + frame(0, 0, m_body)
              + frame(6, 0, QByteArray(8, 'p'), 0);
        SSL_write(ssl, out.constData(), int(out.size()));
        for (;;) {
            quint8 type = 0, flags = 0;
            if (!readFrame(ssl, type, flags)) return;
            if (type == 6 && (flags & 1)) break;
        }
        out = frame(3, 0, QByteArray::fromHex("00000000"));
        SSL_write(ssl, out.constData(), int(out.size()));
        m_answered = true;
        // Until the client lets the connection go.
        char rest[4096];
        for (int r = SSL_read(ssl, rest, sizeof rest); r > 0 || retry(ssl, r); r = SSL_read(ssl, rest, sizeof rest)) {}
    }

    SSL_CTX *m_context = nullptr;
    bool m_ready = false;
    const QByteArray m_fields;
    const QByteArray m_body;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answered{false};
    mutable std::mutex m_mutex;
    QList<QByteArrayList> m_offered;
};
}   // namespace

// An HTTP/2 stream ends with END_STREAM; a reset with NO_ERROR before it
// leaves the body cut wherever it was, and libcurl still reports success.
// The transfer never offers HTTP/2, so no such stream can carry an
// agreement: a host that speaks nothing else is refused at the handshake,
// and the earlier copy stays as it was.
TEST_F(RecycleFlow, AgreementsAreNeverKeptFromAnHttp2StreamResetBeforeItsEnd)
{
    orderForTheAgreement();
    const QString folder = QFileInfo(s_standIn->caPath()).absolutePath();
    Http2ResetHost host(folder + "/server.pem", folder + "/server.key", kAgreementHpackFields, kFirstRevision);
    ASSERT_TRUE(host.listen());
    expectAgreementFrom(host.base(), kFirstRevision + kSignedUpdate, false, {});
    const QList<QByteArrayList> offered = host.offered();
    ASSERT_FALSE(offered.isEmpty()) << "no handshake reached the host";
    for (const QByteArrayList &offer : offered) {
        EXPECT_FALSE(offer.contains("h2")) << offer.join(", ").toStdString();
        EXPECT_TRUE(offer.contains("http/1.1")) << offer.join(", ").toStdString();
    }
    EXPECT_FALSE(host.answered());
}

void RecycleFlow::expectAgreement(const QByteArray &raw, const QByteArray &whole, bool kept, const QString &reason,
                                  const QByteArray &later)
{
    RawHost host(raw, false, later);
    ASSERT_TRUE(host.listen());
    expectAgreementFrom(host.base(), whole, kept, reason);
}

void RecycleFlow::expectAgreementFrom(const QString &base, const QByteArray &whole, bool kept, const QString &reason)
{
    const QString stored = m_docs.filePath("Documents/PDF/agreement.pdf");
    const QByteArray earlierContent = "%PDF-1.4\n% earlier copy\n%%EOF\n";
    // Only the earlier copy, whatever an earlier answer left.
    ASSERT_TRUE(QDir(m_docs.filePath("Documents")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).path()));
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && f.write(earlierContent) == earlierContent.size());
    }
    RecycleResultViewController *finish = container().FinishTab();
    const QString docsBase = Settings::instance().pelmoraDocsBase;
    const auto restoreBase = qScopeGuard([&] { Settings::instance().pelmoraDocsBase = docsBase; });
    desktop().openedUrls.clear();
    Settings::instance().pelmoraDocsBase = base;
    // Lines stay queued for the check below.
    ZevLogSender::sharedInstance().resetForTesting();
    goTo(7);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return finish->RetryButton()->isVisible() || !desktop().openedUrls.isEmpty(); }, 15000));
    // The hidden download goes with its reply.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return filesUnder(m_docs.path()) == QStringList{"Documents/PDF/agreement.pdf"}; }, 4000))
        << filesUnder(m_docs.path()).join(", ").toStdString();
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    if (kept) {
        EXPECT_EQ(desktop().openedUrls, QList<QUrl>{QUrl::fromLocalFile(stored)});
        EXPECT_EQ(finish->DocumentStatusLabel()->text(), Localized::text("RecycleDocumentOpened"));
        EXPECT_EQ(f.readAll().toStdString(), whole.toStdString());
    } else {
        EXPECT_TRUE(desktop().openedUrls.isEmpty());
        EXPECT_EQ(finish->DocumentStatusLabel()->text(), Localized::text("RecycleDocumentFailed"));
        EXPECT_TRUE(finish->RetryButton()->isVisible());
        EXPECT_EQ(f.readAll().toStdString(), earlierContent.toStdString());
        const QStringList logged = ZevLogSender::sharedInstance().queuedLines().filter("agreement not stored: ");
        if (reason.isEmpty()) EXPECT_FALSE(logged.isEmpty());
        else EXPECT_TRUE(logged.contains("agreement not stored: " + reason)) << logged.join('\n').toStdString();
    }
    goTo(6);
}

// The quit ends the agreement's download at once: an agreement whose rest
// arrives after the quit began is neither stored nor opened.
TEST_F(RecycleFlow, QuitEndsTheAgreementDownloadAtOnce)
{
    orderForTheAgreement();
    const QString stored = m_docs.filePath("Documents/PDF/agreement.pdf");
    const QByteArray earlierContent = "%PDF-1.4\n% earlier copy\n%%EOF\n";
    const QByteArray first = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const QByteArray rest = "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).path()));
    {
        QFile f(stored);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && f.write(earlierContent) == earlierContent.size());
    }
    RawHost host("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n"
                 "Content-Disposition: attachment; filename=\"agreement.pdf\"\r\nContent-Length: "
                     + QByteArray::number(first.size() + rest.size()) + "\r\n\r\n" + first,
                 true);
    ASSERT_TRUE(host.listen());
    const QString docsBase = Settings::instance().pelmoraDocsBase;
    const auto restore = qScopeGuard([&] {
        Settings::instance().pelmoraDocsBase = docsBase;
        Quitting::resetForTesting();
    });
    Settings::instance().pelmoraDocsBase = host.base();
    desktop().openedUrls.clear();
    RecycleResultViewController *finish = container().FinishTab();
    goTo(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.holding(); }, 15000));
    Quitting::begin();
    // Ended while the host still holds the rest back.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return finish->DocumentStatusLabel()->text() == Localized::text("RecycleDocumentFailed"); }, 10000));
    host.finish(rest);
    EXPECT_TRUE(desktop().openedUrls.isEmpty());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return filesUnder(m_docs.path()) == QStringList{"Documents/PDF/agreement.pdf"}; }, 4000))
        << filesUnder(m_docs.path()).join(", ").toStdString();
    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), earlierContent.toStdString());
}

TEST_F(RecycleFlow, SmsWaitStopsWhenThePageIsLeftAndResendNeedsAnAcceptedProfile)
{
    RecycleTabviewController &c = container();
    goTo(5);
    SMSVerificationViewController *sms = c.SmsVerificationTab();
    EXPECT_TRUE(sms->isCounting());
    for (int i = 0; i < 61; ++i) sms->timerFired();
    EXPECT_EQ(sms->CountDownLabel()->text(), "0");
    EXPECT_FALSE(sms->ResendSMSButton()->isEnabled()) << "no profile was taken: no code to send again";
    sms->profileSent(true);
    EXPECT_TRUE(sms->ResendSMSButton()->isEnabled());
    sms->ResendSMSButton()->click();
    EXPECT_FALSE(sms->ResendSMSButton()->isEnabled());
    EXPECT_TRUE(sms->isCounting());
    ASSERT_TRUE(waitForAction("send_sms_code", 1));
    goTo(4);
    EXPECT_FALSE(sms->isCounting());
    // A code that could not be sent may be asked for again at once.
    goTo(5);
    sms->smsSent(false);
    EXPECT_TRUE(sms->ResendSMSButton()->isEnabled());
}

namespace {
class NoCameraFlow : public RecycleFlow {
protected:
    bool withCamera() const override { return false; }
};
}   // namespace

TEST_F(NoCameraFlow, PhotoPageSaysSoAndSendsNothing)
{
    RecycleTabviewController &c = container();
    goTo(6);
    UploadIdPhotoViewController *photos = c.UploadIdTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return photos->CameraMessageLabel()->isVisible(); }, 2000));
    EXPECT_EQ(photos->CameraMessageLabel()->text(), Localized::text("Camera_Not_Available"));
    EXPECT_FALSE(photos->Shutter1()->isEnabled());
    EXPECT_FALSE(photos->Shutter2()->isEnabled());
    photos->takePicture(photos->Shutter1());
    EXPECT_FALSE(photos->NextButton()->isEnabled());
    EXPECT_TRUE(photos->PreviousButton()->isEnabled());
}
