#include "core/base/TabViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/DeviceFactsAccess.h"
#include "core/base/ModelFamily.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TableRowToTabNum.h"
#include "core/base/TableViewController.h"
#include "core/base/ZevLogSender.h"
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

const QString TabViewController::RecycleTabIdentifier = QStringLiteral("QuarrowRecycle");
QStringList TabViewController::s_tabList;

namespace {
void log(const QString &text, unsigned level) { ZevLogSender::sharedInstance().addLog(text, level); }

// A single-shot timer made once and started again for each request, so that
// the last request wins.
QTimer *singleShotTimer(QObject *owner, int ms, std::function<void()> fn)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(fn));
    return timer;
}
}   // namespace

TabViewController::TabViewController(bool isMainTabView, QWidget *parent) : QWidget(parent), m_main(isMainTabView)
{
    setObjectName(isMainTabView ? QStringLiteral("TabViewController") : QStringLiteral("TabContainer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("TablessTabView"));
    layout->addWidget(m_stack);
}

void TabViewController::addTabItem(const QString &identifier, QWidget *page)
{
    if (page) appendTab(identifier, page, {});
}

void TabViewController::addTabItem(const QString &identifier, std::function<QWidget *()> make)
{
    if (make) appendTab(identifier, new QWidget, std::move(make));
}

void TabViewController::appendTab(const QString &identifier, QWidget *page, std::function<QWidget *()> make)
{
    page->setProperty("tabIdentifier", identifier);
    // Pages are shown by selection only; keep them hidden until then.
    if (m_stack->count() > 0) page->hide();
    m_stack->addWidget(page);
    m_ids << identifier;
    m_makers << std::move(make);
}

QWidget *TabViewController::ensurePage(int index) const
{
    if (index < 0 || index >= m_stack->count()) return nullptr;
    QWidget *blank = m_stack->widget(index);
    if (!m_makers.at(index)) return blank;
    QWidget *page = std::exchange(m_makers[index], nullptr)();
    if (!page) return blank;
    page->setProperty("tabIdentifier", m_ids.at(index));
    // The page takes the blank's place; when the blank is the tab on show, the
    // page appears in its stead and no other page is shown on the way.
    const bool current = m_stack->currentIndex() == index;
    m_stack->insertWidget(index, page);
    if (current) m_stack->setCurrentIndex(index);
    m_stack->removeWidget(blank);
    blank->deleteLater();
    return page;
}

bool TabViewController::isPageMade(int index) const
{
    return index >= 0 && index < m_makers.size() && !m_makers.at(index);
}

int TabViewController::count() const { return m_stack->count(); }
int TabViewController::selectedIndex() const { return m_stack->currentIndex(); }
QString TabViewController::identifierAt(int index) const { return m_ids.value(index); }
QWidget *TabViewController::pageAt(int index) const { return ensurePage(index); }

QWidget *TabViewController::pageWithIdentifier(const QString &identifier) const
{
    return ensurePage(m_ids.indexOf(identifier));
}

void TabViewController::removeTab(int index, bool deletePage)
{
    if (index < 0 || index >= m_stack->count()) return;
    QWidget *page = m_stack->widget(index);
    m_stack->removeWidget(page);
    m_ids.removeAt(index);
    m_makers.removeAt(index);
    if (deletePage) page->deleteLater();
}

void TabViewController::viewDidLoad()
{
    if (m_loaded) return;
    m_loaded = true;
    if (!m_main) return;   // the set-up belongs to the main tab view only

    AppDelegate &d = AppDelegate::shared();
    // Other editions' pages and the Thunderbolt page are never shown here.
    for (const char *id : {"EvaluateWebView", "ExteriorAndAccessory", "ResultPage", "TindrelCosmetics", "Thunderbolt"})
        removeTab(m_ids.indexOf(QString::fromLatin1(id)), true);

    for (int code : d.TestOrderArray.value_or(QList<int>{})) d.ExamResult[QString::number(code)] = -1;

    // The recycle tab moves to the end as it is, made or not.
    const int r = m_ids.indexOf(RecycleTabIdentifier);
    QWidget *recycle = r < 0 ? nullptr : m_stack->widget(r);
    const std::function<QWidget *()> makeRecycle = r < 0 ? nullptr : m_makers.at(r);
    for (int i = m_ids.size() - 1; i >= 0; --i) {
        const QString id = m_ids.at(i);
        bool keep;
        if (id == QLatin1String("MicrophoneAndSpeaker"))
            keep = d.allKeys.contains(QStringLiteral("Microphone")) || d.allKeys.contains(QStringLiteral("LeftSpeaker"))
                   || d.allKeys.contains(QStringLiteral("RightSpeaker"));
        else keep = d.allKeys.contains(id);
        if (!keep) removeTab(i, m_stack->widget(i) != recycle);
    }
    if (recycle) appendTab(RecycleTabIdentifier, recycle, makeRecycle);

    s_tabList = m_ids;
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("tabUpdated"),
                                                    [this](const QVariantMap &) { updateTab(); });
    log(QStringLiteral("TabView Item Count = %1").arg(m_stack->count()), LogLevelWarning);
    d.tabCount = m_stack->count();
}

void TabViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    viewWillAppear();
    viewDidAppear();
}

