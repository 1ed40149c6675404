#pragma once
// The bottom pane of the left column: Sell (enters and leaves sell mode, the
// partner recycle tab), Warranty and Contact (show their pages).
#include <QWidget>

class QPushButton;

class LeftBottomViewController : public QWidget {
    Q_OBJECT
public:
    explicit LeftBottomViewController(QWidget *parent = nullptr);

    QPushButton *RecycleButton() const { return m_recycle; }
    QPushButton *WarrantyButton() const { return m_warranty; }
    QPushButton *ContactButton() const { return m_contact; }
    static bool sellMode();

    void RecycleButtonPressed();
    void WarrantyButtonPressed();
    void ContactButtonPressed();
    void recycleCompleted();
    void warrantyPageDisappeared();
    void contactPageDisappeared();
    void EnableRecycleButton(const QVariantMap &userInfo);
    void EnableButtons(const QVariantMap &userInfo);

    void SetStatusForRecycleButton(const QString &status);
    void SetStatusForWarrantyButton(QPushButton *button, const QString &status);
    void SetStatusForContactButton(QPushButton *button, const QString &status);
    QString statusOf(QPushButton *button) const;

private:
    void leaveSellMode();
    QPushButton *m_recycle = nullptr;
    QPushButton *m_warranty = nullptr;
    QPushButton *m_contact = nullptr;
};
