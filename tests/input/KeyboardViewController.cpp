/*
 * Builds the keyboard item's page: three keyboard pictures, one per layout, with only the chosen
 * one shown, plus the labels and buttons around them. Key codes arrive from the input-event
 * monitor, the kernel key reader, the HID manager (F11 and F12) and this window's own key events
 * through eventFilter and countRealKey. They all go through keyPressed or FxxPressed into count,
 * which feeds the KeyboardSum run and lights the key. The session hooks set the order: appear
 * opens the readers and re-arms the sum, start clears the picture and starts the simulated
 * operator, and a completed sum passes the item, whose Pass verdict sends the layout log.
 */
#include "tests/input/KeyboardViewController.h"
#include "tests/input/InputRules.h"
#include "core/base/AppDelegate.h"
#include "core/base/ResultOutbox.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/input/InputTrace.h"
#include "tests/input/KeyboardLayouts.h"
#include "hardware/getInfo.h"
#include "platform/HidManager.h"
#include "platform/InputEvents.h"
#include "platform/KernelKeys.h"
#include "platform/MacKeyTable.h"
#include "platform/Platform.h"
#include "platform/Authentication.h"
#include "platform/Desktop.h"
#include "platform/UserDefaults.h"
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The style strings double as key state: keyLit and showUnreadable compare a key's style sheet
// with them, so the three must stay distinct and be applied only through these constants.
const char *const kIdleKey = "QLabel { border: 1px solid #666; border-radius: 4px; background: transparent; }";
const char *const kLitKey = "QLabel { border: 1px solid #666; border-radius: 4px; background: #ff9500; }";
const char *const kUnreadableKey =
    "QLabel { border: 1px dashed #aaa; border-radius: 4px; background: #eeeeee; color: #999999; }";

// Keys a Mac reports as flags changes that no window system key carries.
const QList<quint16> kKernelOnlyKeys{63};   // fn

// Indexed by the layout value 0 to 2, in the order ANSI, JIS, ISO of KeyboardSum::Layout; each
// name also prefixes its frame's object name.
const char *const kPictureNames[3] = {"KeyboardView", "JisKeyboardView", "IsoKeyboardView"};

// The key in the same place on this layout: on a Mac ISO keyboard the key
// beside 1 is the section key and the key beside the left shift the grave key,
// the other way round from the places the table gives them.
quint16 inPlaceOnLayout(quint16 code, int layout)
{
    // Only ISO swaps 50 and 10; every other code and every other layout pass through unchanged, so
    // on ISO a reported 50 counts as 10 and a 10 as 50.
    if (layout != KeyboardSum::ISO) return code;
    if (code == 50) return 10;
    if (code == 10) return 50;
    return code;
}

