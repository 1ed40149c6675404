// Rules of the input items, without a window: keyboard sets and sums,
// backlight changes, five fingers, clicks, Force Touch slots, Touch ID answers
// and the Touch Bar slider.
#include "tests/input/InputRules.h"
#include "tests/input/KeyboardLayouts.h"
#include "tests/input/KeyboardSum.h"
#include "platform/InputEvents.h"
#include <gtest/gtest.h>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int sumOf(const QList<quint16> &codes)
{
    int s = 0;
    for (quint16 c : codes) s += c;
    return s;
}

// ---------------------------------------------------------------- keyboard

TEST(KeyboardSum, LayoutTablesAddUpToTheReferenceSums)
{
    // A full layout reaches SumKeycode + 127: the power key (127) on a Mac with
    // one, the layout's own keys on a Mac with Touch ID.
    for (int layout : {0, 1, 2}) {
        const QList<quint16> keys = KeyboardSum::layoutKeyCodes(layout);
        EXPECT_EQ(QSet<quint16>(keys.begin(), keys.end()).size(), keys.size()) << layout;
        EXPECT_EQ(sumOf(keys), KeyboardSum::referenceSum(layout, false) + 127) << layout;
        EXPECT_EQ(sumOf(keys) + KeyboardSum::PowerKeyCode, KeyboardSum::referenceSum(layout, true) + 127) << layout;
    }
    EXPECT_EQ(KeyboardSum::referenceSum(0, true), 3664);
    EXPECT_EQ(KeyboardSum::referenceSum(1, false), 3819);
    EXPECT_EQ(KeyboardSum::referenceSum(2, true), 3674);
    EXPECT_TRUE(KeyboardSum::layoutKeyCodes(0).contains(0));   // A counts as a key
}

TEST(KeyboardSum, LanguagesPowerKeyHidAndExcludedCodes)
{
    EXPECT_EQ(KeyboardSum::layoutForLanguage("ja-JP"), KeyboardSum::JIS);
    EXPECT_EQ(KeyboardSum::layoutForLanguage("ja"), KeyboardSum::ANSI);
    EXPECT_EQ(KeyboardSum::layoutForLanguage("en-GB"), KeyboardSum::ANSI);
    EXPECT_EQ(KeyboardSum::nextLayout(0), 1);
    EXPECT_EQ(KeyboardSum::nextLayout(1), 2);
    EXPECT_EQ(KeyboardSum::nextLayout(2), 0);

    const struct {
        bool usable;
        int error;
        bool power;
    } power[] = {
        {true, 0, false}, {false, -5, false}, {false, -7, false}, {false, -6, true}, {false, -1, true},
    };
    for (const auto &c : power) EXPECT_EQ(KeyboardSum::hasPowerButton(c.usable, c.error), c.power) << c.error;

    EXPECT_EQ(KeyboardSum::keyCodeForHidUsage(7, 68), std::optional<quint16>(103));
    EXPECT_EQ(KeyboardSum::keyCodeForHidUsage(7, 69), std::optional<quint16>(111));
    EXPECT_FALSE(KeyboardSum::keyCodeForHidUsage(12, 68));
    EXPECT_FALSE(KeyboardSum::keyCodeForHidUsage(7, 4));

    for (int code : {76, 115, 116, 117, 119, 121, 255, 300, -1}) EXPECT_FALSE(KeyboardSum::countable(code)) << code;
    for (int code : {0, 10, 127, 254}) EXPECT_TRUE(KeyboardSum::countable(code)) << code;
}

TEST(KeyboardSum, PassesOnlyWhenEveryKeyOfTheLayoutWasPressed)
{
    const struct {
        int layout;
        bool power;
    } cases[] = {{0, true}, {0, false}, {1, true}, {2, false}};
    for (const auto &c : cases) {
        KeyboardSum k;
        k.reset(c.layout, c.power, false);
        QList<quint16> keys = KeyboardSum::layoutKeyCodes(c.layout);
        if (c.power) keys << KeyboardSum::PowerKeyCode;
        for (int i = 0; i < keys.size() - 1; ++i) EXPECT_NE(k.press(keys[i]), KeyboardSum::Press::Completed);
        EXPECT_EQ(k.missing(), QList<quint16>{keys.last()});
        EXPECT_EQ(k.press(keys.last()), KeyboardSum::Press::Completed) << c.layout;
        EXPECT_EQ(k.sum(), KeyboardSum::referenceSum(c.layout, c.power) + 127);
        EXPECT_EQ(k.press(keys.first()), KeyboardSum::Press::Repeated);   // key repeat counts once
    }
}

