/*
 * Holds the display item's rules without any window. forMachine picks the strings key of the hint
 * from the model identifier and the trackpad's corner setting. DeadPixelScreens keeps the marks of
 * the current screen and toggles them on clicks. Its endScreen moves from the white screen to the
 * black one and then gives the verdict. reset is needed for each new window, because a finished
 * state ignores every later click and end.
 */
#include "tests/power_display/DisplayRules.h"
#include <cmath>

DisplayHint DisplayHint::forMachine(const QString &modelId, const QVariant &corner)
{
    // A model without "MacBook" in its identifier gets the plain hint, whatever the trackpad
    // setting.
    if (!modelId.contains(QLatin1String("MacBook"))) return {QStringLiteral("ALERT_Display_Test"), false};
    bool number = false;
    double value = 0;
    // Only numeric and boolean types count. A string such as "1" falls through to the plain hint,
    // while a Bool true reads as 1 and picks the left-corner hint.
    switch (corner.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        number = true;
        value = corner.toDouble();
        break;
    default: break;
    }
    if (number && value == 0) return {QStringLiteral("ALERT_Display_Test_Two_finger"), false};
    if (number && value == 1) return {QStringLiteral("ALERT_Display_Test_Left_Corner"), true};
    if (number && value == 2) return {QStringLiteral("ALERT_Display_Test_Right_Corner"), true};
    return {QStringLiteral("ALERT_Display_Test"), false};
}

void DeadPixelScreens::reset()
{
    m_process = White;
    m_passed = true;
    m_finished = false;
    m_marks.clear();
}

bool DeadPixelScreens::click(QPointF at)
{
    if (m_finished) return false;
    bool removed = false;
    // Walking backwards keeps removeAt from shifting the indices still to visit. Every mark within
    // reach is removed, not only the nearest one.
    for (qsizetype i = m_marks.size() - 1; i >= 0; --i) {
        const double dx = m_marks[i].x() - at.x(), dy = m_marks[i].y() - at.y();
        // A squared distance under 100 means closer than 10 points. A click at (0,0) removes a
        // mark at (6,7), since 36+49=85, but keeps one at (6,8), since the sum is exactly 100.
        if (dx * dx + dy * dy < 100.0) {
            m_marks.removeAt(i);
            removed = true;
        }
    }
    // A click that erased marks makes no new one, so clicking a mark takes it back.
    if (removed) return false;
    m_marks.append(QPoint(int(std::round(at.x())), int(std::round(at.y()))));
    return true;
}

ItemVerdict DeadPixelScreens::endScreen(QString *logLine)
{
    if (m_finished) return ItemVerdict::None;
    const qsizetype left = m_marks.size();
    m_marks.clear();
    // m_passed only ever turns false, so a mark left on the white screen fails the item even when
    // the black screen ends clean.
    if (left > 0) m_passed = false;
    QString line;
    // The black screen is the other branch of the white one: one click ends one screen.
    if (m_process == White) {
        // Ending the white screen only switches to black; the verdict waits for the second end.
        m_process = Black;
        line =
            left > 0 ? QStringLiteral("black pixel circled: %1").arg(left) : QStringLiteral("No black pixel circled");
        if (logLine) *logLine = line;
        return ItemVerdict::None;
    }
    line = left > 0 ? QStringLiteral("white pixel circled: %1").arg(left) : QStringLiteral("No white pixel circled");
    if (logLine) *logLine = line;
    // After this end, every further click and end is ignored until reset.
    m_finished = true;
    return m_passed ? ItemVerdict::Pass : ItemVerdict::Fail;
}