// A missing serial number or token becomes an empty string rather than a null one in the log
// parameters.
QString orEmpty(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// One layout's picture: every key at its place and size, scaled to the room
// the page gives it (top, centred), each label's font fitted to its key.
class KeyboardPicture : public QWidget {
public:
    KeyboardPicture(int layout, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QString::fromLatin1(kPictureNames[layout]));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_frame = new QWidget(this);
        m_frame->setObjectName(objectName() + QStringLiteral("Frame"));
        m_frame->setStyleSheet(QStringLiteral("#%1 { border: 2px solid #a9a9a9; }").arg(m_frame->objectName()));
        // A plain QWidget paints no style-sheet border or background without this attribute.
        m_frame->setAttribute(Qt::WA_StyledBackground);
        for (const KeyCap &cap : KeyboardLayouts::keys(layout)) {
            auto *key = new QLabel(cap.label, this);
            // The code travels as the tag property; the page reads it back to build its
            // code-to-label map and to tell the power key apart.
            key->setProperty("tag", int(cap.code));
            key->setAlignment(Qt::AlignCenter);
            key->setStyleSheet(QLatin1String(kIdleKey));
            m_keys.append({key, cap.rect});
        }
    }
    QList<QLabel *> keyViews() const
    {
        QList<QLabel *> out;
        for (const auto &k : m_keys) out << k.view;
        return out;
    }
    QSize sizeHint() const override { return {760, 340}; }
    QSize minimumSizeHint() const override { return {560, 250}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // One unit is the scale from layout coordinates to pixels: the smaller of the two fits,
        // taken from the room left after a 6 px margin on each side, so the whole keyboard stays
        // inside the widget.
        const double unit = std::min((width() - 2 * kMargin) / KeyboardLayouts::Width,
                                     (height() - 2 * kMargin) / KeyboardLayouts::Height);
        // A widget no larger than its margins gives no positive unit, and the keys then keep their
        // last geometry.
        if (unit <= 0) return;
        const int frameWidth = int(KeyboardLayouts::Width * unit) + 2 * kMargin;
        // The frame is centred horizontally and pinned to the top.
        const int left = (width() - frameWidth) / 2;
        m_frame->setGeometry(left, 0, frameWidth, int(KeyboardLayouts::Height * unit) + 2 * kMargin);
        // Each key shrinks by 6 % of a unit, half on each side, which leaves a gap between
        // neighbours.
        const double gap = unit * 0.06;
        for (const auto &k : m_keys) {
            const QRectF r(left + kMargin + k.rect.x() * unit + gap / 2, kMargin + k.rect.y() * unit + gap / 2,
                           k.rect.width() * unit - gap, k.rect.height() * unit - gap);
            k.view->setGeometry(r.toRect());
            // A size that suits the keyboard, smaller where a word must fit its key.
            QFont f = k.view->font();
            // The font starts at 30 % of a unit but never below 8 px, then drops one pixel at a
            // time while the label is wider than the key less 6 px, stopping at 7 px; at a unit of
            // 40 it starts at 12 px.
            int px = std::max(8, int(unit * 0.3));
            const int room = k.view->width() - 6;
            for (f.setPixelSize(px); px > 7 && QFontMetrics(f).horizontalAdvance(k.view->text()) > room;)
                f.setPixelSize(--px);
            k.view->setFont(f);
        }
    }

private:
    static constexpr int kMargin = 6;
    struct Key {
        QLabel *view;
        QRectF rect;
    };
    QWidget *m_frame = nullptr;
    QList<Key> m_keys;
};

}   // namespace

ITEM_PAGE(KeyboardViewController, 10)

ItemSpec KeyboardViewController::itemSpec()
{
    return {.keys = {QStringLiteral("Keyboard")},
            .logName = QStringLiteral("Keyboard"),
            .titleKey = QStringLiteral("Keyboard"),
            .swipe = Swipe::None,
            .locksPanel = true};
}

