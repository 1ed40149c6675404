#pragma once
// The Thunderbolt item: the machine's Thunderbolt IP interfaces tell how many
// ports it has; the item passes when as many distinct ports have shown an
// active link. A machine without such an interface is not available.
#include "tests/common/ItemPage.h"
#include "tests/ports/ThunderboltCheck.h"
#include <memory>

class GetSerialPortInfo;
class QTableWidget;

class ThunderboltViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit ThunderboltViewController(QWidget *parent = nullptr);
    ~ThunderboltViewController() override;

    void updateThunderboltArray();
    void getThunderboltPortInfo();
    void updateThunderboltTable();

    QTableWidget *ThunderboltDeviceTableView() const { return m_table; }
    bool reprobing() const { return m_ticks->active(); }
    const ThunderboltCheck &check() const { return m_check; }

private:
    std::unique_ptr<GetSerialPortInfo> m_probe;
    std::unique_ptr<TickSource> m_ticks;
    ThunderboltCheck m_check;
    QTableWidget *m_table;
};