TEST(KeyboardSum, ASumOfCodesIsNotASetOfKeys)
{
    // Key code 0 (A) adds nothing to a sum, so a sum rule never checks it.
    KeyboardSum k;
    k.reset(KeyboardSum::ANSI, false, false);
    for (quint16 c : KeyboardSum::layoutKeyCodes(KeyboardSum::ANSI))
        if (c != 0) k.press(c);
    EXPECT_EQ(k.sum(), 3664);   // the Part's target, reached without A
    EXPECT_FALSE(k.complete());
    EXPECT_EQ(k.missing(), QList<quint16>{0});
    EXPECT_EQ(k.press(0), KeyboardSum::Press::Completed);

    // An external keyboard's key adds the same as two missing ones ([ and right
    // shift, 33 + 60 = 93, the yen key): the sum is right, the keyboard is not.
    KeyboardSum ext;
    ext.reset(KeyboardSum::ANSI, false, false);
    for (quint16 c : KeyboardSum::layoutKeyCodes(KeyboardSum::ANSI))
        if (c != 33 && c != 60) ext.press(c);
    EXPECT_EQ(ext.press(93), KeyboardSum::Press::Counted);
    EXPECT_EQ(ext.sum(), 3664);
    EXPECT_FALSE(ext.complete());
    EXPECT_EQ(ext.missing(), (QList<quint16>{33, 60}));
    // And extra keys never block a pass.
    ext.press(33);
    EXPECT_EQ(ext.press(60), KeyboardSum::Press::Completed);
}

TEST(KeyboardSum, TouchBarKeysStartCountedOnlyWhereTheLayoutHasThem)
{
    KeyboardSum k;
    k.reset(KeyboardSum::JIS, false, true);
    EXPECT_EQ(k.preCounted().size(), 13);
    EXPECT_EQ(k.sum(), sumOf(KeyboardSum::touchBarKeyCodes()));
    EXPECT_EQ(k.press(103), KeyboardSum::Press::Repeated);   // F11 from either path counts once
    for (quint16 c : KeyboardSum::layoutKeyCodes(KeyboardSum::JIS)) k.press(c);
    EXPECT_TRUE(k.complete());
    EXPECT_EQ(k.sum(), 3946);
}

TEST(KeyboardLayouts, EachLayoutDrawsTheMacKeyboardOfThatLayout)
{
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        const QList<KeyCap> keys = KeyboardLayouts::keys(layout);
        // The picture holds exactly the keys the layout counts, and the power key.
        QList<quint16> codes;
        for (const KeyCap &k : keys) codes << k.code;
        QList<quint16> expected = KeyboardSum::layoutKeyCodes(layout);
        expected << KeyboardSum::PowerKeyCode;
        std::sort(codes.begin(), codes.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(codes, expected);
        // Keys never overlap, and every row (each begins at the left edge)
        // ends at one width: across its lower part, where the arrows' lower
        // half and a tall return also lie.
        QList<QRectF> rows;
        for (int i = 0; i < keys.size(); ++i) {
            for (int j = i + 1; j < keys.size(); ++j)
                EXPECT_FALSE(keys[i].rect.intersects(keys[j].rect)) << keys[i].code << " " << keys[j].code;
            if (keys[i].rect.left() == 0) rows << keys[i].rect;
        }
        EXPECT_EQ(rows.size(), 6);   // function row and five rows
        for (const QRectF &row : rows) {
            const double y = row.top() + row.height() * 0.75;
            double right = 0;
            for (const KeyCap &k : keys)
                if (k.rect.top() <= y && k.rect.bottom() >= y) right = std::max(right, k.rect.right());
            EXPECT_DOUBLE_EQ(right, KeyboardLayouts::Width) << "row at " << row.top();
        }
    }
    // Widths in proportion, as on the Mac: letters 1, the wide keys wider.
    auto widthOf = [](int layout, quint16 code) {
        for (const KeyCap &k : KeyboardLayouts::keys(layout))
            if (k.code == code) return k.rect.width();
        return 0.0;
    };
    const struct {
        quint16 code;
        double min;
    } wide[] = {{48, 1.5}, {57, 1.5}, {56, 1.25}, {36, 1.0}, {51, 1.5}, {49, 4.0}, {60, 1.25}};
    for (int layout : {0, 1, 2})
        for (const auto &w : wide) EXPECT_GE(widthOf(layout, w.code), w.min) << layout << " " << w.code;
    EXPECT_DOUBLE_EQ(widthOf(0, 0), 1.0);
    EXPECT_DOUBLE_EQ(widthOf(0, 49), 5.0);   // space
    EXPECT_DOUBLE_EQ(widthOf(0, 56), 2.25);   // ANSI left shift
    // ISO: the section key beside 1, the grave key beside a short left shift,
    // a return over two rows.
    auto rectOf = [](int layout, quint16 code) {
        for (const KeyCap &k : KeyboardLayouts::keys(layout))
            if (k.code == code) return k.rect;
        return QRectF();
    };
    const QRectF section = rectOf(2, 10), one = rectOf(2, 18), grave = rectOf(2, 50), shift = rectOf(2, 56),
                 z = rectOf(2, 6);
    EXPECT_EQ(section.y(), one.y());
    EXPECT_DOUBLE_EQ(section.right(), one.left());
    EXPECT_EQ(grave.y(), shift.y());
    EXPECT_DOUBLE_EQ(shift.right(), grave.left());
    EXPECT_DOUBLE_EQ(grave.right(), z.left());
    EXPECT_GT(rectOf(2, 36).height(), 2 * rectOf(2, 0).height() * 0.99);
    // JIS: yen beside delete, underscore beside the right shift, eisu and kana
    // on both sides of the space bar.
    EXPECT_DOUBLE_EQ(rectOf(1, 93).right(), rectOf(1, 51).left());
    EXPECT_DOUBLE_EQ(rectOf(1, 94).right(), rectOf(1, 60).left());
    EXPECT_DOUBLE_EQ(rectOf(1, 102).right(), rectOf(1, 49).left());
    EXPECT_DOUBLE_EQ(rectOf(1, 104).left(), rectOf(1, 49).right());
}