KeyboardViewController::KeyboardViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *top = new QHBoxLayout();
    m_layoutLabel = new QLabel(contentArea());
    m_layoutLabel->setObjectName(QStringLiteral("LayoutLabel"));
    m_changeLayout = new QPushButton(Localized::text(QStringLiteral("Change_Keyboard_Layout_Button")), contentArea());
    m_changeLayout->setObjectName(QStringLiteral("ChangeLayoutButton"));
    m_f11Help = new QPushButton(Localized::text(QStringLiteral("F11HelpButtonTitle")), contentArea());
    m_f11Help->setObjectName(QStringLiteral("F11HelpButton"));
    top->addWidget(m_layoutLabel);
    top->addWidget(m_changeLayout);
    top->addStretch(1);
    top->addWidget(m_f11Help);
    layout->addLayout(top);
    m_hintLabel = new QLabel(contentArea());
    m_hintLabel->setObjectName(QStringLiteral("HintLabel"));
    m_hintLabel->setWordWrap(true);
    layout->addWidget(m_hintLabel);

    // A Maximum vertical policy keeps a wrapped hint from taking height that the pictures, with
    // their stretch factor of 1, should get.
    m_hintLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // All three pictures are built and added now; showLayout hides the two not in use, so a layout
    // change only swaps visibility.
    for (int l = 0; l < 3; ++l) {
        auto *picture = new KeyboardPicture(l, contentArea());
        // m_keyViews[l] maps each code to its label for that layout, using the tag each label
        // carries.
        for (QLabel *key : picture->keyViews()) m_keyViews[l].insert(quint16(key->property("tag").toInt()), key);
        m_containers[l] = picture;
        layout->addWidget(picture, 1);
    }
    m_unreadableLabel = new QLabel(contentArea());
    m_unreadableLabel->setObjectName(QStringLiteral("UnreadableKeysLabel"));
    m_unreadableLabel->setWordWrap(true);
    m_unreadableLabel->hide();
    layout->addWidget(m_unreadableLabel);

    m_lockHint = new QLabel(Localized::text(QStringLiteral("Keyboard_Lock_Hint")), contentArea());
    m_lockHint->setObjectName(QStringLiteral("LockHintLabel"));
    m_keycodeLabel = new QLabel(contentArea());
    m_keycodeLabel->setObjectName(QStringLiteral("KeycodeLabel"));
    m_debugLabel = new QLabel(contentArea());
    m_debugLabel->setObjectName(QStringLiteral("debugLabel"));
    m_nextButton = new QPushButton(Localized::text(QStringLiteral("Next")), contentArea());
    m_nextButton->setObjectName(QStringLiteral("NextButton"));
    auto *bottom = new QHBoxLayout();
    bottom->addWidget(m_lockHint, 1);
    bottom->addWidget(m_keycodeLabel);
    bottom->addWidget(m_debugLabel);
    bottom->addWidget(m_nextButton);
    layout->addLayout(bottom);
    m_keycodeLabel->hide();
    m_debugLabel->hide();
    // Buttons must not take the keys under test.
    for (QPushButton *b : {m_changeLayout, m_f11Help, m_nextButton, StartButton()}) b->setFocusPolicy(Qt::NoFocus);
    // The page itself takes focus so that key events reach this window during a run.
    setFocusPolicy(Qt::StrongFocus);

    connect(m_changeLayout, &QPushButton::clicked, this, [this] { ChangeLayoutButtonClicked(); });
    connect(m_f11Help, &QPushButton::clicked, this, [this] { F11HelpButtonPressed(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { NextButtonPressed(); });
    // Monitor events count only while the page is shown; the activity mark comes before
    // keyPressed, which itself drops codes outside a run.
    connect(&Platform::inputEvents(), &InputEvents::keyEvent, this, [this](quint16 code, bool flagsChanged) {
        if (!isVisible()) return;
        session().activity(flagsChanged ? FlagsChangedMask : KeyDownMask);
        keyPressed(code);
    });
    // The session calls start and stop around a run, reset to bring the page back to its first
    // state, and stopOwnTimers when the page is left.
    session().setHooks({.start = [this] { start(); },
                        .stop = [this] { stop(); },
                        .reset = [this] { appear(); },
                        .stopOwnTimers = [this] { leave(); }});
    // A pass sends the layout log, after its hand-over has been queued.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        if (v == ItemVerdict::Pass) sendExamLog();
    });
    connect(&Platform::hidManager(), &HidManager::inputValue, this, [this](int page, int usage) {
        // Only keyboard usage page 7 is passed on; FxxPressed turns usages 68 and 69 into codes
        // and drops the rest.
        if (page == 7 && isVisible()) FxxPressed(usage);
    });
    // fn and the like from the kernel's input devices, where they can be read.
    if (KernelKeys *kernel = Platform::find<KernelKeys>()) {
        // Every kernel key is marked as a flags change, whether it went down or up, and is counted
        // either way.
        connect(kernel, &KernelKeys::keyEvent, this, [this](quint16 code, bool) {
            if (!isVisible()) return;
            session().activity(FlagsChangedMask);   // a modifier: a flags change either way
            keyPressed(code);
        });
        // A keyboard unplugged (or plugged in) while the page is shown.
        connect(kernel, &KernelKeys::readableChanged, this,
                [this](const QSet<quint16> &readable) { kernelKeysChanged(readable); });
    }

    // The machine: fn state, language, power key, layout and hint.
    const QVariant fn =
        Platform::userDefaults().value(QStringLiteral("NSGlobalDomain"), QStringLiteral("com.apple.keyboard.fnState"));
    // A machine without the setting is treated as fn state 0.
    m_fnState = fn.isValid() ? fn.toInt() : 0;
    // value(0) gives an empty string when no language is set, and that selects ANSI.
    m_languageOS = Platform::userDefaults().preferredLanguages().value(0);
    int error = 0;
    const bool usable = Platform::authentication().canEvaluateBiometrics(&error);
    m_hasPowerButton = KeyboardSum::hasPowerButton(usable, error);
    m_layout = KeyboardSum::layoutForLanguage(m_languageOS);
    // Fn state 1 and fn state 0 each pick a hint text; any other value leaves the hint empty.
    if (m_fnState == 1) m_hintLabel->setText(Localized::text(QStringLiteral("ALERT_Keyboard")));
    else if (m_fnState == 0) m_hintLabel->setText(Localized::text(QStringLiteral("ALERT_Hold_Fn")));
    // showLayout sets the power key's visibility, and setKeyboardArray shows every other key but
    // leaves the power key alone, so the first picture needs both.
    showLayout();
    setKeyboardArray();
}

