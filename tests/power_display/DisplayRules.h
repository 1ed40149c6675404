#pragma once
// The display item's rules: the hint chosen by model and trackpad setting,
// and the dead-pixel screens (white, then black) with their marks.
#include "tests/common/ItemVerdict.h"
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVariant>

struct DisplayHint {
    QString key;   // strings table key
    bool informative = false;   // shown as the sheet's informative text, else as its message

    // By model identifier and the trackpad's "TrackpadCornerSecondaryClick"
    // (invalid when absent; numbers only).
    static DisplayHint forMachine(const QString &modelId, const QVariant &cornerSecondaryClick);
};

class DeadPixelScreens {
public:
    enum Screen { White = 0, Black = 1 };
    static constexpr int MarkSize = 20;

    // A new window: the white screen, nothing marked, passed so far.
    void reset();

    // A click at a window point: removes every mark whose centre lies less
    // than 10 points from it; when none was removed, makes a mark centred on
    // the point rounded to whole points. True when a mark was made.
    bool click(QPointF at);

    // The secondary click ends the current screen and clears its marks. After
    // the white screen the black one follows and nothing is decided; after
    // the black one the verdict comes (Pass when no screen ended with a
    // mark). logLine gets the screen's trace line.
    ItemVerdict endScreen(QString *logLine = nullptr);

    int process() const { return m_process; }
    bool passed() const { return m_passed; }
    bool finished() const { return m_finished; }
    const QList<QPoint> &marks() const { return m_marks; }   // centres, in the order made
    static QRect markFrame(QPoint centre)
    {
        return QRect(centre - QPoint(MarkSize / 2, MarkSize / 2), QSize(MarkSize, MarkSize));
    }

private:
    int m_process = White;
    bool m_passed = true;
    bool m_finished = false;
    QList<QPoint> m_marks;
};
