#include "tests/input/KeyboardViewController.h"
#include "tests/input/InputRules.h"
#include "core/base/AppDelegate.h"
#include "core/base/CustomAPI.h"
#include "core/base/Localized.h"
#include "core/base/NotificationCenter.h"
#include "core/base/Settings.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/input/InputTrace.h"
#include "hardware/getInfo.h"
#include "platform/HidManager.h"
#include "platform/InputEvents.h"
#include "platform/MacKeyTable.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char *const kIdleKey = "QLabel { border: 1px solid #666; border-radius: 4px; background: transparent; }";
const char *const kLitKey = "QLabel { border: 1px solid #666; border-radius: 4px; background: #ff9500; }";

// Row on the keyboard picture, and the label shown on the key.
int rowOf(quint16 code)
{
    static const QSet<quint16> numbers{50, 10, 18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 27, 24, 93, 51};
    static const QSet<quint16> tabRow{48, 12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30, 42};
    static const QSet<quint16> capsRow{57, 0, 1, 2, 3, 5, 4, 38, 40, 37, 41, 39, 36};
    static const QSet<quint16> shiftRow{56, 6, 7, 8, 9, 11, 45, 46, 43, 47, 44, 94, 60};
    if (numbers.contains(code)) return 1;
    if (tabRow.contains(code)) return 2;
    if (capsRow.contains(code)) return 3;
    if (shiftRow.contains(code)) return 4;
    return KeyboardSum::touchBarKeyCodes().contains(code) || code == KeyboardSum::PowerKeyCode ? 0 : 5;
}

QString labelOf(quint16 code)
{
    static const QHash<quint16, QString> labels{
        {53, "esc"},     {122, "F1"},     {120, "F2"},    {99, "F3"},      {118, "F4"},   {96, "F5"},   {97, "F6"},
        {98, "F7"},      {100, "F8"},     {101, "F9"},    {109, "F10"},    {103, "F11"},  {111, "F12"}, {127, "⏻"},
        {50, "`"},       {10, "§"},       {18, "1"},      {19, "2"},       {20, "3"},     {21, "4"},    {23, "5"},
        {22, "6"},       {26, "7"},       {28, "8"},      {25, "9"},       {29, "0"},     {27, "-"},    {24, "="},
        {93, "¥"},       {51, "delete"},  {48, "tab"},    {12, "Q"},       {13, "W"},     {14, "E"},    {15, "R"},
        {17, "T"},       {16, "Y"},       {32, "U"},      {34, "I"},       {31, "O"},     {35, "P"},    {33, "["},
        {30, "]"},       {42, "\\"},      {57, "caps"},   {0, "A"},        {1, "S"},      {2, "D"},     {3, "F"},
        {5, "G"},        {4, "H"},        {38, "J"},      {40, "K"},       {37, "L"},     {41, ";"},    {39, "'"},
        {36, "return"},  {56, "shift"},   {6, "Z"},       {7, "X"},        {8, "C"},      {9, "V"},     {11, "B"},
        {45, "N"},       {46, "M"},       {43, ","},      {47, "."},       {44, "/"},     {94, "_"},    {60, "shift"},
        {63, "fn"},      {59, "control"}, {58, "option"}, {55, "command"}, {102, "英数"}, {49, ""},     {104, "かな"},
        {54, "command"}, {61, "option"},  {123, "◀"},     {125, "▼"},      {126, "▲"},    {124, "▶"},
    };
    return labels.value(code, QString::number(code));
}