KeyboardViewController::~KeyboardViewController()
{
    if (isVisible()) leave();
}

// QHash::value returns nullptr for a code the shown layout has no view for.
QLabel *KeyboardViewController::keyView(quint16 code) const { return m_keyViews[m_layout].value(code); }

bool KeyboardViewController::keyLit(quint16 code) const
{
    const QLabel *k = keyView(code);
    // Lit means the style sheet is exactly kLitKey, so an idle or unreadable key is never lit.
    return k && k->styleSheet() == QLatin1String(kLitKey);
}

bool KeyboardViewController::keyHidden(quint16 code) const
{
    const QLabel *k = keyView(code);
    // A code with no view counts as hidden, so callers can treat both cases alike.
    return !k || k->isHidden();
}

void KeyboardViewController::showLayout()
{
    m_layoutLabel->setText(KeyboardSum::layoutName(m_layout));
    for (int l = 0; l < 3; ++l) m_containers[l]->setVisible(l == m_layout);
    // The power key shows only on a machine that has one; the call repeats on every layout change,
    // since each layout has its own power key view.
    if (QLabel *power = m_keyViews[m_layout].value(KeyboardSum::PowerKeyCode)) power->setVisible(m_hasPowerButton);
}

QSet<quint16> KeyboardViewController::unreadableKeys() const
{
    // The simulated operator presses every key of the Mac; otherwise a key
    // that only the kernel reports needs a device this program may read.
    if (Platform::inputEvents().playsOperator(itemKey())) return {};
    // Without a kernel reader m_kernelReadable stays empty, so each kernel-only key (here fn, 63)
    // is unreadable.
    QSet<quint16> out;
    for (quint16 code : kKernelOnlyKeys)
        if (!m_kernelReadable.contains(code)) out.insert(code);
    return out;
}

// m_sum keeps only layout keys as unreadable, so a code outside the layout is never unreadable
// here.
bool KeyboardViewController::keyUnreadable(quint16 code) const { return m_sum.unreadable().contains(code); }

void KeyboardViewController::setKeyboardArray()
{
    inputTrace(QStringLiteral("keyboard layout: %1").arg(m_layout), LogLevelTrace);
    // On a Touch Bar machine the top-row keys start counted and hidden, and the F11 help button
    // and the fn hint are hidden.
    const bool touchBar = modelInfoFlag(AppDelegate::shared().MacBookInfoDict, QStringLiteral("TOUCH_BAR"));
    // reset reads the current unreadable set, so m_kernelReadable must be filled first; appear
    // opens the kernel reader before calling here.
    m_sum.reset(m_layout, m_hasPowerButton, touchBar, unreadableKeys());
    // This undoes the hiding left by an earlier Touch Bar run; the power key is skipped because
    // showLayout owns its visibility.
    for (QLabel *k : std::as_const(m_keyViews[m_layout]))
        if (k->property("tag").toInt() != KeyboardSum::PowerKeyCode) k->show();
    showUnreadable();
    // Hiding the pre-counted keys also keeps lightKeys from lighting them.
    for (quint16 code : m_sum.preCounted())
        if (QLabel *k = keyView(code)) k->hide();
    if (touchBar) {
        m_f11Help->hide();
        m_hintLabel->hide();
    } else {
        m_f11Help->show();
        m_hintLabel->show();
    }
}

