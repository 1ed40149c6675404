/*
 * Builds the recovery-price page: a large centred price field with Previous and Next buttons. Next
 * takes the number at the start of the field and checks it. An amount that fails the check brings
 * up a modal alert and the page stays where it is. A valid amount becomes the shared recovery
 * price, and the flow moves on to tab 3.
 */
#include "flows/ConfirmPriceViewController.h"
#include "core/base/Alerts.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ConfirmPriceViewController::ConfirmPriceViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("ConfirmPriceViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("Confirm Recovery Price"));
    m_priceField = new QLineEdit(this);
    m_priceField->setObjectName(QStringLiteral("PriceTextField"));
    m_priceField->setPlaceholderText(Localized::text(QStringLiteral("Recovery_Price_Placeholder")));
    m_priceField->setMinimumHeight(48);
    QFont f = m_priceField->font();
    f.setPointSize(24);
    m_priceField->setFont(f);
    m_priceField->setAlignment(Qt::AlignCenter);
    pageLayout()->addStretch(1);
    pageLayout()->addWidget(m_priceField);
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), true);
    addButtonRow({m_previous, m_next}, true);
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
    // Pressing Enter in the field clicks Next, so typed input goes through the same check as the
    // button.
    connect(m_priceField, &QLineEdit::returnPressed, m_next, &QPushButton::click);
}

// Focus moves to the field each time the page appears, so the user can type straight away.
void ConfirmPriceViewController::viewWillAppear() { m_priceField->setFocus(); }

void ConfirmPriceViewController::NextButtonClicked()
{
    const double price = RecycleRules::leadingNumber(m_priceField->text());
    if (!RecycleRules::isAmount(price)) {
        // As the partner's prices: an amount from 0 to 2^53 or none.
        Alerts::runModal({Localized::text(QStringLiteral("Recovery_Price_Invalid")),
                          Localized::text(QStringLiteral("Recovery_Price_Invalid_Info")),
                          {Localized::text(QStringLiteral("OK"))}});
        // The page stays on tab 2 and the shared recovery price keeps its earlier value.
        return;
    }
    // The price is stored before the tab changes, so tab 3 shows this price when it appears.
    AppDelegate::shared().RecoveryPrice = price;
    postTab(3);
}
