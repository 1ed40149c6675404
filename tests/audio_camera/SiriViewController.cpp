/*
 * Builds the Siri item page: a hint label above Passed and Failed buttons, which replace the Start
 * button only while the item runs. The session's start hook checks the system version text. On
 * 10.12 or later, or when no system info is found, it shows the hint and launches Script.sh
 * through BundleScripts; otherwise it marks the item not available. Each script run is tied to a
 * QObject held in m_scriptRun. Its completion callback logs the bounded output and deletes that
 * object, and a new run deletes any earlier one first.
 */
#include "tests/audio_camera/SiriViewController.h"
#include "core/base/Localized.h"
#include "core/base/Redaction.h"
#include "core/base/ZevLogSender.h"
#include "platform/BundleScripts.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "tests/audio_camera/SystemVersion.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ITEM_PAGE(SiriViewController, 300)

namespace {
// Every log line of the page goes to the shared log sender, at info level unless another level is
// given.
void trace(const QString &line, unsigned level = LogLevelInfo) { ZevLogSender::sharedInstance().addLog(line, level); }

// colour.name() gives the colour in #rrggbb form for the style sheet, so each call yields one
// large coloured button.
QPushButton *judgementButton(const QString &key, const QColor &colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(key), parent);
    b->setMinimumSize(220, 64);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; font-weight: bold;"
                                    " font-size: 30pt; border: none; border-radius: 3px; padding: 6px 24px; }")
                         .arg(colour.name()));
    return b;
}
}   // namespace

ItemSpec SiriViewController::itemSpec()
{
    // A fixed 15 s countdown; not available stays on the page.
    return {.keys = {QStringLiteral("SiriTest")},
            .logName = QStringLiteral("Siri Test"),
            .titleKey = QStringLiteral("Siri Test"),
            .countdownSeconds = 15,
            .afterNotAvailable = HandOver::Never,
            .swipe = Swipe::NextOnly};
}

SiriViewController::SiriViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(contentArea());
    m_hint->setObjectName(QStringLiteral("SiriHintLabel"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    QFont f = m_hint->font();
    f.setPointSize(20);
    m_hint->setFont(f);
    layout->addWidget(m_hint, 1);
    auto *buttons = new QHBoxLayout;
    m_pass = judgementButton(QStringLiteral("Passed"), QColor(143, 226, 149), contentArea());
    m_pass->setObjectName(QStringLiteral("PassButton"));
    m_fail = judgementButton(QStringLiteral("Failed"), QColor(249, 129, 114), contentArea());
    m_fail->setObjectName(QStringLiteral("FailButton"));
    buttons->addStretch(1);
    buttons->addWidget(m_pass);
    buttons->addSpacing(40);
    buttons->addWidget(m_fail);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_pass, &QPushButton::clicked, this, [this] { DoneButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { FailButtonPressed(); });
    // The judgement buttons stay hidden until a start, so a verdict can only be given while the
    // item runs.
    showJudgement(false);

    session().setHooks(
        {.start =
             [this] {
                 showJudgement(true);
                 const SystemInfo *system = Platform::find<SystemInfo>();
                 // A missing SystemInfo counts as new enough, as does a version text with no
                 // number in it. Otherwise the first dotted number in the text, for example
                 // 10.15.7, is compared with 10.12.
                 if (!system || systemVersionAtLeast(system->operatingSystemVersionString(), QStringLiteral("10.12"))) {
                     m_hint->setText(Localized::text(QStringLiteral("Siri_Hint_Label")));
                     runScript(QStringLiteral("Script.sh"));
                     return;
                 }
                 session().notAvailable();   // ends the test: no hand-over
                 m_hint->setText(Localized::text(QStringLiteral("Siri_Not_Available_Label")));
             },
         .stop = [this] { showJudgement(false); },
         .reset =
             [this] {
                 trace(QStringLiteral("Siri Test viewWillAppear"));
                 showJudgement(false);
             }});
}

void SiriViewController::showJudgement(bool on)
{
    m_pass->setVisible(on);
    m_fail->setVisible(on);
    // Start and the judgement buttons are never shown together.
    StartButton()->setVisible(!on);
}

void SiriViewController::runScript(const QString &name)
{
    // When no run is held, the pointer is null and the delete does nothing.
    delete m_scriptRun.data();   // an earlier run still going is ended
    BundleScripts *scripts = Platform::find<BundleScripts>();
    if (!scripts) {
        // Without BundleScripts, the same log line as an empty result is written and no run
        // starts.
        trace(QStringLiteral("script returned:\n"));
        return;
    }
    Redaction::consoleLog(QStringLiteral("shell script path: %1").arg(scripts->path(name)));
    // The run object is a child of the page, so a run still going is deleted along with the page.
    m_scriptRun = new QObject(this);
    // The callback gets its own guarded pointer to this run. It can then tell whether the object
    // still exists, and whether it is still the page's current run.
    QPointer<QObject> run = m_scriptRun;
    scripts->run(name, ScriptTimeoutMs, MaxScriptOutputBytes, m_scriptRun, [this, run](const ScriptResult &r) {
        if (r.timedOut) trace(QStringLiteral("script timed out after %1 ms").arg(ScriptTimeoutMs), LogLevelWarning);
        QString output = QString::fromUtf8(r.output);
        // The note names MaxScriptOutputBytes, the bound passed to the run, as the cut point.
        if (r.truncated) output += QStringLiteral("\n... (output cut at %1 characters)").arg(MaxScriptOutputBytes);
        trace(QStringLiteral("script returned:\n%1").arg(output));
        // m_scriptRun is cleared only when it still points at this callback's run; a later run's
        // pointer is left in place.
        if (m_scriptRun == run) m_scriptRun.clear();
        if (run) run->deleteLater();   // we are inside its call
    });
}