void KeyboardViewController::clearKeys()
{
    // Each key goes back to idle, or to the unreadable style if it is left out, which clears the
    // keys lit in the last run.
    for (QLabel *k : std::as_const(m_keyViews[m_layout])) {
        const bool unreadable = keyUnreadable(quint16(k->property("tag").toInt()));
        k->setStyleSheet(QLatin1String(unreadable ? kUnreadableKey : kIdleKey));
    }
}

void KeyboardViewController::showUnreadable()
{
    QStringList names;
    for (QLabel *k : std::as_const(m_keyViews[m_layout])) {
        const quint16 code = quint16(k->property("tag").toInt());
        const bool unreadable = keyUnreadable(code);
        // The same localized text, with one %1, serves as a key's tool tip holding its own label
        // and as the page label holding all names joined.
        const QString note = Localized::text(QStringLiteral("Keyboard_Key_Not_Readable")).arg(k->text());
        k->setToolTip(unreadable ? note : QString());
        if (unreadable) {
            k->setStyleSheet(QLatin1String(kUnreadableKey));
            names << k->text();
        } else if (k->styleSheet() == QLatin1String(kUnreadableKey)) {
            k->setStyleSheet(QLatin1String(kIdleKey));
        }
    }
    m_unreadableLabel->setText(
        names.isEmpty()
            ? QString()
            : Localized::text(QStringLiteral("Keyboard_Key_Not_Readable")).arg(names.join(QStringLiteral(", "))));
    m_unreadableLabel->setVisible(!names.isEmpty());
}

void KeyboardViewController::showRunControls(bool on)
{
    m_lockHint->setVisible(on);
    m_nextButton->setVisible(on);
}

void KeyboardViewController::appear()
{
    // Opening the kernel reader returns the codes it can read; this must precede setKeyboardArray,
    // whose reset asks unreadableKeys for them.
    if (KernelKeys *kernel = Platform::find<KernelKeys>()) m_kernelReadable = kernel->open();
    clearKeys();
    Platform::hidManager().open();
    // The shown sum reads 0 until count updates it.
    m_debugLabel->setText(QStringLiteral("keyCode Sum = %1").arg(0));
    setKeyboardArray();
    // The lock hint and the Next button appear only during a run.
    showRunControls(false);
    setFocus();
}

void KeyboardViewController::kernelKeysChanged(const QSet<quint16> &readable)
{
    // Changes while the page is hidden are ignored; appear reads the set afresh when it opens the
    // reader.
    if (!isVisible()) return;
    m_kernelReadable = readable;
    const QSet<quint16> before = m_sum.unreadable();
    const KeyboardSum::Press p = m_sum.setUnreadable(unreadableKeys());
    // If the layout's left-out keys did not change, there is nothing to restyle or trace, and a
    // change that touches only keys outside the layout ends here.
    if (m_sum.unreadable() == before) return;
    showUnreadable();
    if (testing()) traceUnreadable();
    // Completed comes back when the only missing keys were the ones just left out; it passes the
    // item only during a run.
    if (p == KeyboardSum::Press::Completed && testing()) session().pass();
}

