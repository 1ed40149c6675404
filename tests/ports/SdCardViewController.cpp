/*
 * The SD card page walks the operator through sheets and then probes the registry on every tick
 * until a card shows. The start hook checks for a slot. It then chains two sheets, remove and then
 * insert, and only the insert sheet's first button starts the ticks. Each beat runs detectSDXC,
 * which fills the label from the shared USB list and walks the reader ports and the SDXC children.
 * Any card found goes through cardFound, which reports the pass once. m_failedQueries is emptied
 * at each start, so a failing query is logged once per run rather than on every beat.
 */
#include "tests/ports/SdCardViewController.h"
#include "core/base/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/PortsCommon.h"
#include "tests/ports/SdCardCheck.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

ITEM_PAGE(SdCardViewController, 90)

ItemSpec SdCardViewController::itemSpec()
{
    // Not available hands over only once the operator has read why.
    return {.keys = {QStringLiteral("SDcard")},
            .logName = QStringLiteral("SD Card"),
            .titleKey = QStringLiteral("SD card"),
            .afterNotAvailable = HandOver::Never};
}

// The tick source is built with an interval of 1000, matching the once-a-second probing of the
// header.
SdCardViewController::SdCardViewController(QWidget *parent) : ItemPage(itemSpec(), parent), m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_info = new QLabel(contentArea());
    m_info->setObjectName(QStringLiteral("SdCardInfoLabel"));
    m_info->setAlignment(Qt::AlignCenter);
    QFont f = m_info->font();
    f.setPointSize(f.pointSize() + 6);
    m_info->setFont(f);
    layout->addStretch(1);
    layout->addWidget(m_info);
    layout->addStretch(1);

    session().setHooks({
        .start =
            [this] {
                // The shared USB list is emptied here, and again in reset and stopOwnTimers, so a
                // card-reader label never comes from an earlier item's devices.
                AppDelegate::shared().USBdeviceArray.clear();
                m_info->clear();
                m_failedQueries.clear();
                if (!SdCardCheck::hasSlot(AppDelegate::shared().MacBookInfoDict)) {
                    session().notAvailable();
                    Ports::sheet(this, QStringLiteral("ALERT_SD_Card_Not_Supported"), [this](int answer) {
                        // Only the first button moves on, and only while auto-run is running.
                        // Otherwise the page stays showing the not-available state, since the
                        // item's spec never hands over by itself.
                        if (answer == Alerts::FirstButton && session().port().autoRunRunning()) session().moveOn();
                    });
                    return;
                }
                // Any button other than the first ends the chain, and then no probing starts. Each
                // confirmation restarts the countdown, so the operator's reading time is not
                // charged against the item.
                Ports::sheet(this, QStringLiteral("ALERT_Remove_SD_And_USB"), [this](int answer) {
                    if (answer != Alerts::FirstButton) return;
                    session().restartCount();
                    Ports::sheet(this, QStringLiteral("ALERT_Insert_SD_Card"), [this](int answer) {
                        if (answer != Alerts::FirstButton) return;
                        session().restartCount();
                        // The ticks are stopped before the start, so confirming again begins from
                        // a stopped source.
                        m_ticks->stop();
                        m_ticks->start([this] { detectSDXC(); });
                    });
                });
            },
        .stop = [this] { m_ticks->stop(); },
        .reset =
            [this] {
                m_info->clear();
                AppDelegate::shared().USBdeviceArray.clear();
            },
        .stopOwnTimers =
            [this] {
                AppDelegate::shared().USBdeviceArray.clear();
                m_info->clear();
                m_ticks->stop();
            },
    });
}

SdCardViewController::~SdCardViewController() { m_ticks->stop(); }

void SdCardViewController::showEvent(QShowEvent *event)
{
    ItemPage::showEvent(event);
    // A card already in an SDXC slot passes as soon as a run starts the item here.
    if (!event->spontaneous()) getAppleSDXCInfo();
}

// The operator's not-available hands over at once under auto-run; the start's
// waits for its sheet.
void SdCardViewController::NotAvailableButtonPressed() { session().notAvailable(HandOver::WhenRunning); }

