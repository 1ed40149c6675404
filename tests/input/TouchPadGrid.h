#pragma once
// The trackpad item's rules: the surface as a 5 x 5 grid of regions, every
// region must register a touch. Touches go in as normalized positions (0..1,
// origin at the lower left); the verdict is a pass once all 25 cells have
// been touched.
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QPointF>

class TouchPadGrid {
public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    // The event type of a swipe: a touch-began event of this type is no touch.
    static constexpr int kSwipeEventType = 31;

    // Cell number (column + 5 x row + 1) of a normalized position, -1 outside.
    static int cellNumberAt(const QPointF &normalized);

    // A new run: no cell touched, nothing counted.
    void reset();
    // A stopped run: nothing counted; the cells keep their look.
    void clearCount() { m_areaArray.clear(); }

    // The touches of one event, in the order the event lists them. Pass at
    // the 25th distinct cell; touches after it in the same event count nothing.
    ItemVerdict touch(const QList<QPointF> &positions, bool beganEvent = false, int eventType = 0);

    bool cellTouched(int column, int row) const;
    // Distinct cells of this run, in the order first touched.
    QList<int> areaArray() const { return m_areaArray; }

private:
    bool m_touched[kColumns][kRows] = {};
    QList<int> m_areaArray;
};
