// The Siri item: the bundle's script runs in the background on the simulated
// Mac (its output and end from the profile, on the manual clock) while the
// operator judges; the item is not available before 10.12.
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "platform/BundleScripts.h"
#include "platform/Platform.h"
#include "platform/sim/SimBundleScripts.h"
#include "tests/audio_camera/SiriViewController.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString allTraceLines() { return ZevLogSender::sharedInstance().queuedLines().join(QStringLiteral("|")); }

class SiriPageTest : public ItemPageFixture {
protected:
    // The MacBook Pro with one section changed, an exam that lists the item, and the page.
    SiriViewController *siri(const QString &section = {}, const std::function<void(QJsonObject &)> &change = {})
    {
        machine(section.isEmpty() ? QStringLiteral("macbookpro-intel-touchbar") : vary(section, change));
        AppDelegate &d = AppDelegate::shared();
        d.allKeys << QStringLiteral("SiriTest") << QStringLiteral("separator");
        d.checkKeys << -1 << -3;
        ZevLogSender::sharedInstance().removeAllLogs();
        return make<SiriViewController>();
    }
    static void script(QJsonObject &scripts, const QJsonObject &entry) { scripts[QStringLiteral("Script.sh")] = entry; }
};

using SimBundleScriptsTest = ItemPageFixture;

}   // namespace

// The page keeps going while the script runs; its output is logged when it ends.
TEST_F(SiriPageTest, ScriptRunsInTheBackgroundAndItsOutputIsLogged)
{
    SiriViewController *p = siri(QStringLiteral("scripts"), [](QJsonObject &s) {
        script(s, {{"output", "ok\n"}, {"delay", 3}});
    });
    EXPECT_TRUE(p->PassButton()->isHidden());
    p->StartButtonPressed();
    EXPECT_TRUE(p->testing());
    EXPECT_TRUE(p->timerActive());
    EXPECT_EQ(p->currSecond(), 15);
    EXPECT_FALSE(p->PassButton()->isHidden());
    EXPECT_FALSE(p->FailButton()->isHidden());
    EXPECT_TRUE(p->StartButton()->isHidden());
    EXPECT_EQ(p->SiriHintLabel()->text(), Localized::text("Siri_Hint_Label"));
    EXPECT_TRUE(p->scriptRunning());
    EXPECT_FALSE(allTraceLines().contains("script returned:"));

    SimClock::advance(3);
    EXPECT_FALSE(p->scriptRunning());
    EXPECT_TRUE(allTraceLines().contains("script returned:\\nok\\n"));
    EXPECT_TRUE(p->testing()) << "the operator decides";

    p->DoneButtonPressed();
    EXPECT_EQ(row("SiriTest"), 1);
    EXPECT_EQ(p->status(), "Passed");
    EXPECT_TRUE(p->PassButton()->isHidden());
    EXPECT_FALSE(p->StartButton()->isHidden());
}

// A script that does not end is given up at the time-out; a long output is cut.
TEST_F(SiriPageTest, HangingScriptTimesOutAndOutputIsBounded)
{
    SiriViewController *p = siri(QStringLiteral("scripts"), [](QJsonObject &s) {
        script(s, {{"output", QString(20000, QLatin1Char('y'))}, {"hang", true}});
    });
    p->StartButtonPressed();
    SimClock::advance(SiriViewController::ScriptTimeoutMs / 1000.0 - 0.5);
    EXPECT_TRUE(p->scriptRunning());
    SimClock::advance(1);
    EXPECT_FALSE(p->scriptRunning());
    const QString lines = allTraceLines();
    EXPECT_TRUE(lines.contains("script timed out"));
    const qsizetype at = lines.indexOf("script returned:\\n");
    ASSERT_GE(at, 0);
    const QString logged = lines.mid(at).section(QLatin1Char('|'), 0, 0);
    EXPECT_LE(logged.count(QLatin1Char('y')), int(SiriViewController::MaxScriptOutputBytes));
    EXPECT_TRUE(logged.contains("output cut"));

    p->FailButtonPressed();
    EXPECT_EQ(row("SiriTest"), 0);
}

// Before 10.12 there is no assistant: not available, the script never runs,
// and the page stays even under auto-run.
TEST_F(SiriPageTest, NotAvailableBeforeTenTwelve)
{
    auto *scripts = dynamic_cast<SimBundleScripts *>(Platform::find<BundleScripts>());
    ASSERT_NE(scripts, nullptr);
    const int runsBefore = scripts->runs();
    AutoRunControl::AutoRun().setRunning(true);
    SiriViewController *p = siri(QStringLiteral("profile"), [](QJsonObject &o) {
        o[QStringLiteral("osVersionString")] = QStringLiteral("Version 10.11.6 (Build 15G31)");
    });
    AppDelegate::shared().SelectedRow.reset();
    QTest::qWait(0);
    EXPECT_EQ(row("SiriTest"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_FALSE(p->testing());
    EXPECT_EQ(p->SiriHintLabel()->text(), Localized::text("Siri_Not_Available_Label"));
    EXPECT_FALSE(p->StartButton()->isHidden());
    EXPECT_TRUE(p->PassButton()->isHidden());
    EXPECT_FALSE(AppDelegate::shared().SelectedRow.has_value()) << "no hand-over";
    EXPECT_EQ(scripts->runs(), runsBefore);
}

// The simulated scripts: a script the profile does not name ends at once with
// the shell's "not found"; a run whose context dies never answers.
TEST_F(SimBundleScriptsTest, MissingScriptAndDroppedRuns)
{
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar")));
    BundleScripts *scripts = Platform::find<BundleScripts>();
    ASSERT_NE(scripts, nullptr);
    EXPECT_TRUE(scripts->path("Script.sh").endsWith("/Script.sh"));
    QObject context;
    std::optional<ScriptResult> result;
    scripts->run("Nothing.sh", 1000, 100, &context, [&](const ScriptResult &r) { result = r; });
    SimClock::advance(0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exitStatus, 127);
    EXPECT_TRUE(result->output.isEmpty());
    EXPECT_FALSE(result->timedOut);

    bool called = false;
    auto *gone = new QObject;
    scripts->run("Script.sh", 1000, 100, gone, [&](const ScriptResult &) { called = true; });
    delete gone;
    SimClock::advance(5);
    EXPECT_FALSE(called);
}
