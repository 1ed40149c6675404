/*
 * The USB page lists the shared USB device list in a table and counts the ports the operator uses.
 * The reset hook computes the target from the machine description and sets the hint. The start
 * hook checks that target, shows the remove sheet and tells input events that the operator starts.
 * While the page is shown, each "USBdeviceUpdated" notification reloads the table, closes any
 * sheet and feeds the list to m_check. The returned step then decides between a countdown restart,
 * a pass, or one of the two sheets.
 */
#include "tests/ports/UsbViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "platform/InputEvents.h"
#include "platform/Platform.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/PortsCommon.h"
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

ITEM_PAGE(UsbViewController, 60)

ItemSpec UsbViewController::itemSpec()
{
    return {.keys = {QStringLiteral("USB")}, .logName = QStringLiteral("USB"), .titleKey = QStringLiteral("USB")};
}

UsbViewController::UsbViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_hint);
    m_table = Ports::table(contentArea(), QStringLiteral("USBdeviceTableView"),
                           {QStringLiteral("USB_Device_Name"), QStringLiteral("USB_Product_ID"),
                            QStringLiteral("USB_Port_Num"), QStringLiteral("USB_Location_ID"),
                            QStringLiteral("USB_Built_In")});
    m_table->setSortingEnabled(false);
    layout->addWidget(m_table, 1);
    qInfo("CheckKey = %d", CheckKey());
    // The shared list starts empty, so a new page never shows devices from before it existed.
    AppDelegate::shared().USBdeviceArray.clear();

    session().setHooks({
        .start =
            [this] {
                AppDelegate::shared().USBdeviceArray.clear();
                reloadTable();
                const AppDelegate &d = AppDelegate::shared();
                // A description whose count is bad leaves no target. The two raw values go into
                // the log, each cut to 32 characters, and the item is not available.
                if (!UsbCheck::portCount(d.MacBookInfoDict, d.isInUSB)) {
                    // No count to reach: the machine description's is no number of ports.
                    Ports::log(QStringLiteral("USB port count: bad value (USB_TYPEA %1, USB_TYPEC %2)")
                                   .arg(d.MacBookInfoDict.value(QStringLiteral("USB_TYPEA")).toString().left(32),
                                        d.MacBookInfoDict.value(QStringLiteral("USB_TYPEC")).toString().left(32)),
                               LogLevelError);
                    session().notAvailable();
                    return;
                }
                // This keeps the target the reset hook computed and clears only the found ports
                // and the repeat count.
                m_check.reset(m_check.portCount());
                Ports::sheet(this, QStringLiteral("ALERT_Remove_USB_Devices"));
                // From here the operator plugs devices in, one port after another.
                Platform::inputEvents().operatorStarts(itemKey());
            },
        .stop = [this] { Platform::inputEvents().operatorStops(itemKey()); },
        .reset =
            [this] {
                AppDelegate &d = AppDelegate::shared();
                d.USBdeviceArray.clear();
                reloadTable();
                const QVariantMap &info = d.MacBookInfoDict;
                m_hint->setText(UsbCheck::hint(info));
                if (d.isInUSB) Ports::log(QStringLiteral("Corvane in USB"));
                // A bad count becomes target 0, and with that target no device event ever gives a
                // pass.
                m_check.reset(UsbCheck::portCount(info, d.isInUSB).value_or(0));
                Ports::log(QStringLiteral("USB port count = %1").arg(m_check.portCount()));
            },
        .stopOwnTimers = [this] { Platform::inputEvents().operatorStops(itemKey()); },
    });
}

void UsbViewController::showEvent(QShowEvent *event)
{
    ItemPage::showEvent(event);
    if (event->spontaneous()) return;
    // Any earlier registration is dropped before adding, so showing the page again leaves one
    // handler, not two.
    NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("USBdeviceUpdated"));
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("USBdeviceUpdated"),
                                                    [this](const QVariantMap &) { updateUsbTable(); });
}

void UsbViewController::hideEvent(QHideEvent *event)
{
    // Only hides that the program causes stop the updates. A window-system hide keeps counting.
    if (!event->spontaneous())
        NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("USBdeviceUpdated"));
    ItemPage::hideEvent(event);
}

void UsbViewController::reloadTable()
{
    const QVariantList &devices = AppDelegate::shared().USBdeviceArray;
    m_table->setRowCount(int(devices.size()));
    for (int r = 0; r < devices.size(); ++r) {
        const QVariantMap d = devices[r].toMap();
        Ports::setRow(m_table, r,
                      {d.value(QStringLiteral("deviceName")).toString(),
                       d.value(QStringLiteral("productID")).toString(), d.value(QStringLiteral("portNum")).toString(),
                       d.value(QStringLiteral("locationID")).toString(),
                       d.value(QStringLiteral("builtIn")).toString()});
    }
    Ports::log(QStringLiteral("deviceArray: %1 devices").arg(devices.size()));
}

void UsbViewController::updateUsbTable()
{
    reloadTable();
    // Closing sheets first means the sheet from this step replaces the old one instead of stacking
    // on top of it.
    Alerts::endSheets(this);   // a device event closes whatever instruction is shown
    const UsbCheck::Step step =
        m_check.deviceEvent(AppDelegate::shared().USBdeviceArray, testing(), session().port().rowStatus());
    // The countdown restarts on every event while testing, even after the row is done.
    if (step.restartCountdown) session().restartCount();
    for (const QString &line : step.log)
        Ports::log(line, line == QLatin1String("USB Repeat Warning") ? LogLevelWarning : LogLevelInfo);
    if (step.verdict == ItemVerdict::Pass) {
        DoneButtonPressed();
        // Returning here means a passing event never opens an instruction sheet.
        return;
    }
    if (step.sheet == UsbCheck::Sheet::InsertAnother)
        Ports::sheet(this, QStringLiteral("ALERT_Insert_To_Another_USB_Port"));
    else if (step.sheet == UsbCheck::Sheet::RepeatWarning)
        Ports::sheet(this, QStringLiteral("ALERT_Insert_To_Another_USB_Port_Warning"));
}
