/*
 * A read-only two-column table that shows BatteryFacts::tableRows with localized titles. It can
 * also send the matching extra facts for an item on every showing.
 */
#include "tests/power_display/BatteryFactsTable.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "tests/power_display/BatteryRules.h"
#include "tests/power_display/ExamUploads.h"
#include <QHeaderView>

BatteryFactsTable::BatteryFactsTable(QWidget *parent) : QTableWidget(0, 2, parent)
{
    setObjectName(QStringLiteral("BatteryInfoTable"));
    setHorizontalHeaderLabels({QStringLiteral("title"), QStringLiteral("content")});
    // The titles whole, on one line; the values take the rest.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->hide();
    setWordWrap(false);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void BatteryFactsTable::show(const BatterySnapshot &b, const QString &unknown)
{
    // setRowCount grows or trims the table, and setItem replaces any previous item, so showing
    // again replaces the old rows completely.
    const QList<BatteryFacts::Row> rows = BatteryFacts::tableRows(b, unknown);
    setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        setItem(r, 0, new QTableWidgetItem(Localized::text(rows[r].titleKey)));
        setItem(r, 1, new QTableWidgetItem(rows[r].value));
    }
}

// Each call logs, fills the table and sends the extras again, so repeated showings send repeated
// uploads.
void BatteryFactsTable::showAndSend(const QString &itemKey, const BatterySnapshot &b, const QString &unknown)
{
    ZevLogSender::sharedInstance().addLog(QStringLiteral("BatteryReportReady updateBatteryTable"), LogLevelInfo);
    show(b, unknown);
    ExamUploads::sendExtras(itemKey, BatteryFacts::extras(b));
}