void TabViewController::viewWillAppear()
{
    if (!m_main) return;
    AppDelegate::shared().setTabNumberAndPost(getTabNumWithTableRowNew(0));
}

void TabViewController::viewDidAppear()
{
    if (!m_main) return;
    AppDelegate &d = AppDelegate::shared();
    if (d.initialed) return;
    markMissingItemsNotAvailable();
    d.initialed = true;
}

void TabViewController::markMissingItemsNotAvailable()
{
    const QString model = DeviceFactsAccess::modelID();
    const QString cpu = DeviceFactsAccess::processorName();
    const QStringList listA{"Microphone",  "LeftSpeaker",     "RightSpeaker", "BatteryHealth",
                            "TouchPad",    "FiveFingerTouch", "LeftClick",    "RightClick",
                            "ForceTouch",  "Keyboard",        "TouchID",      "LightSensor",
                            "KeyboardLed", "Display",         "Headphone",    "Camera"};
    const QStringList listB{"BatteryHealth", "TouchPad", "FiveFingerTouch", "LeftClick",  "RightClick",
                            "ForceTouch",    "Keyboard", "TouchID",         "KeyboardLed"};
    const QStringList listC{"ChargePort", "BatteryTest", "BatteryManual", "TouchBar"};

    QStringList keys;
    if (ModelFamily::isEarlyAppleSilicon(model, cpu)) keys << QStringLiteral("LightSensor");
    if (model.contains(QLatin1String("Macmini"))) keys << listA << listC;
    else if (model.contains(QLatin1String("iMac"))) keys << listB << listC;
    else if (model.contains(QLatin1String("MacPro"))) keys << listA << listC;
    for (const QString &k : keys) TableViewController::NotAvailableBox(k);
}

void TabViewController::selectTab(int index)
{
    if (index < 0 || index >= m_stack->count()) return;
    ensurePage(index);
    const int previous = m_stack->currentIndex();
    // Set before the page appears: a page may ask for another tab while it
    // appears (an alert closed inside its appearance ends the trade-in, say),
    // and that later request must win, not be overwritten with this one.
    if (m_main) AppDelegate::shared().TabNumber = index;
    if (index != previous) {
        log(QStringLiteral("did select TabViewItem Index: %1").arg(index), LogLevelError);
        // The old page disappears before the new one appears.
        if (QWidget *old = m_stack->currentWidget()) old->hide();
        m_stack->setCurrentIndex(index);
        m_stack->currentWidget()->show();
        log(QStringLiteral("after [super tabView:%1 didSelectTabViewItem:%2]").arg(objectName(), m_ids.value(index)),
            LogLevelError);
    }
    if (m_main) makeNextPageWhenIdle();
}

void TabViewController::makeFirstPageAhead()
{
    const QStringList &keys = AppDelegate::shared().allKeys;
    if (keys.isEmpty()) return;
    pageWithIdentifier(ItemCodes::tabIdentifierForKey(keys.first()));
}

int TabViewController::nextTabInTestOrder() const
{
    const QList<int> next = nextTabsInTestOrder(1);
    return next.isEmpty() ? -1 : next.first();
}

