#pragma once
// One fixture for the item pages' tests: the simulated machine on the manual
// clocks, an exam as the login leaves it, the page under test on a
// ManualClock, the suite's stand-in (its record emptied before each test),
// and readers of the row and of what the stand-in received.
//
// A test leaves nothing behind for the next: the page goes, the requests it
// caused are answered and handled before the next test points the service
// elsewhere (a result's report sends the exam end only once its update is
// answered), no load process of ours runs, auto-run is off.
//
// A page whose work runs in real time (the sound loop) sets liveClocks in its
// fixture's constructor: the machine's clock and the page's timers then run
// on their own.
#include "autotests/support/ProcessProbe.h"
#include "autotests/support/ProfileVariant.h"
#include "autotests/support/StandInSuite.h"
#include "autotests/support/UiExam.h"
#include "core/base/CpuUsageMeter.h"
#include "core/base/CustomAPI.h"
#include "core/base/LoadProcesses.h"
#include "hardware/SMCInterface.h"
#include "core/base/ZevLogSender.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SmcLoad.h"
#include "tests/common/ItemPage.h"
#include "platform/Commands.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QCoreApplication>
#include <QTest>
#include <cmath>
#include <memory>

class ItemPageFixture : public StandInSuite {
protected:
    void SetUp() override
    {
        StandInSuite::SetUp();
        if (HasFatalFailure()) return;
        UiExam::reset();
        s_standIn->applySettings();
        SimClock::setManual(!liveClocks);
        SimClock::reset();
        SmcLoad::reset();
        SMCResetFanCountForTesting();
        AppDelegate::shared().FanDict.clear();
        AppDelegate::shared().FanCount.reset();
        ZevLogSender::sharedInstance().resetForTesting();   // this test's trace lines stay queued for reading
    }
    void TearDown() override
    {
        page.reset();
        AutoRunControl::AutoRun().setRunning(false);
        LoadProcesses::shared().stopAll();
        LoadProcesses::shared().waitForStarts(5000);
        EXPECT_TRUE(waitUntilEnded(Platform::commands().running())) << "no load process of ours is left";
        EXPECT_TRUE(QTest::qWaitFor([] { return CustomAPI::requestsInFlight() == 0; }, 20000))
            << "the test's requests are answered before the next test";
        QTest::qWait(0);
        CpuUsageMeter::setDelayForTesting(nullptr);
        SimClock::setManual(false);
        UiExam::reset();
        UiExam::loadMachine();
        variant.reset();
    }

    // The machine (a shipped profile or a profile folder; empty: the profile
    // a test loaded itself) and an exam of the given automatic items (the
    // MacBook Pro's unless told).
    void machine(const QString &profile = QStringLiteral("macbookpro-intel-touchbar"),
                 const QList<int> &items = UiExam::macBookProItems())
    {
        if (!profile.isEmpty()) {
            ASSERT_TRUE(UiExam::loadMachine(profile)) << qPrintable(profile);
        } else {
            getInfo::Options o;
            o.lookupModelName = false;
            o.collectGpuReport = false;
            o.acceleratorPause = false;
            AppDelegate::shared().deviceInfo = std::make_shared<getInfo>(o);
        }
        UiExam::setUpExam(items);
        machineLoaded();
    }
    // What a file's own fixture adds to every machine it loads (a row the
    // login leaves out, the facts the launch reads): overridden there, so
    // machine() and open() keep one meaning in every test file.
    virtual void machineLoaded() {}
    // A shipped profile with one section changed, kept until the test ends; its folder.
    QString vary(const QString &section, const std::function<void(QJsonObject &)> &change,
                 const QString &base = QStringLiteral("macbookpro-intel-touchbar"))
    {
        variant = std::make_unique<ProfileVariant>(base, section, change);
        EXPECT_TRUE(variant->ok()) << qPrintable(section);
        return variant->path();
    }
    // A row for an item the login leaves out of every exam, at the list's end.
    static void addRow(const QString &key)
    {
        AppDelegate &d = AppDelegate::shared();
        if (d.rowOfKey(key) >= 0) return;
        d.allKeys << key;
        d.checkKeys << -1;
    }
    // The page on the machine as it is now, its timers on the test's clock, shown.
    template <class Page> Page *make()
    {
        page.reset();
        auto *p = new Page;
        if (!liveClocks) p->setClock(&clock);
        page.reset(p);
        p->show();
        return p;
    }
    // The page on the machine, its timers on the test's clock, shown.
    template <class Page>
    Page *open(const QString &profile = QStringLiteral("macbookpro-intel-touchbar"),
               const QList<int> &items = UiExam::macBookProItems())
    {
        page.reset();
        machine(profile, items);
        return make<Page>();
    }
    // Time passes on the machine and on the page's timers together, in steps.
    void run(double seconds, int stepMs = 100)
    {
        const int steps = int(std::lround(seconds * 1000.0 / stepMs));
        for (int i = 0; i < steps; ++i) {
            SimClock::advance(stepMs / 1000.0);
            clock.advance(stepMs);
        }
        QTest::qWait(0);
    }
    // The countdown's sixteen ticks of a 15-second start, without the machine's time.
    static void timeOut(ItemPage *p)
    {
        for (int i = 0; i < 16; ++i) p->timerFired();
        QTest::qWait(0);
    }
    // Events queued by what the test did are handled.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    static int row(const char *key)
    {
        return AppDelegate::shared().rowStatus(AppDelegate::shared().rowOfKey(QString::fromLatin1(key)));
    }
    // The exam logs the stand-in received under one exam name, each as its list of records.
    static QJsonArray examLogs(const QString &exam)
    {
        QJsonArray out;
        for (const QJsonValue &r : s_standIn->requests(QStringLiteral("/api/app/exam/log/upload"))) {
            const QJsonObject form = r.toObject().value("form").toObject();
            if (form.value("EXAM").toString() != exam) continue;
            const QJsonValue text = form.value("EXAM_LOG_JSON");
            out.append(text.isArray() ? text.toArray() : QJsonDocument::fromJson(text.toString().toUtf8()).array());
        }
        return out;
    }
    // The item results the stand-in received, as (code, result) in order.
    static QList<QPair<int, int>> results()
    {
        QList<QPair<int, int>> out;
        for (const QJsonValue &r : s_standIn->requests(QStringLiteral("/api/app/exam/update")))
            if (const auto u = UiExam::examUpdateOf(r.toObject())) out.append({u->itemId, u->result});
        return out;
    }
    static bool waitForResult(int code, int result)
    {
        return QTest::qWaitFor([&] { return results().contains(qMakePair(code, result)); }, 5000);
    }
    // The trace lines this test queued that contain text.
    static QStringList traceLines(const QString &text)
    {
        return ZevLogSender::sharedInstance().queuedLines().filter(text);
    }

    bool liveClocks = false;
    ManualClock clock;
    std::unique_ptr<ProfileVariant> variant;
    std::unique_ptr<ItemPage> page;
};
