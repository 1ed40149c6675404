/*
 * Drives the three buttons of the left column's bottom pane and the sell mode held in g_sellMode.
 * Presses switch tabs through AppDelegate and post enableTable and EnableAutoRunButton
 * notifications. Other parts answer with notifications (RecycleComplete, EnableRecycleButton,
 * EnableButtons and the two page-disappeared ones), which this controller observes from
 * construction on. Each button's current status text is kept in its "status" property; the
 * SetStatus methods write it and statusOf reads it back.
 */
#include "core/app/LeftBottomViewController.h"
#include "core/app/ButtonLook.h"
#include "core/base/AppDelegate.h"
#include "core/base/NotificationCenter.h"
#include "core/base/TabViewController.h"
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// File-wide, so sellMode() reports the same flag for every instance; each constructor resets it to
// false.
bool g_sellMode = false;
}

bool LeftBottomViewController::sellMode() { return g_sellMode; }

LeftBottomViewController::LeftBottomViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LeftBottomViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    m_recycle = new QPushButton(this);
    m_warranty = new QPushButton(this);
    m_contact = new QPushButton(this);
    m_recycle->setObjectName(QStringLiteral("RecycleButton"));
    m_warranty->setObjectName(QStringLiteral("WarrantyButton"));
    m_contact->setObjectName(QStringLiteral("ContactButton"));
    for (QPushButton *b : {m_recycle, m_warranty, m_contact}) {
        b->setMinimumHeight(44);
        layout->addWidget(b);
    }
    connect(m_recycle, &QPushButton::clicked, this, [this] { RecycleButtonPressed(); });
    connect(m_warranty, &QPushButton::clicked, this, [this] { WarrantyButtonPressed(); });
    connect(m_contact, &QPushButton::clicked, this, [this] { ContactButtonPressed(); });
    // Initial looks: Sell idle, Warranty and Contact off. The Sell button is then disabled until
    // an EnableRecycleButton or EnableButtons notification turns it on.
    SetStatusForRecycleButton(QStringLiteral("Sell"));
    SetStatusForWarrantyButton(m_warranty, QStringLiteral("Off"));
    SetStatusForContactButton(m_contact, QStringLiteral("Off"));

    auto &nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QStringLiteral("RecycleComplete"), [this](const QVariantMap &) { recycleCompleted(); });
    g_sellMode = false;
    m_recycle->setEnabled(false);
    ButtonLook::setBackground(m_recycle, ButtonLook::Disabled);
    nc.addObserver(this, QStringLiteral("warrantyPageDisappeared"),
                   [this](const QVariantMap &) { warrantyPageDisappeared(); });
    nc.addObserver(this, QStringLiteral("contactPageDisappeared"),
                   [this](const QVariantMap &) { contactPageDisappeared(); });
    nc.addObserver(this, QStringLiteral("EnableRecycleButton"),
                   [this](const QVariantMap &u) { EnableRecycleButton(u); });
    nc.addObserver(this, QStringLiteral("EnableButtons"), [this](const QVariantMap &u) { EnableButtons(u); });
}

QString LeftBottomViewController::statusOf(QPushButton *button) const
{
    // A null button, or one never given a status, yields an empty string.
    return button ? button->property("status").toString() : QString();
}

void LeftBottomViewController::SetStatusForRecycleButton(const QString &status)
{
    // Any status other than Sell or Selling changes neither the look nor the stored property.
    if (status == QLatin1String("Sell")) ButtonLook::apply(m_recycle, QStringLiteral("Sell"), ButtonLook::Idle);
    else if (status == QLatin1String("Selling"))
        ButtonLook::apply(m_recycle, QStringLiteral("Selling"), ButtonLook::Active);
    else return;
    m_recycle->setProperty("status", status);
}

void LeftBottomViewController::SetStatusForWarrantyButton(QPushButton *button, const QString &status)
{
    // As with the Sell button, unknown statuses are ignored; both states keep the WarrantyPage
    // caption and differ only in look.
    if (status == QLatin1String("Off")) ButtonLook::apply(button, QStringLiteral("WarrantyPage"), ButtonLook::Idle);
    else if (status == QLatin1String("On"))
        ButtonLook::apply(button, QStringLiteral("WarrantyPage"), ButtonLook::Active);
    else return;
    button->setProperty("status", status);
}

void LeftBottomViewController::SetStatusForContactButton(QPushButton *button, const QString &status)
{
    if (status == QLatin1String("Off")) ButtonLook::apply(button, QStringLiteral("ContactPage"), ButtonLook::Idle);
    else if (status == QLatin1String("On"))
        ButtonLook::apply(button, QStringLiteral("ContactPage"), ButtonLook::Active);
    else return;
    button->setProperty("status", status);
}