QList<int> TabViewController::nextTabsInTestOrder(int count) const
{
    const int current = m_stack->currentIndex();
    const QStringList &keys = AppDelegate::shared().allKeys;
    // Looked up quietly: the row lookup that logs is for the operator's moves.
    const auto tabOfRow = [&keys](int row) { return s_tabList.indexOf(ItemCodes::tabIdentifierForKey(keys.at(row))); };
    int last = -1;
    for (int row = 0; row < keys.size(); ++row)
        if (tabOfRow(row) == current) last = row;
    QList<int> tabs;
    if (last < 0) return tabs;
    for (int row = last + 1; row < keys.size() && tabs.size() < count; ++row) {
        const int tab = tabOfRow(row);
        if (tab >= 0 && tab != current && !tabs.contains(tab)) tabs << tab;
    }
    return tabs;
}

void TabViewController::makeNextPageWhenIdle()
{
    // While the operator reads the page on show: once it has been up a moment
    // with no other selection, the next row's page is made.
    if (!m_makeAhead) {
        m_makeAhead = singleShotTimer(this, MakeAheadDelayMs, [this] {
            // One page per turn: the next one not made yet; while the page on
            // show stays, the one after it a moment later.
            const QList<int> next = nextTabsInTestOrder(MakeAheadPages);
            const auto notMade = std::find_if(next.begin(), next.end(), [this](int tab) { return !isPageMade(tab); });
            if (notMade == next.end()) return;
            ensurePage(*notMade);
            if (std::any_of(notMade + 1, next.end(), [this](int tab) { return !isPageMade(tab); }))
                m_makeAhead->start();
        });
    }
    m_makeAhead->start();
}

void TabViewController::updateTab()
{
    AppDelegate &d = AppDelegate::shared();
    if (!d.TabNumber || *d.TabNumber < 0) return;
    const int t = *d.TabNumber;
    log(QStringLiteral("TabNumber Updated %1").arg(t), LogLevelWarning);
    if (t >= m_stack->count()) {
        log(QStringLiteral("testDelegate.TabNumber %1 >= self.tabViewItems.count").arg(t), LogLevelError);
        d.TabNumber = m_stack->currentIndex();
        return;
    }
    // On a timer's turn: the page that asked finishes its work first, and so
    // does the repaint its change queued (queued calls and repaints can all
    // run in one pass of the event loop); the last request wins. A page not
    // made yet is made in one turn of the event loop and shown in the next,
    // so that making it and its first layout and paint never hold the window
    // at one stretch.
    if (!m_switchRequested) {
        m_switchRequested = singleShotTimer(this, 0, [this] {
            const AppDelegate &dd = AppDelegate::shared();
            if (!dd.TabNumber) return;
            const int tab = *dd.TabNumber;
            if (isPageMade(tab) || tab < 0 || tab >= count()) {
                selectTab(tab);
                return;
            }
            ensurePage(tab);
            selectRequestedTabSoon();
        });
    }
    m_switchRequested->start();
}

void TabViewController::selectRequestedTabSoon()
{
    // A timer, not a queued call: queued calls can all run in one pass of the
    // event loop, a timer's turn comes after the loop has been round once.
    if (!m_showMade) {
        m_showMade = singleShotTimer(this, 0, [this] {
            const AppDelegate &d = AppDelegate::shared();
            if (d.TabNumber) selectTab(*d.TabNumber);
        });
    }
    m_showMade->start();
}

int TabViewController::getTabNumWithTableRowNew(int row)
{
    const AppDelegate &d = AppDelegate::shared();
    if (row < 0 || row >= d.allKeys.size()) return -1;
    const QString id = ItemCodes::tabIdentifierForKey(d.allKeys.at(row));
    const int index = s_tabList.indexOf(id);
    if (index >= 0) {
        log(QStringLiteral("rowTitle: %1, rowNum: %2, TabNum: %3").arg(id).arg(row).arg(index), LogLevelInfo);
        return index;
    }
    log(QStringLiteral("rowTitle (%1: %2) Not Found In TabItemArray").arg(row).arg(id), LogLevelError);
    return -1;
}

int TabViewController::getTabNumWithIdentifier(const QString &identifier)
{
    const int index = s_tabList.indexOf(identifier);
    if (index >= 0) log(QStringLiteral("Identifier: %1, TabNum: %2").arg(identifier).arg(index), LogLevelInfo);
    return index;
}

int TabViewController::getTableRowWithIdentifier(const QString &key)
{
    return AppDelegate::shared().allKeys.indexOf(key);
}

QStringList TabViewController::tabList() { return s_tabList; }
