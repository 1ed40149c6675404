/*
 * Maps normalized positions to cells 1 to 25 and keeps two records: a column and row array for
 * colouring, and the distinct cells in the order first touched. A pass comes when that list
 * reaches 25.
 */
#include "tests/input/TouchPadGrid.h"

int TouchPadGrid::cellNumberAt(const QPointF &p)
{
    // Truncation of x * 10 in double precision, halved: the column changes
    // exactly at 0.2, 0.4, 0.6 and 0.8.
    const double fx = p.x() * 10.0, fy = p.y() * 10.0;
    if (!(fx >= 0.0) || !(fy >= 0.0)) return -1;   // negative or NaN: outside
    const int column = int(fx) / 2;
    const int row = int(fy) / 2;
    if (column > 4 || row > 4) return -1;
    // For example, column 2 and row 3 give 2 + 15 + 1 = 18.
    return column + 5 * row + 1;
}

void TouchPadGrid::reset()
{
    for (auto &column : m_touched)
        for (bool &cell : column) cell = false;
    m_areaArray.clear();
}

ItemVerdict TouchPadGrid::touch(const QList<QPointF> &positions, bool beganEvent, int eventType)
{
    // A touch-began event of the swipe type counts no position at all.
    if (beganEvent && eventType == kSwipeEventType) return ItemVerdict::None;
    for (const QPointF &p : positions) {
        const int n = cellNumberAt(p);
        if (n < 0) continue;
        // Inverts the numbering: 18 gives column 17 % 5 = 2 and row 17 / 5 = 3. The cell is marked
        // even when already counted.
        m_touched[(n - 1) % 5][(n - 1) / 5] = true;
        if (m_areaArray.contains(n)) continue;
        m_areaArray.append(n);
        // Returns at once, so positions later in the same event are not processed.
        if (m_areaArray.size() == kColumns * kRows) return ItemVerdict::Pass;
    }
    return ItemVerdict::None;
}

bool TouchPadGrid::cellTouched(int column, int row) const
{
    if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return false;
    return m_touched[column][row];
}
