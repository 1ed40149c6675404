/*
 * Runs the Wi-Fi item: starting restarts the countdown and refreshes, and the Refresh button can
 * also refresh at any time. Each refresh clears the page, takes a new m_generation number and
 * reads the Wi-Fi status through WifiCheck::read in an AsyncTask whose result goes to applyRead.
 * applyRead drops a result whose number is no longer current and fills the network list. When the
 * machine has joined a network, it also shows the name, queues the result with the exam token and
 * serial number, and applies the verdict: a weak signal or an unreachable host fails, otherwise a
 * pass completes the item once.
 */
#include "tests/ports/NetworkViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/AsyncTask.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Network.h"
#include "platform/WifiClient.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/PortsCommon.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

ITEM_PAGE(NetworkViewController, 160)

ItemSpec NetworkViewController::itemSpec()
{
    return {.keys = {QStringLiteral("WiFi")},
            .logName = QStringLiteral("WiFi"),
            .titleKey = QStringLiteral("WiFi"),
            // A row already reported moves on at the time-out, auto-run or not; one still open fails.
            .timeOutWhenReported = ReportedTimeOut::HandOver,
            .stopStatus = StopStatus::FromRowNoNotAvailable,
            .statusFollowsCountdown = true};
}

QString NetworkViewController::WEBSITE()
{
    // The platform vendor's public site: the host of its coverage page, a setting like every address.
    const QString host = QUrl(Settings::instance().warrantyUrl).host();
    // An unset or malformed address has no host, so "localhost" is the host the read tries to
    // reach.
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

NetworkViewController::NetworkViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("ALERT_Available_WiFi")), contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    m_ssid = new QLabel(contentArea());
    m_ssid->setObjectName(QStringLiteral("SsidLabel"));
    QFont f = m_ssid->font();
    f.setBold(true);
    m_ssid->setFont(f);
    m_ssid->hide();
    layout->addWidget(m_ssid);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new QLabel(Localized::text(QStringLiteral("WiFi_Networks")), contentArea()));
    heading->addStretch(1);
    m_refresh = new QPushButton(Localized::text(QStringLiteral("Refresh")), contentArea());
    m_refresh->setObjectName(QStringLiteral("RefreshButton"));
    heading->addWidget(m_refresh);
    layout->addLayout(heading);
    m_table = new QListWidget(contentArea());
    m_table->setObjectName(QStringLiteral("WiFiTable"));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_table, 1);
    m_spinner = new QProgressBar(contentArea());
    m_spinner->setObjectName(QStringLiteral("SpinningIndicator"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    layout->addWidget(m_spinner);
    connect(m_refresh, &QPushButton::clicked, this, [this] { RefreshButtonPressed(); });

    session().setHooks({
        .start =
            [this] {
                // The countdown is restarted before the read begins, so the whole read counts
                // within the new period.
                session().restartCount();
                RefreshButtonPressed();
            },
        .stop = [this] { StopSpinning(); },
        .reset = [this] { m_ssid->hide(); },
    });
}

void NetworkViewController::StartSpinning() { m_spinner->show(); }
void NetworkViewController::StopSpinning() { m_spinner->hide(); }

void NetworkViewController::RefreshButtonPressed()
{
    // The spinner is hidden again either when the read is applied or at once when there is no
    // network.
    StartSpinning();
    // The previous read is cleared immediately, so its networks never show while the new read
    // runs.
    m_ssidArray.clear();
    m_table->clear();
    m_ssid->hide();
    Network *network = Platform::find<Network>();
    if (!network) {
        Ports::log(QStringLiteral("No Wi-Fi client"), LogLevelWarning);
        StopSpinning();
        return;
    }
    const WifiClient *client = Platform::find<WifiClient>();
    // Pressing Refresh twice gives 1 and then 2; the first read's result, carrying 1, is then
    // dropped in applyRead.
    const quint64 generation = ++m_generation;   // a newer read replaces any still running
    const QString host = WEBSITE();
    AsyncTask::run(
        this,
        [network, client, host, generation] {
            Ports::log(QStringLiteral("getWiFiStatus"));
            WifiCheck::Read r = WifiCheck::read(*network, client, host, SIGNAL_STRENGTH, generation);
            // The network's name is personal data: the trace log says only whether there is one.
            Ports::log(
                QStringLiteral("connectedSSID: %1")
                    .arg(r.connectedSsid.isEmpty() ? QStringLiteral("(none)") : QString::fromLatin1(Redaction::Mask)));
            if (r.reachabilityAsked)
                Ports::log(QStringLiteral("SCNetworkReachabilityGetFlags result: %1 with flag: %2")
                               .arg(r.flags ? 1 : 0)
                               .arg(r.flags.value_or(0)));
            return r;
        },
        [this](WifiCheck::Read r) { applyRead(r); });
}

QIcon NetworkViewController::rowIcon(bool joined)
{
    // Each look-up of a style icon reads the icon theme and its pictures anew:
    // one look-up per kind for the page, not one per network.
    QIcon &icon = joined ? m_joinedIcon : m_otherIcon;
    if (icon.isNull())
        icon = style()->standardIcon(joined ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton);
    return icon;
}

void NetworkViewController::applyRead(const WifiCheck::Read &r)
{
    if (r.generation != m_generation) return;   // stale: a newer read is under way
    ++m_readsApplied;
    m_connectedSsid = r.connectedSsid;
    m_ssidArray = r.networks;
    m_table->clear();
    for (const QString &name : m_ssidArray) {
        auto *item = new QListWidgetItem(name, m_table);
        // A row counts as joined only when a connected name exists and matches exactly; an empty
        // connected name marks no row.
        const bool joined = !m_connectedSsid.isEmpty() && name == m_connectedSsid;
        item->setIcon(rowIcon(joined));
        // The row's user data holds "pass" or "unchecked", matching its icon.
        item->setData(Qt::UserRole, joined ? QStringLiteral("pass") : QStringLiteral("unchecked"));
    }
    StopSpinning();
    // Without a join the list is shown, but nothing is queued and no verdict is applied.
    if (!r.joined) {
        emit readApplied();
        return;
    }
    Redaction::registerName(r.ssid);   // masked wherever else it is written as a value
    m_ssid->setText(r.ssid);
    m_ssid->show();

    const AppDelegate &d = AppDelegate::shared();
    const QVariantMap params{
        {QStringLiteral("EXAM_TOKEN"), d.ExamToken},
        {QStringLiteral("IMEI"), d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString()},
        {QStringLiteral("EXAM_EXTRAS"), WifiCheck::extras(r)},
    };
    // The result is queued before the verdict, so a joined read is recorded whether it then passes
    // or fails.
    ResultOutbox::shared().enqueue(itemKey(), 14, params, {});

    const WifiCheck::Verdict v = WifiCheck::verdict(r, SIGNAL_STRENGTH);
    if (v.reason == WifiCheck::Reason::WeakSignal) {
        Ports::log(QStringLiteral("wifi.rssiValue: %1 < %2").arg(r.rssi).arg(SIGNAL_STRENGTH, 0, 'f', 0),
                   LogLevelWarning);
        // The hint keeps its usual text on a second line, below the weak-signal line.
        m_hint->setText(QStringLiteral("%1\n%2").arg(Localized::text(QStringLiteral("Wifi_RSSI_Weak")),
                                                     Localized::text(QStringLiteral("ALERT_Available_WiFi"))));
        FailButtonPressed();
    } else if (v.reason == WifiCheck::Reason::NotReachable) {
        Ports::log(QStringLiteral("Connected to WiFi, but %1 is not reacheable").arg(WEBSITE()), LogLevelWarning);
        FailButtonPressed();
        Ports::sheet(this, QStringLiteral("ALERT_Available_WiFi"));
    } else if (v.verdict == ItemVerdict::Pass && session().port().rowStatus() != ItemStatus::Passed) {
        DoneButtonPressed();
    }
    // Every applied read emits readApplied exactly once on one of the two paths; dropped stale
    // reads emit nothing.
    emit readApplied();
}
