#pragma once
// The trackpad item: the trackpad surface as a 5 x 5 grid; every region must
// register a touch. Passes when all 25 cells have been touched, fails when the
// countdown runs out. Holds the panel lock while a run is under way.
#include "tests/common/TestItemViewController.h"
#include <QList>
#include <QPointF>

class QLabel;
class QPushButton;

class TouchPadViewController : public TestItemViewController {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    static constexpr int kCellWidth = 72;
    static constexpr int kCellHeight = 48;

    explicit TouchPadViewController(QWidget *parent = nullptr);

    // Touches of one event at normalized trackpad positions (0..1, origin at
    // the lower left). beganEvent/eventType: a touch-began event of type 31
    // (a swipe) is ignored.
    void touchesAtNormalizedPositions(const QList<QPointF> &positions, bool beganEvent = false, int eventType = 0);
    // Cell of a normalized position, or -1 outside the grid.
    static int cellNumberAt(const QPointF &normalized);

    QList<int> areaArray() const { return m_areaArray; }
    bool cellTouched(int column, int row) const;
    QWidget *trackingView() const { return m_trackingView; }
    QPushButton *NextButton() const { return m_nextButton; }
    QLabel *LockHintLabel() const { return m_lockHint; }
    bool hintOpen() const { return m_hintOpen; }

    void StartButtonPressed() override;
    void startAutoRun() override;
    void stopAutoRun() override;
    void timerFired() override;
    void DoneButtonPressed() override;
    void FailButtonPressed() override;
    void NextButtonPressed();

protected:
    Swipe swipeMode() const override { return Swipe::None; }
    unsigned monitorMask() const override { return KeyDownMask | FlagsChangedMask | LeftMouseDownMask | MouseMovedMask; }
    void runningChanged(bool running) override;
    void viewWillAppear() override;
    void viewDidAppear() override;
    void viewWillDisappear() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void resetCells();
    void setCellTouched(int column, int row, bool touched);
    void showHintPictures(bool on);
    void handOverToNext();
    QString statusFromRow() const;

    QWidget *m_trackingView = nullptr;
    QWidget *m_cells[kColumns][kRows] = {};
    bool m_touched[kColumns][kRows] = {};
    QList<int> m_areaArray;
    QLabel *m_lockHint = nullptr;
    QPushButton *m_nextButton = nullptr;
    QList<QLabel *> m_hintPictures;
    bool m_hintOpen = false;
};