void LeftBottomViewController::RecycleButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    auto &nc = NotificationCenter::defaultCenter();
    // The same button toggles: the first press enters sell mode, and a second press leaves it.
    if (!g_sellMode) {
        g_sellMode = true;
        SetStatusForRecycleButton(QStringLiteral("Selling"));
        m_contact->setEnabled(false);
        m_warranty->setEnabled(false);
        // Entering locks all three buttons, Sell included, so leaving by hand needs Sell
        // re-enabled by a notification first.
        m_recycle->setEnabled(false);
        nc.post(QStringLiteral("enableTable"), {{QStringLiteral("bool"), false}});
        nc.post(QStringLiteral("EnableAutoRunButton"), {{QStringLiteral("bool"), false}});
        // Jumps to the last tab; when tabCount is unset, this asks for tab -1.
        d.setTabNumberAndPost(d.tabCount.value_or(0) - 1);
        return;
    }
    // Leaving re-enables Contact and Warranty but leaves Sell's enabled state alone, then selects
    // the table's first row.
    g_sellMode = false;
    SetStatusForRecycleButton(QStringLiteral("Sell"));
    m_contact->setEnabled(true);
    m_warranty->setEnabled(true);
    d.setSelectedRowAndPost(0);
    nc.post(QStringLiteral("enableTable"), {{QStringLiteral("bool"), true}});
    nc.post(QStringLiteral("EnableAutoRunButton"), {{QStringLiteral("bool"), true}});
}

void LeftBottomViewController::recycleCompleted()
{
    // Same as leaving by hand, except that Sell is enabled too, because the recycle flow reported
    // completion.
    g_sellMode = false;
    SetStatusForRecycleButton(QStringLiteral("Sell"));
    m_contact->setEnabled(true);
    m_warranty->setEnabled(true);
    m_recycle->setEnabled(true);
    AppDelegate::shared().setSelectedRowAndPost(0);
    auto &nc = NotificationCenter::defaultCenter();
    nc.post(QStringLiteral("enableTable"), {{QStringLiteral("bool"), true}});
    nc.post(QStringLiteral("EnableAutoRunButton"), {{QStringLiteral("bool"), true}});
}

void LeftBottomViewController::EnableRecycleButton(const QVariantMap &userInfo)
{
    // A missing or non-boolean Enable key reads as false and disables the button.
    const bool enable = userInfo.value(QStringLiteral("Enable")).toBool();
    // Deferred to the next event-loop pass, so the change lands after the poster's current work;
    // the background switches to Idle or Disabled along with the enabled state.
    QTimer::singleShot(0, this, [this, enable] {
        m_recycle->setEnabled(enable);
        ButtonLook::setBackground(m_recycle, enable ? ButtonLook::Idle : ButtonLook::Disabled);
    });
}

void LeftBottomViewController::EnableButtons(const QVariantMap &userInfo)
{
    const bool enable = userInfo.value(QStringLiteral("Enable")).toBool();
    QTimer::singleShot(0, this, [this, enable] {
        // Only the enabled state changes here; backgrounds keep their current look, unlike in
        // EnableRecycleButton.
        for (QPushButton *b : {m_contact, m_warranty, m_recycle}) b->setEnabled(enable);
    });
}

void LeftBottomViewController::WarrantyButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    // While LockPanel is 1, the press does nothing: the tab stays and the look is unchanged.
    if (d.LockPanel == 1) return;
    // The identifier is mapped to its table row, and that row to a tab number, before the switch
    // is posted.
    d.setTabNumberAndPost(TabViewController::getTabNumWithTableRowNew(
        TabViewController::getTableRowWithIdentifier(QStringLiteral("WarrantyPage"))));
    SetStatusForWarrantyButton(m_warranty, QStringLiteral("On"));
}

void LeftBottomViewController::ContactButtonPressed()
{
    AppDelegate &d = AppDelegate::shared();
    if (d.LockPanel == 1) return;
    d.setTabNumberAndPost(TabViewController::getTabNumWithTableRowNew(
        TabViewController::getTableRowWithIdentifier(QStringLiteral("ContactPage"))));
    SetStatusForContactButton(m_contact, QStringLiteral("On"));
}

void LeftBottomViewController::warrantyPageDisappeared()
{
    // Turned back off by the warrantyPageDisappeared notification, so the look follows the page
    // rather than the button.
    SetStatusForWarrantyButton(m_warranty, QStringLiteral("Off"));
}
void LeftBottomViewController::contactPageDisappeared() { SetStatusForContactButton(m_contact, QStringLiteral("Off")); }
