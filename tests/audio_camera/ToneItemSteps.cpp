/*
 * Turns what a tone run proved into item verdicts, and drives the start path shared by the tone
 * pages. startWhenSoundUsable tags each request with a counter, so a late answer from
 * AudioRoute::whenUsable is dropped after cancel or a newer start. The sound and volume checks
 * lead either to the caller's start callback or to notAvailable, which writes an error trace and
 * ends the session as not available. concludeRows hands rows to the session unless none of them
 * was proven.
 */
#include "tests/audio_camera/ToneItemSteps.h"
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "tests/audio_camera/AudioRoute.h"
#include "tests/common/ItemPage.h"

ItemVerdict ToneItemSteps::channelVerdict(const Channel &c)
{
    if (c.heard) return ItemVerdict::Pass;
    // A channel with zero tones never fails. With 6 tones, not heard and 5 played and captured
    // gives NotAvailable; with 6 played and captured it gives Fail.
    if (c.tones > 0 && c.playedAndCaptured >= c.tones) return ItemVerdict::Fail;
    return ItemVerdict::NotAvailable;
}

ItemVerdict ToneItemSteps::bothChannels(ItemVerdict left, ItemVerdict right)
{
    // Fail outranks everything: left Fail with right NotAvailable is Fail. Pass needs both
    // channels to pass.
    if (left == ItemVerdict::Fail || right == ItemVerdict::Fail) return ItemVerdict::Fail;
    if (left == ItemVerdict::Pass && right == ItemVerdict::Pass) return ItemVerdict::Pass;
    return ItemVerdict::NotAvailable;
}

ToneItemSteps::ToneItemSteps(ItemPage *page) : m_page(page) {}

void ToneItemSteps::startWhenSoundUsable(std::function<void()> usable)
{
    const quint64 start = ++m_starts;
    AudioRoute::whenUsable(m_page, [this, start, usable = std::move(usable)](bool ok) {
        // The answer is dropped if cancel or another start came since, or the page has stopped
        // testing.
        if (start != m_starts || !m_page->testing()) return;
        if (ok) usable();
        else notAvailable(QStringLiteral("no sound server can be reached"));
    });
}

void ToneItemSteps::startTones(bool volumeSet, std::function<void()> startTones)
{
    if (volumeSet) {
        startTones();
        return;
    }
    Alerts::beginSheet(m_page,
                       {Localized::text(QStringLiteral("ALERT_Set_Volume_Failed")),
                        {},
                        {Localized::text(QStringLiteral("Start_Test"))},
                        true},
                       [this, startTones = std::move(startTones)](int) {
                           // The sheet can close after the test was stopped; then nothing starts.
                           if (!m_page->testing()) return;
                           m_page->startAutoRun();   // the countdown starts over
                           startTones();
                       });
}

void ToneItemSteps::soundLost()
{
    if (m_page->testing()) notAvailable(QStringLiteral("the sound server cannot be reached any more"));
}

void ToneItemSteps::concludeRows(const QList<ItemSession::RowResult> &rows)
{
    if (!m_page->testing()) return;
    QStringList unproven;
    for (const ItemSession::RowResult &r : rows)
        if (r.verdict == ItemVerdict::NotAvailable) unproven << r.logName;
    // An empty list skips this check and goes to the session as it is.
    if (!rows.isEmpty() && unproven.size() == rows.size()) {
        notProven();
        return;
    }
    if (!unproven.isEmpty()) traceNotProven(unproven.join(QStringLiteral(", ")));
    m_page->session().concludeRows(rows);
}

void ToneItemSteps::notProven()
{
    if (m_page->testing()) notAvailable(notProvenWhy());
}

void ToneItemSteps::traceNotProven(const QString &rows)
{
    audioTrace(QStringLiteral("%1 not available: %2").arg(rows, notProvenWhy()), LogLevelError);
}

QString ToneItemSteps::notProvenWhy()
{
    return QStringLiteral("not every tone was played in full and captured while it played");
}

void ToneItemSteps::notAvailable(const QString &why)
{
    audioTrace(QStringLiteral("%1 not available: %2").arg(m_page->logName(), why), LogLevelError);
    m_page->session().notAvailable();
}
