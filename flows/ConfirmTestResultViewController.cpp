/*
 * Builds a read-only two-column table with a price label below it, then refills both from the
 * shared state each time the page appears. Titles and values are kept in two parallel lists whose
 * positions match the table rows. Next moves to tab 4 and Previous to tab 2.
 */
#include "flows/ConfirmTestResultViewController.h"
#include "core/base/AppDelegate.h"
#include "core/base/Localized.h"
#include "hardware/getInfo.h"
#include <QVBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

ConfirmTestResultViewController::ConfirmTestResultViewController(QWidget *parent)
    : RecyclePage(QStringLiteral("ConfirmTestResultViewController"), parent)
{
    m_title = addTitle(QStringLiteral("TitleLabel"), QStringLiteral("TestResult"));
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("ResultTable"));
    // The table is only for reading: it has no headers, edits, selection or focus, so keyboard
    // focus stays with the buttons.
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    QFont f = m_table->font();
    f.setPointSize(16);
    m_table->setFont(f);
    pageLayout()->addWidget(m_table, 1);
    m_price = makeLabel(this, QStringLiteral("PriceLabel"), 30, true);
    m_price->setAlignment(Qt::AlignCenter);
    pageLayout()->addWidget(m_price);
    m_previous = flowButton(this, QStringLiteral("PreviousButton"), QStringLiteral("Previous"), true);
    m_next = flowButton(this, QStringLiteral("NextButton"), QStringLiteral("Next"), true);
    addButtonRow({m_previous, m_next}, false);
    connect(m_next, &QPushButton::clicked, this, [this] { NextButtonClicked(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { PreviousButtonClicked(); });
}

void ConfirmTestResultViewController::viewWillAppear()
{
    const AppDelegate &d = AppDelegate::shared();
    // The exterior answers are parsed once, and the result feeds the last three rows.
    const QList<int> visual = RecycleRules::visualExam(d.ExteriorResult);
    // Both lists are emptied first; without this, each visit would add five more rows.
    m_titles.clear();
    m_infos.clear();
    for (const char *key : {"Model", "Exam Summary", "Display Exterior", "Computer Exterior", "Accessories"})
        m_titles << Localized::text(QString::fromLatin1(key));
    // A missing deviceInfo leaves the model cell empty. For two exam items not passed, the second
    // value reads "2 " followed by the localized note.
    m_infos << (d.deviceInfo ? d.deviceInfo->ModelNameFromWeb() : QString())
            << QStringLiteral("%1 %2")
                   .arg(RecycleRules::failedOrUntestedCount(d.ExamResult))
                   .arg(Localized::text(QStringLiteral("NumberOfTestNotPassed")))
            << Localized::text(RecycleRules::displayConditionKey(visual))
            << Localized::text(RecycleRules::exteriorConditionKey(visual))
            << Localized::text(RecycleRules::accessoriesKey(visual));
    // The row count follows the titles, which always match the five values in order.
    m_table->setRowCount(int(m_titles.size()));
    for (int row = 0; row < m_titles.size(); ++row) {
        auto *title = new QTableWidgetItem(m_titles.at(row));
        QFont bold = m_table->font();
        bold.setBold(true);
        title->setFont(bold);
        // The table takes ownership of each new item.
        m_table->setItem(row, 0, title);
        m_table->setItem(row, 1, new QTableWidgetItem(m_infos.at(row)));
    }
    m_table->resizeRowsToContents();
    // With no stored recovery price the label is cleared; otherwise the price is formatted as
    // currency in the default locale.
    m_price->setText(d.RecoveryPrice ? QLocale().toCurrencyString(*d.RecoveryPrice) : QString());
    m_next->setFocus();
}
