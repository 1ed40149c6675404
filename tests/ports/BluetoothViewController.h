#pragma once
// The Bluetooth item: switches the controller on, runs a device inquiry and
// lists the connected paired devices; the item passes once a device is listed.
#include "tests/common/ItemPage.h"
#include "tests/ports/BluetoothCheck.h"
#include <memory>

class BluetoothInfo;
class QLabel;
class QListWidget;
class QProgressBar;

class BluetoothViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit BluetoothViewController(QWidget *parent = nullptr);
    ~BluetoothViewController() override;

    void updateBluetoothTable();
    void StartSpinning();
    void StopSpinning();
    // One scan of the paired devices (each second while testing).
    void pairedDevicesTick();

    QListWidget *bluetoothTableView() const { return m_list; }
    QProgressBar *SpinningIndicator() const { return m_spinner; }
    bool inquiring() const;

private:
    void listChanged();
    std::unique_ptr<BluetoothInfo> m_info;
    std::unique_ptr<TickSource> m_ticks;
    BluetoothCheck m_check;
    QListWidget *m_list;
    QProgressBar *m_spinner;
    QLabel *m_hint;
};
