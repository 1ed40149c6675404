#pragma once
// The trade-in partner's cosmetics ranking page: fourteen defect boxes; each
// click sends that one box's new state to the exam service at once. The
// edition's tab view removes its tab, so it is not reached.
#include <QJsonObject>
#include <QList>
#include <QWidget>

class QPushButton;
class QScrollArea;

class TindrelCosmeticsViewController : public QWidget {
    Q_OBJECT
public:
    explicit TindrelCosmeticsViewController(QWidget *parent = nullptr);

    // The box titles, sent as TYPE, in box order.
    static QStringList boxTitles();
    static QJsonObject rankingBody(const QString &examToken, const QString &serial, const QString &type,
                                   const QString &rank);

    QList<QPushButton *> boxes() const { return m_boxes; }
    QScrollArea *ScrollView() const { return m_scroll; }
    void CheckBoxStatus(QPushButton *box);
    void postResult(const QString &type, const QString &rank);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QList<QPushButton *> m_boxes;
    QScrollArea *m_scroll = nullptr;
    bool m_shown = false;
};
