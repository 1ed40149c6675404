/*
 * Decision rules for the input items, kept free of widgets: pages forward events and act on the
 * returned verdicts or flags. The stateful rules share one pattern. A start or reset call clears
 * the run, each event updates fields, and a bool or ItemVerdict return reports a pass. Backlight
 * checks compare each reading with the last shown text. Force Touch keeps its reached slots across
 * runs, and Touch ID hands out tokens so that replies for an earlier start are ignored.
 */
#include "tests/input/InputRules.h"
#include "platform/InputEvents.h"
#include <cmath>

bool modelInfoFlag(const QVariantMap &info, const QString &key)
{
    // A missing key gives an invalid QVariant, which falls to default and returns false. A bool
    // true and the text "1" also return false, while an integer 1 or a double 1.0 returns true.
    const QVariant v = info.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Long:
    case QMetaType::ULong: return v.toDouble() == 1.0;
    default: return false;
    }
}

// ---------------------------------------------------------------- backlight

BacklightRules::Path BacklightRules::choosePath(bool lightController, bool hidDriver, const QVariant &hidProperty)
{
    if (!lightController && !hidDriver) return Path::None;
    if (!lightController) return Path::Hid;
    if (!hidDriver) return Path::LightSensor;
    // With both services present, an invalid, null or empty-text property counts as missing and
    // selects the light sensor; any other value, even 0, keeps the HID path.
    const bool missing = !hidProperty.isValid() || hidProperty.isNull()
                         || (hidProperty.typeId() == QMetaType::QString && hidProperty.toString().isEmpty());
    return missing ? Path::LightSensor : Path::Hid;
}

void BacklightRules::startRun()
{
    m_value.reset();
    m_shown = QStringLiteral("0");
    m_changes = 0;
}

void BacklightRules::reading(qint64 brightness) { m_value = brightness; }

void BacklightRules::failedRead() { m_value = -1; }

ItemVerdict BacklightRules::check(bool rowPassed)
{
    if (!m_value) return ItemVerdict::None;
    if (*m_value < 0) return ItemVerdict::NotAvailable;
    const QString text = QString::number(*m_value);
    // Only a change of the displayed text counts: readings of 3 then 3 add nothing, while 3 then 4
    // adds one change.
    if (text == m_shown) return ItemVerdict::None;
    m_shown = text;
    const int before = m_changes++;
    // before is the count prior to this change, so with ChangesToPass 5 the fifth change (before
    // 4) passes. If the row already passed, the counter keeps growing with no verdict. After a
    // pass, the reset to 0 means five more changes are needed.
    if (before >= ChangesToPass - 1 && !rowPassed) {
        m_changes = 0;
        return ItemVerdict::Pass;
    }
    return ItemVerdict::None;
}

// ---------------------------------------------------------------- five fingers

bool FiveFingerRule::touchBegan(int fingers, bool testing)
{
    if (!testing || fingers != 5 || m_passed) return false;
    m_passed = true;
    return true;
}

// ---------------------------------------------------------------- clicks

bool ClickRule::click(MouseButton button, bool testing, int rowState) const
{
    // A rowState of 1 blocks the pass; any other state still lets the matching button pass.
    return button == m_button && testing && rowState != 1;
}

ClickRule::Gesture ClickRule::gestureFor(const QVariant &setting)
{
    // Compared with the numbers 0, 1 and 2 by value: text and other types match none.
    switch (setting.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Long:
    case QMetaType::ULong: break;
    default: return Gesture::None;
    }
    const double v = setting.toDouble();
    if (v == 0.0) return Gesture::TwoFinger;
    if (v == 1.0) return Gesture::LeftCorner;
    if (v == 2.0) return Gesture::RightCorner;
    return Gesture::None;
}

QString ClickRule::hintTextKey(Gesture gesture)
{
    switch (gesture) {
    case Gesture::TwoFinger: return QStringLiteral("ALERT_RightClick_Two_Finger");
    case Gesture::LeftCorner: return QStringLiteral("ALERT_RightClick_Left_Corner");
    case Gesture::RightCorner: return QStringLiteral("ALERT_RightClick_Right_Corner");
    case Gesture::None: break;
    }
    return {};
}