// One trace line: the keys left out and why.
void KeyboardViewController::traceUnreadable()
{
    // Codes are sorted as text, so the line does not depend on the set's order.
    QStringList codes;
    for (quint16 c : m_sum.unreadable()) codes << QString::number(c);
    std::sort(codes.begin(), codes.end());
    QString line =
        QStringLiteral("Keys that cannot be read on this machine, not judged: %1").arg(codes.join(QLatin1Char(',')));
    // A cause is added only when keys are left out: the kernel reader's permission refusal, or
    // otherwise that no device reports them.
    if (codes.isEmpty()) line = QStringLiteral("Every key can be read on this machine");
    else if (KernelKeys *kernel = Platform::find<KernelKeys>();
             kernel && kernel->unreadableCause() == KernelKeys::Unreadable::NotPermitted)
        line += QStringLiteral(" (the input devices may not be opened: this user is not in the input group)");
    else line += QStringLiteral(" (no input device reports them)");
    inputTrace(line, LogLevelWarning);
}

void KeyboardViewController::leave()
{
    // Closes both readers and stops the simulated operator, undoing what appear and start opened.
    Platform::hidManager().close();
    if (KernelKeys *kernel = Platform::find<KernelKeys>()) kernel->close();
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardViewController::start()
{
    showRunControls(true);
    if (m_fnState == 1 || m_fnState == 0) inputTrace(QStringLiteral("FnState == %1").arg(m_fnState), LogLevelTrace);
    // A layout changed since the last run takes effect here, because setKeyboardArray re-arms the
    // sum on m_layout.
    clearKeys();
    setKeyboardArray();
    // A machine where every key can be read writes no unreadable line when the run starts.
    if (!m_sum.unreadable().isEmpty()) traceUnreadable();
    setFocus();
    // The simulated operator starts last, after the sum has been reset for this run.
    Platform::inputEvents().operatorStarts(itemKey());
}

void KeyboardViewController::stop()
{
    showRunControls(false);
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardViewController::keyPressed(int keyCode)
{
    // Outside a run, or for a code that never counts, nothing changes, not even the code label.
    if (!testing() || !KeyboardSum::countable(keyCode)) return;
    m_keycodeLabel->setText(QString::number(keyCode));
    count(keyCode);
}

void KeyboardViewController::FxxPressed(int usage)
{
    // The page is fixed to 7 here because the HID connection has already dropped every other page.
    const std::optional<quint16> code = KeyboardSum::keyCodeForHidUsage(7, usage);
    if (!testing() || !code) return;
    m_keycodeLabel->setText(QString::number(*code));
    count(*code);
}

void KeyboardViewController::count(int code)
{
    // Trace lines and the shown sum change only for a newly counted key; a repeat still reaches
    // lightKeys, which leaves a lit key lit.
    const KeyboardSum::Press p = m_sum.press(code);
    if (p == KeyboardSum::Press::Counted || p == KeyboardSum::Press::Completed) {
        inputTrace(QStringLiteral("Key Code: %1").arg(code), LogLevelInfo);
        inputTrace(QStringLiteral("keyCode Sum: %1").arg(m_sum.sum()), LogLevelInfo);
        m_debugLabel->setText(QStringLiteral("keyCode Sum = %1").arg(m_sum.sum()));
    }
    lightKeys(quint16(code));
    // The pass comes after lighting, so the last key shows lit when the run ends.
    if (p == KeyboardSum::Press::Completed) session().pass();
}

void KeyboardViewController::lightKeys(quint16 code)
{
    QLabel *k = keyView(code);
    // Codes with no view, hidden keys (pre-counted Touch Bar keys, an absent power key) and
    // unreadable keys are neither lit nor traced, though they may still have been counted.
    if (!k || k->isHidden() || keyUnreadable(code)) return;
    k->setStyleSheet(QLatin1String(kLitKey));
    inputTrace(QStringLiteral("Key: %1").arg(k->text()), LogLevelInfo);
}

void KeyboardViewController::sendExamLog()
{
    const AppDelegate &d = AppDelegate::shared();
    // Each data entry is an object with one key; a missing KeyboardProductID is sent as an empty
    // string.
    const QJsonArray data{
        QJsonObject{{QStringLiteral("Keyboard_Layout"), m_layout}},
        QJsonObject{{QStringLiteral("Language_OS"), m_languageOS}},
        QJsonObject{{QStringLiteral("localeIdentifier"), Platform::userDefaults().localeIdentifier()}},
        QJsonObject{{QStringLiteral("KeyboardProductID"),
                     d.KeyboardProductID ? QJsonValue(*d.KeyboardProductID) : QJsonValue(QStringLiteral(""))}},
        QJsonObject{{QStringLiteral("testDelegate.KeyboardType"), d.KeyboardType}},
    };
    const QJsonArray entries{QJsonObject{
        {QStringLiteral("EXAM"), QStringLiteral("Keyboard_Layout")},
        {QStringLiteral("RESULT"), 1},
        {QStringLiteral("REASON"), QStringLiteral("")},
        {QStringLiteral("DATA"), data},
    }};
    // The entries travel as indented JSON text inside the parameters, next to the serial number
    // and the exam token.
    const QVariantMap params{
        {QStringLiteral("EXAM"), QStringLiteral("Keyboard_Layout")},
        {QStringLiteral("IMEI"), orEmpty(d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString())},
        {QStringLiteral("EXAM_TOKEN"), orEmpty(d.ExamToken)},
        {QStringLiteral("EXAM_LOG_JSON"), QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented))},
    };
    ResultOutbox::shared().enqueue(itemKey(), 15, params, {});
}

