#pragma once
// The location item: the page follows the machine's location and shows the
// fix and the address found for it as text (no map module is available);
// the operator judges with Passed or Failed.
#include "tests/common/ItemPage.h"
#include <QPointF>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

class MapViewController : public ItemPage {
    Q_OBJECT
public:
    static ItemSpec itemSpec();
    explicit MapViewController(QWidget *parent = nullptr);
    ~MapViewController() override;

    // A new location: shows it and asks for its address.
    void didUpdateUserLocation(const QPointF &coordinate);

    QLabel *FixLabel() const { return m_fix; }
    QLabel *AddressLabel() const { return m_address; }
    QPushButton *PassButton() const { return m_pass; }
    QPushButton *FailButton() const { return m_fail; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void followLocation();
    void setJudging(bool on);
    std::unique_ptr<TickSource> m_ticks;
    std::optional<QPointF> m_last;
    quint64 m_geocodes = 0;
    QLabel *m_fix;
    QLabel *m_address;
    QPushButton *m_pass;
    QPushButton *m_fail;
};
