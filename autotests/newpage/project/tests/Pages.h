#pragma once
// Pages register themselves from their own files, as the item pages do.
#include <QList>
#include <QObject>
#include <functional>

QList<std::function<QObject *()>> &pageMakers();

struct PageRegistration {
    explicit PageRegistration(std::function<QObject *()> make) { pageMakers().append(std::move(make)); }
};