// ---------------------------------------------------------------- Force Touch

std::optional<int> ForceTouchSlots::slotFor(float pressure)
{
    // NaN and negative pressures give no slot. Example: 0.26 becomes 2.6 and rounds to slot 3, and
    // 1.0 gives slot 10.
    if (std::isnan(pressure) || pressure < 0.0f) return std::nullopt;
    const float product = pressure * 10.0f;   // single precision, as the event carries it
    const long slot = std::lround(product);
    if (slot > 10) return std::nullopt;
    return int(slot);
}

int ForceTouchSlots::barsLit(float pressure, int bars)
{
    if (std::isnan(pressure)) return 0;
    // The comparison is strict. Pressure 0.1 gives 5.0 and lights bars 0 to 4, five bars; 0 lights
    // none, and 1.0 lights all 50.
    const float v = pressure * 50.0f;
    int lit = 0;
    for (int k = 0; k < bars; ++k)
        if (v > float(k)) ++lit;
    return lit;
}

void ForceTouchSlots::reset()
{
    m_slots.fill(false);
    m_passed = false;
}

bool ForceTouchSlots::pressure(float value)
{
    const std::optional<int> s = slotFor(value);
    if (!s) return false;
    // The slot is recorded even after the pass. Later events return false until newRun clears the
    // flag, and the next event after that passes again while slots 0 to 9 stay set.
    m_slots[size_t(*s)] = true;
    if (m_passed) return false;
    // Slot 10 is not required: the tenths from 0.0 to 0.9 are enough.
    for (int i = 0; i < 10; ++i)
        if (!m_slots[size_t(i)]) return false;
    m_passed = true;
    return true;
}

// ---------------------------------------------------------------- Touch ID

TouchIdRun::Decision TouchIdRun::beforeEvaluation(bool canEvaluate, int error)
{
    if (canEvaluate) return {};
    if (error == -5) return {ItemVerdict::Fail, QStringLiteral("A passcode has not been set")};
    if (error == -7) return {ItemVerdict::Fail, QStringLiteral("TouchID is not enrolled")};
    return {ItemVerdict::NotAvailable, QStringLiteral("TouchID not available")};
}

TouchIdRun::Decision TouchIdRun::reply(bool success, int error)
{
    if (success) return {ItemVerdict::Pass, QStringLiteral("Touch ID Verification Successed")};
    // Only these three codes end the run as failures; any other failed reply leaves the verdict to
    // the countdown.
    switch (error) {
    case -2: return {ItemVerdict::Fail, QStringLiteral("Touch ID Verification was cancelled by user")};
    case -3: return {ItemVerdict::Fail, QStringLiteral("User selected to enter custom password")};
    case -4: return {ItemVerdict::Fail, QStringLiteral("Touch ID Verification was cancelled by the system")};
    default: return {};   // the countdown decides
    }
}

int TouchIdRun::start()
{
    // Tokens grow from 1, so 0 can mean stopped, and an answer carrying an older token fails
    // current.
    m_token = ++m_lastToken;
    return m_token;
}

bool TouchIdRun::takeExtraResult(int token)
{
    if (!current(token) || m_extraSentFor == token) return false;
    m_extraSentFor = token;
    return true;
}

// ---------------------------------------------------------------- Touch Bar

bool TouchBarRules::slider(double value, bool testing)
{
    // Exact equality is required: a slider value of 99.9 never passes.
    if (!testing || m_passed || value != PassValue) return false;
    m_passed = true;
    return true;
}

QVariantMap TouchBarRules::emptiedControlStrip(const std::optional<QVariantMap> &current)
{
    // With no current settings an empty map is used. Other keys of an existing map are kept, and
    // only the two lists are replaced.
    QVariantMap m = current.value_or(QVariantMap());
    m.insert(QStringLiteral("MiniCustomized"), QVariantList{});
    m.insert(QStringLiteral("FullCustomized"), QVariantList{});
    return m;
}