TEST(KeyboardSum, AKeyNoSourceCanReadIsLeftOutOfTheJudgement)
{
    // fn (63) where neither the window system nor the kernel reports it.
    for (int layout : {0, 1, 2}) {
        KeyboardSum k;
        k.reset(layout, true, false, {63, 200});   // 200: no key of any layout
        EXPECT_EQ(k.unreadable(), QSet<quint16>{63});
        QList<quint16> keys = KeyboardSum::layoutKeyCodes(layout);
        keys << KeyboardSum::PowerKeyCode;
        keys.removeOne(63);
        KeyboardSum::Press last = KeyboardSum::Press::Ignored;
        for (quint16 c : keys) last = k.press(c);
        EXPECT_EQ(last, KeyboardSum::Press::Completed) << layout;
        EXPECT_TRUE(k.missing().isEmpty());
    }
    // Readable, it is judged as before.
    KeyboardSum k;
    k.reset(KeyboardSum::ANSI, true, false, {});
    for (quint16 c : KeyboardSum::layoutKeyCodes(KeyboardSum::ANSI))
        if (c != 63) k.press(c);
    k.press(KeyboardSum::PowerKeyCode);
    EXPECT_EQ(k.missing(), QList<quint16>{63});
}

// ---------------------------------------------------------------- backlight

TEST(Backlight, PathChoice)
{
    using P = BacklightRules::Path;
    const struct {
        bool lmu, hid;
        QVariant prop;
        P path;
    } cases[] = {
        {false, true, QVariant(), P::Hid},
        {true, false, QVariant(512), P::LightSensor},
        {true, true, QVariant(512), P::Hid},
        {true, true, QVariant(), P::LightSensor},
        {true, true, QVariant(QString()), P::LightSensor},
        {false, false, QVariant(5), P::None},
    };
    for (const auto &c : cases) EXPECT_EQ(BacklightRules::choosePath(c.lmu, c.hid, c.prop), c.path);
}

TEST(Backlight, FifthChangeOfTheShownValuePasses)
{
    BacklightRules r;
    r.startRun();
    EXPECT_EQ(r.check(false), ItemVerdict::None);   // nothing read yet
    const struct {
        qint64 value;
        int changes;
        ItemVerdict verdict;
    } steps[] = {
        {512, 1, ItemVerdict::None}, {512, 1, ItemVerdict::None}, {400, 2, ItemVerdict::None},
        {300, 3, ItemVerdict::None}, {300, 3, ItemVerdict::None}, {200, 4, ItemVerdict::None},
        {100, 0, ItemVerdict::Pass},
    };
    for (const auto &s : steps) {
        r.reading(s.value);
        EXPECT_EQ(r.check(false), s.verdict) << s.value;
        EXPECT_EQ(r.changes(), s.changes);
        EXPECT_EQ(r.shownText(), QString::number(s.value));
    }
    // 0 at the start counts nothing until the value moves; a passed row passes no more.
    r.startRun();
    r.reading(0);
    EXPECT_EQ(r.check(false), ItemVerdict::None);
    EXPECT_EQ(r.changes(), 0);
    for (int v = 1; v <= 6; ++v) {
        r.reading(v);
        EXPECT_NE(r.check(true), ItemVerdict::Pass);
    }
}