QString orEmpty(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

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

    for (int l = 0; l < 3; ++l) {
        auto *container = new QWidget(contentArea());
        container->setObjectName(l == 0   ? QStringLiteral("KeyboardView")
                                 : l == 1 ? QStringLiteral("JisKeyboardView")
                                          : QStringLiteral("IsoKeyboardView"));
        container->setStyleSheet(QStringLiteral("#%1 { border: 2px solid #a9a9a9; }").arg(container->objectName()));
        container->setAttribute(Qt::WA_StyledBackground);
        auto *rows = new QVBoxLayout(container);
        QHBoxLayout *rowLayouts[6];
        for (auto &r : rowLayouts) {
            r = new QHBoxLayout();
            r->setSpacing(3);
            rows->addLayout(r);
        }
        QList<quint16> codes = KeyboardSum::layoutKeyCodes(l);
        codes << KeyboardSum::PowerKeyCode;   // the power key's view, hidden on a Mac with Touch ID
        for (quint16 code : codes) {
            auto *key = new QLabel(labelOf(code), container);
            key->setProperty("tag", int(code));
            key->setAlignment(Qt::AlignCenter);
            key->setMinimumSize(code == 49 ? 200 : 38, 32);
            key->setStyleSheet(QLatin1String(kIdleKey));
            rowLayouts[rowOf(code)]->addWidget(key);
            m_keyViews[l].insert(code, key);
        }
        for (auto *r : rowLayouts) r->addStretch(1);
        m_containers[l] = container;
        layout->addWidget(container);
    }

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
    setFocusPolicy(Qt::StrongFocus);

    connect(m_changeLayout, &QPushButton::clicked, this, [this] { ChangeLayoutButtonClicked(); });
    connect(m_f11Help, &QPushButton::clicked, this, [this] { F11HelpButtonPressed(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { NextButtonPressed(); });
    connect(&Platform::inputEvents(), &InputEvents::keyEvent, this, [this](quint16 code, bool flagsChanged) {
        if (!isVisible()) return;
        session().activity(flagsChanged ? FlagsChangedMask : KeyDownMask);
        keyPressed(code);
    });
    session().setHooks({.start = [this] { start(); },
                        .stop = [this] { stop(); },
                        .reset = [this] { appear(); },
                        .stopOwnTimers = [this] { leave(); }});
    // A pass sends the layout log, after its hand-over has been queued.
    connect(&session(), &ItemSession::concluded, this, [this](ItemVerdict v) {
        if (v == ItemVerdict::Pass) sendExamLog();
    });
    connect(&Platform::hidManager(), &HidManager::inputValue, this, [this](int page, int usage) {
        if (page == 7 && isVisible()) FxxPressed(usage);
    });

    // The machine: fn state, language, power key, layout and hint.
    const QVariant fn =
        Platform::userDefaults().value(QStringLiteral("NSGlobalDomain"), QStringLiteral("com.apple.keyboard.fnState"));
    m_fnState = fn.isValid() ? fn.toInt() : 0;
    m_languageOS = Platform::userDefaults().preferredLanguages().value(0);
    int error = 0;
    const bool usable = Platform::authentication().canEvaluateBiometrics(&error);
    m_hasPowerButton = KeyboardSum::hasPowerButton(usable, error);
    m_layout = KeyboardSum::layoutForLanguage(m_languageOS);
    if (m_fnState == 1) m_hintLabel->setText(Localized::text(QStringLiteral("ALERT_Keyboard")));
    else if (m_fnState == 0) m_hintLabel->setText(Localized::text(QStringLiteral("ALERT_Hold_Fn")));
    showLayout();
    setKeyboardArray();
}

KeyboardViewController::~KeyboardViewController()
{
    if (isVisible()) leave();
}

QLabel *KeyboardViewController::keyView(quint16 code) const { return m_keyViews[m_layout].value(code); }

bool KeyboardViewController::keyLit(quint16 code) const
{
    const QLabel *k = keyView(code);
    return k && k->styleSheet() == QLatin1String(kLitKey);
}

bool KeyboardViewController::keyHidden(quint16 code) const
{
    const QLabel *k = keyView(code);
    return !k || k->isHidden();
}

void KeyboardViewController::showLayout()
{
    m_layoutLabel->setText(KeyboardSum::layoutName(m_layout));
    for (int l = 0; l < 3; ++l) m_containers[l]->setVisible(l == m_layout);
    if (QLabel *power = m_keyViews[m_layout].value(KeyboardSum::PowerKeyCode)) power->setVisible(m_hasPowerButton);
}

void KeyboardViewController::setKeyboardArray()
{
    inputTrace(QStringLiteral("keyboard layout: %1").arg(m_layout), LogLevelTrace);
    const bool touchBar = modelInfoFlag(AppDelegate::shared().MacBookInfoDict, QStringLiteral("TOUCH_BAR"));
    m_sum.reset(m_layout, m_hasPowerButton, touchBar);
    for (QLabel *k : std::as_const(m_keyViews[m_layout]))
        if (k->property("tag").toInt() != KeyboardSum::PowerKeyCode) k->show();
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
    for (QLabel *k : std::as_const(m_keyViews[m_layout])) k->setStyleSheet(QLatin1String(kIdleKey));
}

void KeyboardViewController::showRunControls(bool on)
{
    m_lockHint->setVisible(on);
    m_nextButton->setVisible(on);
}

void KeyboardViewController::appear()
{
    clearKeys();
    Platform::hidManager().open();
    m_debugLabel->setText(QStringLiteral("keyCode Sum = %1").arg(0));
    setKeyboardArray();
    showRunControls(false);
    setFocus();
}

void KeyboardViewController::leave()
{
    Platform::hidManager().close();
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardViewController::start()
{
    showRunControls(true);
    if (m_fnState == 1 || m_fnState == 0) inputTrace(QStringLiteral("FnState == %1").arg(m_fnState), LogLevelTrace);
    clearKeys();
    setKeyboardArray();
    setFocus();
    Platform::inputEvents().operatorStarts(itemKey());
}

void KeyboardViewController::stop()
{
    showRunControls(false);
    Platform::inputEvents().operatorStops(itemKey());
}

void KeyboardViewController::keyPressed(int keyCode)
{
    if (!testing() || !KeyboardSum::countable(keyCode)) return;
    m_keycodeLabel->setText(QString::number(keyCode));
    count(keyCode);
}

void KeyboardViewController::FxxPressed(int usage)
{
    const std::optional<quint16> code = KeyboardSum::keyCodeForHidUsage(7, usage);
    if (!testing() || !code) return;
    m_keycodeLabel->setText(QString::number(*code));
    count(*code);
}

void KeyboardViewController::count(int code)
{
    const KeyboardSum::Press p = m_sum.press(code);
    if (p == KeyboardSum::Press::Counted || p == KeyboardSum::Press::Completed) {
        inputTrace(QStringLiteral("Key Code: %1").arg(code), LogLevelInfo);
        inputTrace(QStringLiteral("keyCode Sum: %1").arg(m_sum.sum()), LogLevelInfo);
        m_debugLabel->setText(QStringLiteral("keyCode Sum = %1").arg(m_sum.sum()));
    }
    lightKeys(quint16(code));
    if (p == KeyboardSum::Press::Completed) session().pass();
}

void KeyboardViewController::lightKeys(quint16 code)
{
    QLabel *k = keyView(code);
    if (!k || k->isHidden()) return;
    k->setStyleSheet(QLatin1String(kLitKey));
    inputTrace(QStringLiteral("Key: %1").arg(k->text()), LogLevelInfo);
}

void KeyboardViewController::sendExamLog()
{
    const AppDelegate &d = AppDelegate::shared();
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
    const QVariantMap params{
        {QStringLiteral("EXAM"), QStringLiteral("Keyboard_Layout")},
        {QStringLiteral("IMEI"), orEmpty(d.deviceInfo ? d.deviceInfo->sysSerialNumber() : QString())},
        {QStringLiteral("EXAM_TOKEN"), orEmpty(d.ExamToken)},
        {QStringLiteral("EXAM_LOG_JSON"), QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented))},
    };
    CustomAPI::postToServerWithType(15, params, this, [](const QVariantMap &, const QVariant &) {});
}

void KeyboardViewController::ChangeLayoutButtonClicked()
{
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
    // This machine's keyboard: the key in the same place on a Mac keyboard.
    if (monitorInstalled() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(event);
        // One key event reaches the filter once per receiver (window, focus
        // widget, its parents): take it once.
        const auto stamp = std::make_tuple(int(event->type()), k->timestamp(), k->nativeScanCode(), k->isAutoRepeat());
        if (stamp == m_lastKey) return ItemPage::eventFilter(watched, event);
        m_lastKey = stamp;
        const MacKeyTable &table = MacKeyTable::fromFile(Settings::instance().resourceDir
                                                         + QStringLiteral("/tables/X11KeycodeToMacKeyCode.txt"));
        const std::optional<quint16> code = table.macKeyCode(k->nativeScanCode());
        // Key downs, and modifier keys both ways (a flags change each).
        if (code && (event->type() == QEvent::KeyPress || isMacModifierKeyCode(*code))) keyPressed(*code);
    }
    return ItemPage::eventFilter(watched, event);
}
