#pragma once
// The trackpad item: the page of TouchPadGrid. Touches count once the
// operator has closed the hint sheet; the panel stays locked while a run is
// under way, and the Next button leaves the item without a result.
#include "tests/common/ItemPage.h"
#include "tests/input/TouchPadGrid.h"
#include <QList>
#include <QPointF>

class QLabel;
class QPushButton;

class TouchPadViewController : public ItemPage {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 72;
    static constexpr int kCellHeight = 48;

    static ItemSpec itemSpec();
    explicit TouchPadViewController(QWidget *parent = nullptr);

    // Touches of one event at normalized trackpad positions (0..1, origin at
    // the lower left); they count only while the item tests.
    void touchesAtNormalizedPositions(const QList<QPointF> &positions, bool beganEvent = false, int eventType = 0);
    void NextButtonPressed() { session().moveOn(); }

    QList<int> areaArray() const { return m_grid.areaArray(); }
    bool cellTouched(int column, int row) const { return m_grid.cellTouched(column, row); }
    bool hintOpen() const { return session().starting(); }
    QWidget *trackingView() const { return m_trackingView; }
    QPushButton *NextButton() const { return m_nextButton; }
    QLabel *LockHintLabel() const { return m_lockHint; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void renderCells();
    void showRunControls(bool on);
    void showHintPictures(bool on);

    TouchPadGrid m_grid;
    QWidget *m_trackingView = nullptr;
    QWidget *m_cells[TouchPadGrid::kColumns][TouchPadGrid::kRows] = {};
    QLabel *m_lockHint = nullptr;
    QPushButton *m_nextButton = nullptr;
    QList<QLabel *> m_hintPictures;
};
