/*
 * Shows the stored evaluated price and a machine summary. The summary gives the number of exam
 * items not passed and whether any exterior answers exist. Both are refreshed each time the page
 * appears. Next moves to tab 2 and Previous to tab 0.
 */
#include "flows/EvaluateViewController.h"
#include "core/base/AppDelegate.h"
#include <QVBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

EvaluateViewController::EvaluateViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("EvaluateViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("Evaluate Value"));
    m_price = makeLabel(this, QStringLiteral("PriceLabel"), 36, true);
    m_price->setAlignment(Qt::AlignCenter);
    pageLayout()->addWidget(m_price);
    m_summary = addMachineSummary();
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), true);
    addButtonRow({m_previous, m_next}, true);
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

int EvaluateViewController::testStatus() const { return RecycleRules::notPassedCount(); }

void EvaluateViewController::viewWillAppear()
{
    const AppDelegate &d = AppDelegate::shared();
    // When no evaluated price is set, the label is cleared instead of showing a zero amount.
    m_price->setText(d.EvaluatedPrice ? QLocale().toCurrencyString(*d.EvaluatedPrice) : QString());
    showTestStatus(m_summary, testStatus());
    // The exterior check counts as done when the parsed answers are not empty.
    showExteriorStatus(m_summary, !RecycleRules::visualExam(d.ExteriorResult).isEmpty());
    m_next->setFocus();
}
