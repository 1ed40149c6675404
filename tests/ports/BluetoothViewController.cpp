/*
 * Drives the Bluetooth item page. On start it powers the controller on, replaces the BluetoothInfo
 * inquirer, seeds m_check from the shared device list and starts a one-second tick that scans
 * paired devices. Two sources feed m_check: the "bluetoothArrayUpdated" notification supplies the
 * inquiry list, and the tick supplies the platform's paired devices. Any change either one reports
 * goes through listChanged, which redraws the list and asks m_check for the verdict. The inquiry
 * start and end notifications show and hide the spinner. Stop and stopOwnTimers halt the tick and
 * the inquirer; reset clears the shared list, drops the inquirer and empties the check.
 */
#include "tests/ports/BluetoothViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "hardware/BluetoothInfo.h"
#include "platform/BluetoothPairing.h"
#include "platform/Platform.h"
#include "platform/Bluetooth.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/PortsCommon.h"
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

ITEM_PAGE(BluetoothViewController, 100)

ItemSpec BluetoothViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Bluetooth")},
            .logName = QStringLiteral("Bluetooth"),
            .titleKey = QStringLiteral("Bluetooth"),
            .stopStatus = StopStatus::FromRowNoNotAvailable,
            .statusFollowsCountdown = true};
}

BluetoothViewController::BluetoothViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_ticks(makeTicks(1000))
{
    auto *layout = new QVBoxLayout(contentArea());
    m_hint = new QLabel(Localized::text(QStringLiteral("ALERT_Bluetooth_Device_Hint")), contentArea());
    m_hint->setObjectName(QStringLiteral("HintLabel"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    auto *heading = new QLabel(Localized::text(QStringLiteral("Bluetooth_Device_Name")), contentArea());
    layout->addWidget(heading);
    m_list = new QListWidget(contentArea());
    m_list->setObjectName(QStringLiteral("bluetoothTableView"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(m_list, 1);
    m_spinner = new QProgressBar(contentArea());
    m_spinner->setObjectName(QStringLiteral("SpinningIndicator"));
    // A range of 0 to 0 makes the progress bar an indeterminate busy indicator, so it serves as
    // the spinner.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->hide();
    layout->addWidget(m_spinner);

    NotificationCenter &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("bluetoothArrayUpdated"),
                   [this](const QVariantMap &) { updateBluetoothTable(); });
    nc.addObserver(this, QStringLiteral("deviceInquiryStarted"), [this](const QVariantMap &) { StartSpinning(); });
    nc.addObserver(this, QStringLiteral("deviceInquiryComplete"), [this](const QVariantMap &) { StopSpinning(); });

    session().setHooks({
        .start =
            [this] {
                BluetoothHost &host = Platform::bluetooth();
                // The controller is switched on only when it is off; an already powered controller
                // is left alone.
                if (!host.powerState()) host.setPowerState(true);
                // The check is emptied before the new inquirer exists, so devices counted in an
                // earlier run never count toward this one.
                m_check.reset();
                // The running inquirer is stopped before the unique_ptr replaces it, so the old
                // and new inquiries do not overlap.
                if (m_info) m_info->stopInquirer();
                m_info = std::make_unique<BluetoothInfo>();   // empties the shared list and starts the inquiry
                // The seed comes from the shared list just after the new BluetoothInfo has emptied
                // it; a missing list counts as empty.
                m_check.reset(AppDelegate::shared().bluetoothDeviceList.value_or(QStringList()));
                // Redraws from the seeded check and applies the verdict, so the item can already
                // pass here.
                listChanged();
                // Stopping first means a repeated start leaves exactly one tick callback running.
                m_ticks->stop();
                m_ticks->start([this] { pairedDevicesTick(); });
            },
        .stop =
            [this] {
                m_ticks->stop();
                if (m_info) m_info->stopInquirer();
                StopSpinning();
            },
        .reset =
            [this] {
                AppDelegate::shared().bluetoothDeviceList = QStringList();
                m_info.reset();
                m_check.reset();
                listChanged();
            },
        .stopOwnTimers =
            [this] {
                m_ticks->stop();
                if (m_info) m_info->stopInquirer();
                StopSpinning();
            },
    });
}

BluetoothViewController::~BluetoothViewController()
{
    // The tick and the inquirer are stopped before the members go away, so neither calls back into
    // a page being destroyed.
    m_ticks->stop();
    if (m_info) m_info->stopInquirer();
}

bool BluetoothViewController::inquiring() const { return m_info && m_info->isInquiring(); }

void BluetoothViewController::pairedDevicesTick()
{
    // A machine that keeps no pairings finds devices by the inquiry alone.
    BluetoothPairing *pairing = Platform::find<BluetoothPairing>();
    // The list is redrawn only when m_check.paired reports a change; an unchanged scan does
    // nothing.
    if (pairing && m_check.paired(pairing->pairedDevices())) listChanged();
}

void BluetoothViewController::updateBluetoothTable()
{
    // A missing shared list is handed over as an empty one, and only a reported change redraws the
    // list.
    if (m_check.inquiryList(AppDelegate::shared().bluetoothDeviceList.value_or(QStringList()))) listChanged();
}

void BluetoothViewController::listChanged()
{
    const QStringList names = m_check.names();
    // The widget is fully rebuilt from m_check's names each time, so removed devices disappear as
    // well.
    m_list->clear();
    m_list->addItems(names);
    // The verdict follows a change of the list while testing, not the table's drawing.
    if (m_check.verdict(testing(), session().port().rowStatus()) == ItemVerdict::Pass) DoneButtonPressed();
}

void BluetoothViewController::StartSpinning() { m_spinner->show(); }

void BluetoothViewController::StopSpinning() { m_spinner->hide(); }
