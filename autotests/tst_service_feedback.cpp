/*
 * Tests for ContactViewController's feedback page against the server behind s_standIn. Pressing
 * Send posts to the crash path a message built from both fields, the device facts from
 * AppLogDelegate's provider and AppDelegate's exam token. Success clears the fields and shows a
 * success alert; failure keeps them, shows a failure alert and queues a log line. The fixture
 * fixes the facts, answers every alert with its first button and records posted notification
 * names; TearDown undoes these and clears the AutoRunControl flags.
 */
#include <gtest/gtest.h>
#include "autotests/support/StandInSuite.h"
#include "core/app/FeedbackViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/AppLogDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "core/base/ZevLogSender.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace {
class FeedbackPage : public StandInSuite {
protected:
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        AppDelegate::shared().resetForTesting();
        ZevLogSender::sharedInstance().resetForTesting();
        // The one serial given here is sent both as IMEI and as SERIAL.
        AppLogDelegate::setFactsProvider([] { return ReportFacts{"C02FEED001", "MacBook Pro", std::nullopt}; });
        Alerts::clearHistory();
        // Every alert is answered at once with its first button, so nothing waits on a dialog and
        // Alerts::history still records it.
        Alerts::setResponder([](const AlertSpec &) { return std::optional<int>(Alerts::FirstButton); });
        // Kept so TearDown can disconnect; otherwise the lambda holding this would outlive the
        // fixture.
        connection = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                                      [this](const QString &name, const QVariantMap &) { posted << name; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        Alerts::setResponder({});
        AppLogDelegate::setFactsProvider({});
        AutoRunControl::AutoRun().setRunning(false);
        AutoRunControl::AutoRun().setComplete(false);
    }
    // Presses Send and waits for the reply's alert.
    QJsonObject send(ContactViewController &page)
    {
        // The first recorded alert shows the reply was handled. The latest crash request's decoded
        // form is returned, or an empty object.
        page.SendButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([] { return !Alerts::history().isEmpty(); }, 8000));
        const QJsonArray all = s_standIn->requests("/api/app/crash");
        return all.isEmpty() ? QJsonObject() : all.last().toObject().value("form").toObject();
    }

    QStringList posted;
    QMetaObject::Connection connection;
};
}   // namespace

TEST_F(FeedbackPage, SendsTheFeedbackAndClearsTheFieldsOnSuccess)
{
    AppDelegate::shared().ExamToken = "tok-feedback";
    ContactViewController page;
    page.EmailTextField()->setText("op@example.test");
    page.ContentTextField()->setText("The fan is loud");
    const QJsonObject form = send(page);
    // The message joins both fields as "Feedback Email: …\nFeedback Content: …".
    EXPECT_EQ(form, (QJsonObject{{"CRASH_LOG", "Feedback"},
                                 {"CRASH_MSG", "Feedback Email: op@example.test\nFeedback Content: The fan is loud"},
                                 {"OS", "OSX"},
                                 {"TYPE", "QMV"},
                                 {"VERSION", Settings::instance().appVersion},
                                 {"IMEI", "C02FEED001"},
                                 {"SERIAL", "C02FEED001"},
                                 {"TOKEN", "tok-feedback"}}));
    EXPECT_TRUE(page.EmailTextField()->text().isEmpty());
    EXPECT_TRUE(page.ContentTextField()->text().isEmpty());
    ASSERT_EQ(Alerts::history().size(), 1);
    EXPECT_EQ(Alerts::history().first().message, Localized::text("ALERT_Feedback_Successed"));
}

TEST_F(FeedbackPage, EmptyFieldsAndNoTokenStillSend)
{
    ContactViewController page;
    const QJsonObject form = send(page);
    // Empty fields are replaced by fixed notices, and the request is still sent.
    EXPECT_EQ(form.value("CRASH_MSG").toString(),
              "Feedback Email: EMAIL NOT PROVIDED!\nFeedback Content: FEEDBACK CONTENT NOT PROVIDED!");
    // A missing token is sent as an empty TOKEN field, not left out.
    EXPECT_TRUE(form.contains("TOKEN"));
    EXPECT_EQ(form.value("TOKEN").toString(), "");
}

TEST_F(FeedbackPage, FailureKeepsTheFieldsAndLogs)
{
    // A service error code, an empty body and RESULT as text each count as a failed send.
    for (const QJsonObject &rule : {QJsonObject{{"path", "/api/app/crash"}, {"json", QJsonObject{{"RESULT", -4}}}},
                                    QJsonObject{{"path", "/api/app/crash"}, {"empty", true}},
                                    QJsonObject{{"path", "/api/app/crash"}, {"json", QJsonObject{{"RESULT", "0"}}}}}) {
        s_standIn->reset();
        s_standIn->script(rule);
        Alerts::clearHistory();
        ZevLogSender::sharedInstance().resetForTesting();
        ContactViewController page;
        page.EmailTextField()->setText("op@example.test");
        page.ContentTextField()->setText("again");
        send(page);
        EXPECT_EQ(page.EmailTextField()->text(), "op@example.test");
        EXPECT_EQ(page.ContentTextField()->text(), "again");
        ASSERT_EQ(Alerts::history().size(), 1);
        EXPECT_EQ(Alerts::history().first().message, Localized::text("ALERT_Feedback_Failed"));
        // The log line writes the message's newline as backslash-n.
        EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().contains(
            "Send feedback failed: Feedback Email: op@example.test\\nFeedback Content: again"));
    }
}

TEST_F(FeedbackPage, AppearingEndsARunningAutoRunAndSelectsItsRow)
{
    // Separators count as rows: TouchPad 0, separator 1, QuarrowCosmetics 2, separator 3,
    // ContactPage 4.
    AppDelegate::shared().allKeys = QStringList{"TouchPad",    "separator", "QuarrowCosmetics", "separator",
                                                "ContactPage", "separator", "WarrantyPage"};
    ContactViewController page;
    AutoRunControl::AutoRun().setRunning(true);
    // With an auto-run active, appearing marks it complete and posts AutoRunComplete before
    // SelectedRowUpdated.
    page.viewWillAppear();
    EXPECT_TRUE(AutoRunControl::AutoRun().Complete());
    EXPECT_EQ(posted, (QStringList{"AutoRunComplete", "SelectedRowUpdated"}));
    EXPECT_EQ(AppDelegate::shared().SelectedRow, 4);
    EXPECT_EQ(page.SendButton()->text(), Localized::text("SendOpinion"));

    posted.clear();
    AutoRunControl::AutoRun().setRunning(false);
    AutoRunControl::AutoRun().setComplete(false);
    // With no auto-run, only SelectedRowUpdated is posted and Complete stays false.
    page.viewWillAppear();
    EXPECT_FALSE(AutoRunControl::AutoRun().Complete());
    EXPECT_EQ(posted, QStringList{"SelectedRowUpdated"});

    posted.clear();
    // Disappearing posts contactPageDisappeared.
    page.viewWillDisappear();
    EXPECT_EQ(posted, QStringList{"contactPageDisappeared"});
}
