#pragma once
// The charge port item's rules: one poll of the power sources' estimate and
// adapter details gives the status text and, on external power, the pass with
// the adapter's description for the exam log.
#include "tests/common/ItemVerdict.h"
#include <QString>
#include <QVariantMap>
#include <optional>

namespace ChargePortCheck {

struct Poll {
    ItemVerdict verdict = ItemVerdict::None;
    QString label;   // the status text; unchanged (null) while not testing
    std::optional<QVariantMap> examLogDetails;   // sent with the pass when the adapter describes itself
};

Poll poll(double estimate, const std::optional<QVariantMap> &details, bool testing);

}   // namespace ChargePortCheck
