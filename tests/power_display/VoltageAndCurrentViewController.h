#pragma once
// The SMC's voltage and current sensors in two tables, refreshed every second
// while the page is shown. No test item: no row, verdict or countdown.
#include "tests/power_display/VoltageCurrentRows.h"
#include <QTimer>
#include <QWidget>
#include <memory>

class QTableWidget;
class SMCInterface;

class VoltageAndCurrentViewController : public QWidget {
    Q_OBJECT
public:
    explicit VoltageAndCurrentViewController(QWidget *parent = nullptr);
    ~VoltageAndCurrentViewController() override;

    void updateInfo();
    QTableWidget *VoltageTable() const { return m_voltageTable; }
    QTableWidget *CurrentTable() const { return m_currentTable; }
    bool refreshing() const { return m_timer.isActive(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fill(QTableWidget *table, const QList<SensorValueRow> &rows);
    QTableWidget *m_voltageTable = nullptr;
    QTableWidget *m_currentTable = nullptr;
    std::unique_ptr<SMCInterface> m_sensorInterface;
    QTimer m_timer;
};
