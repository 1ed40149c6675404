/*
 * Turns one power-source reading into a Poll: the status label and, for the estimate -2.0, a pass
 * carrying the adapter details. While not testing the Poll stays empty.
 */
#include "tests/ports/ChargePortCheck.h"
#include "core/base/Localized.h"

namespace ChargePortCheck {

Poll poll(double estimate, const std::optional<QVariantMap> &details, bool testing)
{
    Poll p;
    if (!testing) return p;
    if (estimate == -2.0) {
        p.label = Localized::text(QStringLiteral("connected_to_outlet"));
        p.verdict = ItemVerdict::Pass;
        p.examLogDetails = details;
    } else if (estimate == -1.0) {
        p.label = Localized::text(QStringLiteral("time_remaining_unknown_recently_unplugged"));
    } else {
        // Any other estimate is divided by 60 and printed without decimals: 5400 shows as the
        // remaining-time text, "90", then the minute word.
        p.label = QStringLiteral("%1 %2 %3")
                      .arg(Localized::text(QStringLiteral("on_battery_time_remaining")))
                      .arg(estimate / 60.0, 0, 'f', 0)
                      .arg(Localized::text(QStringLiteral("Minute")));
    }
    return p;
}

}   // namespace ChargePortCheck
