#pragma once
// The rules of the backlight, five-finger, click, Force Touch, Touch ID and
// Touch Bar items, as plain classes the pages feed and tests drive by tables.
#include "platform/InputEvents.h"
#include "tests/common/ItemVerdict.h"
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>

// Whether the model information holds the number 1 under key (a text "1" is not it).
bool modelInfoFlag(const QVariantMap &info, const QString &key);

// Keyboard backlight: the shown value must change five times in a run.
class BacklightRules {
public:
    enum class Path { Hid, LightSensor, None };
    static constexpr int ChangesToPass = 5;

    static Path choosePath(bool lightController, bool hidDriver, const QVariant &hidProperty);

    // A new run: the page shows "0", nothing read yet in this run.
    void startRun();
    void reading(qint64 brightness);
    // A failed read of the light controller stores -1.
    void failedRead();
    // The 0.1 s check: Pass at the fifth change of the shown value (unless the
    // row already passed), NotAvailable for a negative brightness (so at the
    // first check after a failed read), else None.
    ItemVerdict check(bool rowPassed);

    QString shownText() const { return m_shown; }
    int changes() const { return m_changes; }
    bool hasReading() const { return m_value.has_value(); }

private:
    std::optional<qint64> m_value;
    QString m_shown = QStringLiteral("0");
    int m_changes = 0;
};

// Five fingers resting on the trackpad at a touch-began event pass the run once.
class FiveFingerRule {
public:
    void startRun() { m_passed = false; }
    bool touchBegan(int fingers, bool testing);
    bool passed() const { return m_passed; }

private:
    bool m_passed = false;
};

// Left and right click: the first click of the item's button during a run passes it.
class ClickRule {
public:
    explicit ClickRule(MouseButton button) : m_button(button) {}
    // A click of the item's button while testing passes unless the row already
    // reads passed (a failure by the time-out leaves the run open for it).
    bool click(MouseButton button, bool testing, int rowState) const;

    // The right click's hint for the trackpad's secondary-click setting.
    enum class Gesture { None, TwoFinger, LeftCorner, RightCorner };
    static Gesture gestureFor(const QVariant &setting);
    static QString hintTextKey(Gesture gesture);

private:
    MouseButton m_button;
};

// Force Touch: pressures fill slots 0 to 10; the run passes once slots 0 to 9 are all reached.
class ForceTouchSlots {
public:
    // Pressure x 10 in single precision, halves up; nothing for NaN, below 0 or 1.05 and above.
    static std::optional<int> slotFor(float pressure);
    // Level bars coloured for a pressure: bar k is lit when pressure x 50 > k.
    static int barsLit(float pressure, int bars);

    // Empty slots (the page is about to be shown).
    void reset();
    // A new run keeps the slots reached earlier in this visit; its first event
    // after slots 0 to 9 are complete passes it.
    void newRun() { m_passed = false; }
    // True at the event that completes slots 0 to 9, once per run.
    bool pressure(float value);
    bool slot(int i) const { return i >= 0 && i <= 10 && m_slots[size_t(i)]; }
    int slotCount() const { return m_slots[10] ? 11 : 10; }
    bool passed() const { return m_passed; }

private:
    std::array<bool, 11> m_slots{};
    bool m_passed = false;
};

// Touch ID: each start gets a token; answers for an older token record nothing.
class TouchIdRun {
public:
    struct Decision {
        ItemVerdict verdict = ItemVerdict::None;   // None: evaluate (or wait for the countdown)
        QString statusKey;   // empty: leave the status text
    };
    // Whether verification can be offered, from the policy check.
    static Decision beforeEvaluation(bool canEvaluate, int error);
    static Decision reply(bool success, int error);

    int start();
    void stop() { m_token = 0; }
    bool current(int token) const { return token != 0 && token == m_token; }
    // The extra result of the current start: true only the first time.
    bool takeExtraResult(int token);

private:
    int m_token = 0;
    int m_lastToken = 0;
    int m_extraSentFor = 0;
};

// Touch Bar: the slider passes at 100 while the page tests.
class TouchBarRules {
public:
    static constexpr double PassValue = 100.0;
    void startRun() { m_passed = false; }
    bool slider(double value, bool testing);
    // The Control Strip settings with both customized lists emptied.
    static QVariantMap emptiedControlStrip(const std::optional<QVariantMap> &current);

private:
    bool m_passed = false;
};
