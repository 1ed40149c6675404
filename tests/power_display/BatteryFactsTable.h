#pragma once
// The nine-row battery facts table that the health and the manual check
// pages show, and the extra facts they send on each showing.
#include <QTableWidget>

struct BatterySnapshot;

class BatteryFactsTable : public QTableWidget {
    Q_OBJECT
public:
    explicit BatteryFactsTable(QWidget *parent = nullptr);
    // Fills the rows; `unknown` is what a missing value shows.
    void show(const BatterySnapshot &b, const QString &unknown);
    // Fills the table and sends the extra facts for the item itemKey.
    void showAndSend(const QString &itemKey, const BatterySnapshot &b, const QString &unknown);
};
