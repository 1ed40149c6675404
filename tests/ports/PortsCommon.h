#pragma once
// Small helpers the port and connectivity pages share: trace lines, the
// instruction sheets and the read-only tables.
#include "core/base/Alerts.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include <QHeaderView>
#include <QTableWidget>
#include <functional>

namespace Ports {

inline void log(const QString &text, unsigned level = LogLevelInfo)
{
    ZevLogSender::sharedInstance().addLog(text, level);
}

// A sheet over page with the localized message and buttons (none: the single default button).
inline void sheet(QWidget *page, const QString &messageKey, std::function<void(int)> completion = {},
                  const QStringList &buttonKeys = {})
{
    QStringList buttons;
    for (const QString &k : buttonKeys) buttons << Localized::text(k);
    Alerts::beginSheet(
        page, {Localized::text(messageKey), {}, buttons, true}, completion ? std::move(completion) : [](int) {});
}

// A table of text rows; headers are localized keys.
inline QTableWidget *table(QWidget *parent, const QString &objectName, const QStringList &headerKeys)
{
    auto *t = new QTableWidget(0, int(headerKeys.size()), parent);
    t->setObjectName(objectName);
    QStringList headers;
    for (const QString &k : headerKeys) headers << Localized::text(k);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

inline void setRow(QTableWidget *t, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size() && c < t->columnCount(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

}   // namespace Ports