TEST(Backlight, OneFailedReadIsNotAvailableAtTheNextCheck)
{
    BacklightRules r;
    r.reading(-1);   // left over from an earlier run
    r.startRun();
    EXPECT_EQ(r.check(false), ItemVerdict::None);
    r.reading(300);
    r.check(false);
    // A failed light-sensor read stores -1: the next check marks the item not
    // available, even right after a good reading.
    r.failedRead();
    EXPECT_EQ(r.check(false), ItemVerdict::NotAvailable);
    // A negative brightness that the source reports is not available at once.
    r.startRun();
    r.reading(-1);
    EXPECT_EQ(r.check(false), ItemVerdict::NotAvailable);
}

// ---------------------------------------------------------------- five fingers and clicks

TEST(FiveFinger, ExactlyFiveWhileTestingOncePerRun)
{
    FiveFingerRule r;
    EXPECT_FALSE(r.touchBegan(5, false));
    for (int n : {1, 4, 6}) EXPECT_FALSE(r.touchBegan(n, true)) << n;
    EXPECT_TRUE(r.touchBegan(5, true));
    EXPECT_FALSE(r.touchBegan(5, true));
    r.startRun();
    EXPECT_TRUE(r.touchBegan(5, true));
}

TEST(Clicks, ButtonRunAndRow)
{
    ClickRule left(MouseButton::Left), right(MouseButton::Right);
    EXPECT_TRUE(left.click(MouseButton::Left, true, -1));
    EXPECT_FALSE(left.click(MouseButton::Right, true, -1));
    EXPECT_FALSE(left.click(MouseButton::Left, false, -1));
    EXPECT_FALSE(left.click(MouseButton::Left, true, 1));
    EXPECT_FALSE(right.click(MouseButton::Left, true, -1));
    // A row failed by the time-out while the run stays open: the click passes.
    EXPECT_TRUE(right.click(MouseButton::Right, true, 0));
}

TEST(Clicks, SecondaryClickSettingChoosesTheHint)
{
    using G = ClickRule::Gesture;
    const struct {
        QVariant setting;
        G gesture;
        const char *key;
    } cases[] = {
        {QVariant(0), G::TwoFinger, "ALERT_RightClick_Two_Finger"},
        {QVariant(1), G::LeftCorner, "ALERT_RightClick_Left_Corner"},
        {QVariant(2LL), G::RightCorner, "ALERT_RightClick_Right_Corner"},
        {QVariant(2.0), G::RightCorner, "ALERT_RightClick_Right_Corner"},
        {QVariant(3), G::None, ""},
        {QVariant(QStringLiteral("1")), G::None, ""},
        {QVariant(), G::None, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ClickRule::gestureFor(c.setting), c.gesture) << c.setting.toString().toStdString();
        EXPECT_EQ(ClickRule::hintTextKey(c.gesture), QString::fromLatin1(c.key));
    }
}

// ---------------------------------------------------------------- Force Touch

TEST(ForceTouch, PressureToSlotInSinglePrecision)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float p;
        std::optional<int> slot;
    } cases[] = {
        {0.0f, 0},
        {0.0499999f, 0},
        {0.05f, 1},
        {0.5f, 5},
        {0.85f, 9},
        {0.949f, 9},
        // 0.95f is 0.94999998...: in double precision x 10 it rounds to 9, in single to 10.
        {0.95f, 10},
        {1.0f, 10},
        {1.04f, 10},
        {1.05f, std::nullopt},
        {2.0f, std::nullopt},
        {-0.01f, std::nullopt},
        {nan, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(ForceTouchSlots::slotFor(c.p), c.slot) << c.p;
}

TEST(ForceTouch, PassesAtTheEventThatFillsTheLastOfTheTenSlots)
{
    ForceTouchSlots s;
    s.reset();
    // A press that never goes beyond 0.8 never passes; out-of-range values change nothing.
    for (float p : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.2f, -1.0f}) EXPECT_FALSE(s.pressure(p));
    EXPECT_EQ(s.slotCount(), 10);
    EXPECT_TRUE(s.pressure(0.9f));
    EXPECT_FALSE(s.pressure(1.0f));   // no second pass
    EXPECT_EQ(s.slotCount(), 11);
    // Any order; slot 10 is not needed.
    s.reset();
    for (float p : {0.9f, 1.0f, 0.5f, 0.0f, 0.2f, 0.1f, 0.3f, 0.4f, 0.6f, 0.8f}) EXPECT_FALSE(s.pressure(p));
    EXPECT_TRUE(s.pressure(0.7f));
    // A new run starts empty: nothing from the earlier run counts.
    s.reset();
    EXPECT_FALSE(s.pressure(0.3f));
    EXPECT_FALSE(s.slot(0));
}

