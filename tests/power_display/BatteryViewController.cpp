/*
 * Builds the battery health page: a hint carrying the pass threshold as a percentage, above a
 * table of the battery's facts. The battery report is read once, in the constructor. The start
 * hook judges one snapshot of it with BatteryHealthRule and concludes the session at once. The
 * reset hook shows the facts again and sends them, and the countdown's end moves on. When no
 * report could be read, neither hook does anything, so the item ends only through the time-out.
 */
#include "tests/power_display/BatteryViewController.h"
#include "core/base/Localized.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/BatteryFactsTable.h"
#include "tests/power_display/BatteryRules.h"
#include <QLabel>
#include <QVBoxLayout>

ITEM_PAGE(BatteryViewController, 120)

ItemSpec BatteryViewController::itemSpec()
{
    return {.keys = {QStringLiteral("BatteryHealth")},
            .logName = QStringLiteral("Battery Health"),
            .doneLogName = QStringLiteral("Battery"),
            .appearLogName = QStringLiteral("Battery"),
            .titleKey = QStringLiteral("Battery Health"),
            .afterPass = HandOver::WhenRowPassedAndRunning,
            .afterFail = HandOver::WhenRunning,
            .statusFollowsCountdown = true,
            .autoRunStartDelayMs = 1000};
}

BatteryViewController::BatteryViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_report(PFSystemKitBatteryReport::initWithMasterPort(0))
{
    auto *layout = new QVBoxLayout(contentArea());
    // The localized hint gets the threshold, which is a fraction, scaled by 100 with one decimal,
    // and the result is put before " %". For example, 0.6 shows as "60.0 %".
    auto *hint =
        new QLabel(QStringLiteral("%1 %").arg(Localized::text(QStringLiteral("Battery_Health_Hint"))
                                                  .arg(BatteryHealthRule::HealthPassThreshold * 100, 0, 'f', 1)),
                   contentArea());
    hint->setObjectName(QStringLiteral("HintLabel"));
    layout->addWidget(hint);
    m_table = new BatteryFactsTable(contentArea());
    layout->addWidget(m_table, 1);

    session().setHooks({
        .start =
            [this] {
                // Without battery facts no verdict is reached; the countdown moves on.
                if (!m_report || session().port().rowStatus() != ItemStatus::NotDone) return;
                // The verdict is reached only while the row is still NotDone, so a row already
                // judged is not judged again on a later start.
                session().conclude({BatteryHealthRule::verdict(BatterySnapshot::of(*m_report)), {}, {}});
            },
        .reset =
            [this] {
                // Each showing lists and sends the same facts again, because the report is not
                // read again after construction.
                if (m_report)
                    m_table->showAndSend(itemKey(), BatterySnapshot::of(*m_report), QStringLiteral("Unknown"));
            },
        .timeOut = [this] { session().moveOn(); },
    });
}

BatteryViewController::~BatteryViewController() = default;