void KeyboardViewController::ChangeLayoutButtonClicked()
{
    // A running test is stopped through the session before the layout changes; the counting is
    // re-armed for the new layout only when setKeyboardArray runs at the next start or appear.
    if (testing()) session().toggle();   // the run stops
    m_layout = KeyboardSum::nextLayout(m_layout);
    showLayout();
}

void KeyboardViewController::F11HelpButtonPressed()
{
    Platform::desktop().openUrl(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent")));
}

void KeyboardViewController::NextButtonPressed() { session().moveOn(); }

bool KeyboardViewController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool keyEvent = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    // While keys are counted every key belongs to this test: none moves the
    // focus, presses a button or fires a shortcut elsewhere in the window.
    if (keyEvent && testing() && isVisible()) {
        // ShortcutOverride is accepted so that no shortcut fires, but only KeyPress and KeyRelease
        // are counted.
        if (type != QEvent::ShortcutOverride) countRealKey(static_cast<QKeyEvent *>(event));
        ItemPage::eventFilter(watched, event);   // the countdown restarts
        event->accept();
        return true;
    }
    // Outside a run, key events pass on; with a monitor installed they still go through
    // countRealKey, where keyPressed drops them.
    if (monitorInstalled() && (type == QEvent::KeyPress || type == QEvent::KeyRelease))
        countRealKey(static_cast<QKeyEvent *>(event));
    return ItemPage::eventFilter(watched, event);
}

void KeyboardViewController::countRealKey(QKeyEvent *k)
{
    // This machine's keyboard: the key in the same place on a Mac keyboard.
    // One key event reaches the filter once per receiver (window, focus
    // widget, its parents): take it once.
    const auto stamp = std::make_tuple(int(k->type()), k->timestamp(), k->nativeScanCode(), k->isAutoRepeat());
    // A press and its release differ in type, two presses of one key differ in timestamp, and an
    // auto-repeat differs in its flag, so only copies of one event are skipped.
    if (stamp == m_lastKey) return;
    m_lastKey = stamp;
    const MacKeyTable &table =
        MacKeyTable::fromFile(Settings::instance().resourceDir + QStringLiteral("/tables/X11KeycodeToMacKeyCode.txt"));
    // Scan codes missing from the table give no code and are ignored.
    const std::optional<quint16> code = table.macKeyCode(k->nativeScanCode());
    // Key downs, and modifier keys both ways (a flags change each).
    if (code && (k->type() == QEvent::KeyPress || isMacModifierKeyCode(*code)))
        keyPressed(inPlaceOnLayout(*code, m_layout));
}
