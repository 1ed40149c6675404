#include "tests/audio_camera/MicrophoneAndSpeakerViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/AutoRunControl.h"
#include "core/base/TableViewController.h"

namespace {
const QStringList kGroup{QStringLiteral("Microphone"), QStringLiteral("LeftSpeaker"), QStringLiteral("RightSpeaker")};
}

MicrophoneAndSpeakerViewController::MicrophoneAndSpeakerViewController(QWidget *parent)
    : SimpleItemViewController(QStringLiteral("Microphone"), QStringLiteral("Microphone And Speaker"),
                               QStringLiteral("Microphone_Tab_Title"), parent)
{
}

QStringList MicrophoneAndSpeakerViewController::presentKeys() const
{
    QStringList keys;
    for (const QString &k : kGroup)
        if (AppDelegate::shared().rowOfKey(k) >= 0) keys << k;
    return keys;
}

int MicrophoneAndSpeakerViewController::CheckKey() const
{
    const QStringList keys = presentKeys();
    return keys.isEmpty() ? -1 : AppDelegate::shared().rowOfKey(keys.first());
}

int MicrophoneAndSpeakerViewController::nextRow() const
{
    const QStringList keys = presentKeys();
    return keys.isEmpty() ? -1 : AppDelegate::shared().rowOfKey(keys.last()) + 2;
}

void MicrophoneAndSpeakerViewController::StartButtonPressed()
{
    if (!testing())
        for (const QString &k : presentKeys()) TableViewController::NotTestedBox(k);
    SimpleItemViewController::StartButtonPressed();
}

QString MicrophoneAndSpeakerViewController::stopStatus() const
{
    const AppDelegate &d = AppDelegate::shared();
    const QStringList keys = presentKeys();
    if (keys.isEmpty()) return QStringLiteral("Start");
    bool allPassed = true, anyFailed = false, allNotAvailable = true;
    for (const QString &k : keys) {
        const int s = d.rowStatus(d.rowOfKey(k));
        allPassed = allPassed && s == 1;
        anyFailed = anyFailed || s == 0;
        allNotAvailable = allNotAvailable && s == -2;
    }
    if (allPassed) return QStringLiteral("Passed");
    if (anyFailed) return QStringLiteral("Failed");
    if (allNotAvailable) return QStringLiteral("NotAvailable");
    return QStringLiteral("Start");
}

void MicrophoneAndSpeakerViewController::finish(int result)
{
    log(logName() + (result == 1 ? QLatin1String(" Done") : QLatin1String(" Failed")), 1);
    for (const QString &k : presentKeys()) {
        if (result == 1) TableViewController::checkbox(k);
        else if (result == 0) TableViewController::failbox(k);
        else TableViewController::NotAvailableBox(k);
    }
    stopAutoRun();
    if (testing()) SimpleItemViewController::StartButtonPressed();
    if (AutoRunControl::AutoRun().Running()) {
        stopOwnTimers();
        queueHandOver();
    }
}

void MicrophoneAndSpeakerViewController::DoneButtonPressed() { finish(1); }
void MicrophoneAndSpeakerViewController::FailButtonPressed() { finish(0); }
void MicrophoneAndSpeakerViewController::NotAvailableButtonPressed() { finish(-2); }