void SdCardViewController::detectSDXC()
{
    updateSDinfo();
    const bool reader = getSDXCInfo();
    const bool sdxc = getAppleSDXCInfo();
    // The two probes return false only when their registry query failed, so a card simply not yet
    // inserted never lands here. The testing() check keeps a stopped or finished item from being
    // turned into not available.
    if (!reader && !sdxc && testing()) {
        // Neither the card reader port nor the SDXC slot can be examined.
        Ports::log(QStringLiteral("SD card: no card reader can be examined"), LogLevelError);
        session().notAvailable();
    }
}

void SdCardViewController::queryFailed(const QString &logLine)
{
    // The query fails again at every beat: said once per run, never an exit.
    if (m_failedQueries.contains(logLine)) return;
    m_failedQueries << logLine;
    // For example, "Failed to find AppleSDXC." on every beat of a run produces one error line
    // until the next start empties the list.
    Ports::log(logLine, LogLevelError);
}

void SdCardViewController::updateSDinfo()
{
    // This only sets the label. A card reader seen in the USB list never passes the item.
    if (!testing()) return;
    if (SdCardCheck::usbCardReaderListed(AppDelegate::shared().USBdeviceArray))
        m_info->setText(Localized::text(QStringLiteral("SD_Card_Present")));
}

void SdCardViewController::cardFound()
{
    m_info->setText(Localized::text(QStringLiteral("SD_Card_Present")));
    // The pass is reported once, also when several ports show a card in one walk.
    if (session().port().rowStatus() != ItemStatus::Passed) DoneButtonPressed();
}

bool SdCardViewController::getSDXCInfo()
{
    // Returning true outside testing keeps detectSDXC from reading an idle page as a failed query.
    if (!testing()) return true;
    Registry &reg = Platform::registry();
    bool ok = false;
    const QList<RegistryId> ports =
        reg.matching(RegistryMatch::byClass(QStringLiteral("AppleUSB30XHCICardReaderPort")), &ok);
    if (!ok) {
        queryFailed(QStringLiteral("Failed to find AppleUSB30XHCICardReaderPort."));
        return false;
    }
    for (RegistryId port : ports) {
        // The item may leave testing partway through a walk, for example after a Done. The walk
        // then stops but still returns true, because the query itself worked.
        if (!testing()) return true;
        bool readable = false;
        const QVariantMap p = reg.properties(port, &readable);
        if (!readable) {
            Ports::log(
                QStringLiteral("Failed to find IORegistryEntryCreateCFProperties for AppleUSB30XHCICardReaderPort."),
                LogLevelError);
            // An unreadable port is logged and skipped. It neither fails the query nor blocks the
            // other ports.
            continue;
        }
        if (!SdCardCheck::readerPortHasCard(p)) {
            Ports::log(QStringLiteral("SD port-status: %1").arg(p.value(QStringLiteral("port-status")).toString()));
            continue;
        }
        Ports::log(
            QStringLiteral("FINAL SDDict: %1")
                .arg(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(p)).toJson(QJsonDocument::Compact))
                         .left(2048)));
        cardFound();
    }
    return true;
}

bool SdCardViewController::getAppleSDXCInfo()
{
    if (!testing()) return true;
    Registry &reg = Platform::registry();
    bool ok = false;
    const QList<RegistryId> controllers = reg.matching(RegistryMatch::byClass(QStringLiteral("AppleSDXC")), &ok);
    if (!ok) {
        queryFailed(QStringLiteral("Failed to find AppleSDXC."));
        return false;
    }
    for (RegistryId controller : controllers)
        for (RegistryId child : reg.children(controller)) {
            // The same early exit as in the reader-port walk. It is checked for each child across
            // all controllers.
            if (!testing()) return true;
            const QVariantMap p = reg.properties(child);
            if (SdCardCheck::sdxcChildHasCard(p)) {
                Ports::log(QStringLiteral("Card Present = 1"));
                cardFound();
            } else {
                Ports::log(QStringLiteral("Card Present = %1").arg(p.value(QStringLiteral("Card Present")).toString()));
            }
        }
    return true;
}