TEST(ForceTouch, LevelBars)
{
    EXPECT_EQ(ForceTouchSlots::barsLit(0.5f, 50), 25);
    EXPECT_EQ(ForceTouchSlots::barsLit(0.0f, 50), 0);
    EXPECT_EQ(ForceTouchSlots::barsLit(1.0f, 50), 50);
    EXPECT_EQ(ForceTouchSlots::barsLit(0.01f, 50), 1);
}

// ---------------------------------------------------------------- Touch ID

TEST(TouchId, PolicyAndReplyOutcomes)
{
    const struct {
        bool can;
        int error;
        ItemVerdict verdict;
        const char *status;
    } before[] = {
        {true, 0, ItemVerdict::None, ""},
        {false, -5, ItemVerdict::Fail, "A passcode has not been set"},
        {false, -7, ItemVerdict::Fail, "TouchID is not enrolled"},
        {false, -6, ItemVerdict::NotAvailable, "TouchID not available"},
        {false, 0, ItemVerdict::NotAvailable, "TouchID not available"},
    };
    for (const auto &c : before) {
        const TouchIdRun::Decision d = TouchIdRun::beforeEvaluation(c.can, c.error);
        EXPECT_EQ(d.verdict, c.verdict) << c.error;
        EXPECT_EQ(d.statusKey, QString::fromLatin1(c.status));
    }
    const struct {
        bool ok;
        int error;
        ItemVerdict verdict;
        const char *status;
    } replies[] = {
        {true, 0, ItemVerdict::Pass, "Touch ID Verification Successed"},
        {false, -2, ItemVerdict::Fail, "Touch ID Verification was cancelled by user"},
        {false, -3, ItemVerdict::Fail, "User selected to enter custom password"},
        {false, -4, ItemVerdict::Fail, "Touch ID Verification was cancelled by the system"},
        {false, -1, ItemVerdict::None, ""},
        {false, -9, ItemVerdict::None, ""},   // the cancellation of a withdrawn prompt
    };
    for (const auto &c : replies) {
        const TouchIdRun::Decision d = TouchIdRun::reply(c.ok, c.error);
        EXPECT_EQ(d.verdict, c.verdict) << c.error;
        EXPECT_EQ(d.statusKey, QString::fromLatin1(c.status));
    }
}

TEST(TouchId, RunTokenAndOneExtraResultPerStart)
{
    TouchIdRun run;
    const int first = run.start();
    EXPECT_TRUE(run.takeExtraResult(first));
    EXPECT_FALSE(run.takeExtraResult(first));
    run.stop();   // time-out or Stop
    EXPECT_FALSE(run.current(first));   // its late reply records nothing
    const int second = run.start();
    EXPECT_NE(first, second);
    EXPECT_FALSE(run.current(first));
    EXPECT_TRUE(run.current(second));
    EXPECT_TRUE(run.takeExtraResult(second));
}

// ---------------------------------------------------------------- Touch Bar

TEST(TouchBar, SliderPassesAtOneHundredOnlyWhileTesting)
{
    TouchBarRules r;
    r.startRun();
    for (double v : {0.0, 50.0, 99.0, 99.999, 50.0}) EXPECT_FALSE(r.slider(v, true)) << v;
    EXPECT_FALSE(r.slider(100.0, false));   // a bar left over from an earlier run
    EXPECT_TRUE(r.slider(100.0, true));
    EXPECT_FALSE(r.slider(100.0, true));

    const QVariantMap emptied =
        TouchBarRules::emptiedControlStrip(QVariantMap{{"MiniCustomized", QVariantList{"a"}}, {"x", 1}});
    EXPECT_EQ(emptied.value("MiniCustomized").toList().size(), 0);
    EXPECT_TRUE(emptied.contains("FullCustomized"));
    EXPECT_EQ(emptied.value("x"), 1);
    EXPECT_EQ(TouchBarRules::emptiedControlStrip(std::nullopt).size(), 2);
}

}   // namespace
