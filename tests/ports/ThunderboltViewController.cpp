/*
 * The Thunderbolt page counts the machine's Thunderbolt IP ports that show a link. The start hook
 * clears the shared interface list and runs the probe, then reads the list. An empty list means
 * not available. Otherwise the hook resets m_check, walks the ports once, and, if the item is
 * still under test, re-probes and re-walks every tick. m_check gathers locations across ticks
 * until the next start or reset, so ports linked on different beats add up to the pass. The table
 * is redrawn whenever a "ThunderboltDeviceUpdated" notification arrives, and once at construction.
 */
#include "tests/ports/ThunderboltViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "hardware/GetSerialPortInfo.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/PortsCommon.h"
#include <QVBoxLayout>

ITEM_PAGE(ThunderboltViewController, 70)

ItemSpec ThunderboltViewController::itemSpec()
{
    // Not available hands over only once the operator has read why.
    return {.keys = {QStringLiteral("Thunderbolt")},
            .logName = QStringLiteral("Thunderbolt"),
            .titleKey = QStringLiteral("Thunderbolt"),
            .afterNotAvailable = HandOver::Never};
}

ThunderboltViewController::ThunderboltViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_probe(std::make_unique<GetSerialPortInfo>()),
      m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_table = Ports::table(contentArea(), QStringLiteral("ThunderboltDeviceTableView"),
                           {QStringLiteral("Interface_Type"), QStringLiteral("Interface_Name"),
                            QStringLiteral("MAC_Address"), QStringLiteral("Connect_Status")});
    layout->addWidget(m_table, 1);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ThunderboltDeviceUpdated"),
                                                    [this](const QVariantMap &) { updateThunderboltTable(); });

    session().setHooks({
        .start =
            [this] {
                AppDelegate::shared().ThunderboltdeviceArray.clear();
                m_probe->monitorThunderboltConnection();
                // The list is read after the probe. No interface means there is no port count to
                // reach.
                if (AppDelegate::shared().ThunderboltdeviceArray.isEmpty()) {
                    session().notAvailable();
                    Ports::sheet(this, QStringLiteral("ALERT_Thunderbolt_Not_Supported"), [this](int answer) {
                        if (answer == Alerts::FirstButton && session().port().autoRunRunning()) session().moveOn();
                    });
                    return;
                }
                // The check is reset before the first walk, so locations from a previous run
                // cannot complete this one.
                m_check.reset();
                getThunderboltPortInfo();
                // A first walk that already passed, or that marked the item not available, leaves
                // testing false, and then no re-probing starts.
                if (!testing()) return;
                m_ticks->stop();
                m_ticks->start([this] { updateThunderboltArray(); });
            },
        .stop = [this] { m_ticks->stop(); },
        .reset = [this] { m_check.reset(); },
        // The re-probe ends with the page: no pass while another page is shown.
        .stopOwnTimers = [this] { m_ticks->stop(); },
    });
    updateThunderboltTable();
}

ThunderboltViewController::~ThunderboltViewController() { m_ticks->stop(); }

void ThunderboltViewController::updateThunderboltArray()
{
    // The list is cleared before each probe, so the interface count comes only from the current
    // probe. Without this it would grow with every tick.
    AppDelegate::shared().ThunderboltdeviceArray.clear();
    m_probe->monitorThunderboltConnection();
    getThunderboltPortInfo();
}

void ThunderboltViewController::getThunderboltPortInfo()
{
    Registry &reg = Platform::registry();
    bool ok = false;
    const QList<RegistryId> ports = reg.matching(RegistryMatch::byClass(QStringLiteral("AppleThunderboltIPPort")), &ok);
    if (!ok) {
        // The ports cannot be examined: say so and go on, never end the application.
        Ports::log(QStringLiteral("Failed to find AppleThunderboltIPPort."), LogLevelError);
        // Ticking stops here because the failed query would repeat on every beat.
        m_ticks->stop();
        session().notAvailable();
        return;
    }
    // For example, with 2 interfaces, a port linked at location A on the first tick and one at
    // location B on the third tick give Pass on the third tick.
    const int interfaces = int(AppDelegate::shared().ThunderboltdeviceArray.size());
    for (RegistryId port : ports) {
        bool readable = false;
        const QVariantMap p = reg.properties(port, &readable);
        if (!readable) {
            Ports::log(QStringLiteral("The properties of a Thunderbolt IP port cannot be read."), LogLevelError);
            continue;
        }
        if (m_check.port(p, interfaces) == ItemVerdict::Pass) {
            DoneButtonPressed();
            // Returning right after the pass means Done is pressed once per walk.
            return;
        }
    }
}

void ThunderboltViewController::updateThunderboltTable()
{
    const QVariantList &list = AppDelegate::shared().ThunderboltdeviceArray;
    // The row count follows the list, and a key missing from an entry shows as empty text.
    m_table->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        const QVariantMap d = list[r].toMap();
        Ports::setRow(
            m_table, r,
            {d.value(QStringLiteral("interfaceType")).toString(), d.value(QStringLiteral("interfaceName")).toString(),
             d.value(QStringLiteral("macAddress")).toString(), d.value(QStringLiteral("connectStatus")).toString()});
    }
}
