#pragma once
// The device overview between the partner's login page and the exam: eleven
// facts of the machine in a two-column table and one Start button (Return).
// It sends nothing and logs none of the facts it shows.
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;
class getInfo;

class OverviewPageViewController : public QWidget {
    Q_OBJECT
public:
    explicit OverviewPageViewController(QWidget *parent = nullptr);

    struct BatteryFacts {
        double health = 0;   // percent; NaN when unknown
        std::optional<qint64> cycleCount;
    };
    // The eleven values, in row order, from the facts given.
    static QStringList infoValues(const getInfo *info, const BatteryFacts &battery);
    static QStringList infoTitleKeys();

    QStringList InfoTitleArray() const { return m_titles; }
    QStringList InfoArray() const { return m_values; }
    QTableWidget *InfoTable() const { return m_table; }
    QPushButton *StartButton() const { return m_start; }

    void StartButtonPressed();

signals:
    // "SegueToSplitView".
    void segueToSplitView();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_start = nullptr;
    QStringList m_titles, m_values;
};
