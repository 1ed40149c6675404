#include "tests/input/TouchBarViewController.h"
#include "platform/Platform.h"
#include "platform/InputEvents.h"
#include "platform/TouchBar.h"
#include "platform/UserDefaults.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "tests/common/ItemPageRegistry.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include "core/base/CustomSlider.h"
#include <QSlider>
#include <QVBoxLayout>

ITEM_PAGE(TouchBarViewController, 320)

const char *const TouchBarViewController::ControlStripDomain = "com.apple.controlstrip";

ItemSpec TouchBarViewController::itemSpec()
{
    return {.keys = {QStringLiteral("TouchBar")},
            .logName = QStringLiteral("TouchBar"),
            .titleKey = QStringLiteral("TouchBar"),
            .afterFail = HandOver::Never,
            .afterTimeOut = HandOver::WhenRunning,
            .timeOut = TimeOutAction::ReportFailureAndStop,
            .swipe = Swipe::NextOnly};
}

TouchBarViewController::TouchBarViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_indicator = new QProgressBar(contentArea());
    m_indicator->setObjectName(QStringLiteral("Indicator"));
    m_indicator->setRange(0, 100);
    m_indicator->setValue(0);
    m_indicator->setTextVisible(false);
    layout->addStretch(1);
    layout->addWidget(m_indicator);
    layout->addStretch(1);

    // The strip that stands for the Touch Bar where the machine has none.
    m_stripFrame = new QWidget(contentArea());
    m_stripFrame->setObjectName(QStringLiteral("TouchBarStrip"));
    m_stripFrame->setAttribute(Qt::WA_StyledBackground);
    m_stripFrame->setStyleSheet(QStringLiteral("#TouchBarStrip { background: #1c1c1e; border-radius: 6px; }"));
    auto *stripRow = new QHBoxLayout(m_stripFrame);
    auto *caption = new QLabel(Localized::text(QStringLiteral("TouchBar")), m_stripFrame);
    caption->setStyleSheet(QStringLiteral("color: #aaa;"));
    // The bar's slider: its track fill as the item's bar has it, the flat knob of the window's sliders.
    auto *strip = new CustomSlider(Qt::Horizontal, m_stripFrame);
    m_strip = strip;
    m_strip->setRange(0, 100);
    strip->setTrackColors(QColor(0x3a, 0x3a, 0x3c), QColor::fromRgb(143, 226, 149));
    stripRow->addWidget(caption);
    stripRow->addWidget(m_strip, 1);
    m_stripFrame->setMinimumHeight(44);
    // Stays hidden until showTestBar runs on a machine that has the bar.
    m_stripFrame->hide();
    layout->addWidget(m_stripFrame);
    // The page slider only forwards to the platform bar. The indicator and verdict move when the
    // platform emits sliderMoved, which lands in touchBarSliderTouched.
    connect(m_strip, &QSlider::valueChanged, this, [](int v) { Platform::touchBar().sliderTouched(v); });
    connect(&Platform::touchBar(), &TouchBar::sliderMoved, this, [this](double v) { touchBarSliderTouched(v); });
    // One lambda serves both stop and stopOwnTimers, so either way the bar is removed and the
    // settings restored.
    const auto leave = [this] {
        removeTestBar();
        restoreControlStrip();
    };
    session().setHooks({.start = [this] { start(); }, .stop = leave, .stopOwnTimers = leave});
    // The user's settings as the page found them: written back whenever a run
    // ends and whenever the page is left, with or without a run.
    m_savedStrip = Platform::userDefaults().persistentDomain(QLatin1String(ControlStripDomain));
}

TouchBarViewController::~TouchBarViewController()
{
    // The bar and the settings do not outlive the page.
    if (isVisible()) {
        removeTestBar();
        restoreControlStrip();
    }
}

void TouchBarViewController::start()
{
    // Resets the rules for this run before any slider value can arrive.
    m_rules.startRun();
    m_indicator->setValue(0);
    // Both the model's TOUCH_BAR flag and platform support are needed before anything is changed.
    if (modelInfoFlag(AppDelegate::shared().MacBookInfoDict, QStringLiteral("TOUCH_BAR"))
        && Platform::touchBar().supported()) {
        showTestBar();
        return;
    }
    // No Touch Bar: not available, and the run goes on; the settings stay untouched.
    session().notAvailable();
}

void TouchBarViewController::showTestBar()
{
    UserDefaults &defaults = Platform::userDefaults();
    // Set before writing, so restoreControlStrip can remove the domain even when no snapshot
    // exists.
    m_changedStrip = true;
    defaults.setPersistentDomain(QLatin1String(ControlStripDomain), TouchBarRules::emptiedControlStrip(m_savedStrip));
    Platform::touchBar().reloadControlStrip();
    Platform::touchBar().showTestBar();
    // Signals are blocked so resetting the page slider to 0 does not forward a value to the
    // platform bar.
    m_strip->blockSignals(true);
    m_strip->setValue(0);
    m_strip->blockSignals(false);
    m_stripFrame->show();
    Platform::inputEvents().operatorStarts(itemKey());
}

void TouchBarViewController::removeTestBar()
{
    // Pairs with operatorStarts in showTestBar.
    Platform::inputEvents().operatorStops(itemKey());
    Platform::touchBar().removeTestBar();
    m_stripFrame->hide();
}

void TouchBarViewController::restoreControlStrip()
{
    UserDefaults &defaults = Platform::userDefaults();
    // There are three cases. A snapshot is always written back and reloaded, even if no run
    // changed anything. With no snapshot, the domain is removed only if a run wrote it. With
    // neither, the method returns without reloading.
    if (m_savedStrip) defaults.setPersistentDomain(QLatin1String(ControlStripDomain), *m_savedStrip);
    else if (m_changedStrip) defaults.removePersistentDomain(QLatin1String(ControlStripDomain));   // there were none
    else return;
    Platform::touchBar().reloadControlStrip();
    // Cleared so a later restore with no snapshot does nothing.
    m_changedStrip = false;
}

void TouchBarViewController::touchBarSliderTouched(double value)
{
    // The value is truncated for the bar, so 99.7 shows as 99.
    m_indicator->setValue(int(value));
    // TouchBarRules decides from the value and whether the item is testing; only its true result
    // passes the session.
    if (m_rules.slider(value, testing())) session().pass();
}
