#pragma once
// The Wi-Fi item: the machine must be joined to a network with a signal of at
// least a fixed strength through which a fixed host is reachable. The read
// runs off the main thread; its copy comes back to the page, which drops a
// read that a newer one has replaced. Each read of a joined machine sends
// the Wi-Fi facts as extra facts of the exam.
#include "tests/common/ItemPage.h"
#include "tests/ports/WifiCheck.h"
#include <QIcon>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class NetworkViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit NetworkViewController(QWidget *parent = nullptr);

    static constexpr double SIGNAL_STRENGTH = -100.0;
    // The bare host name whose reachability is tested.
    static QString WEBSITE();

    // Starts a read; may be pressed at any time.
    void RefreshButtonPressed();
    void StartSpinning();
    void StopSpinning();

    QListWidget *WiFiTable() const { return m_table; }
    QLabel *SsidLabel() const { return m_ssid; }
    QLabel *HintLabel() const { return m_hint; }
    QPushButton *RefreshButton() const { return m_refresh; }
    QProgressBar *SpinningIndicator() const { return m_spinner; }
    const QStringList &ssidArray() const { return m_ssidArray; }
    int readsApplied() const { return m_readsApplied; }

signals:
    void readApplied();

private:
    void applyRead(const WifiCheck::Read &read);
    QIcon rowIcon(bool joined);

    QStringList m_ssidArray;
    QString m_connectedSsid;
    quint64 m_generation = 0;
    int m_readsApplied = 0;
    QListWidget *m_table;
    QLabel *m_ssid;
    QLabel *m_hint;
    QPushButton *m_refresh;
    QProgressBar *m_spinner;
    QIcon m_joinedIcon;
    QIcon m_otherIcon;
};
