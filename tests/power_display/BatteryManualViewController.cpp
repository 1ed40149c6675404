/*
 * A page where the operator judges the battery by hand from its facts, using two verdict buttons.
 * Session hooks switch between the start button and the verdict buttons. The reset hook reads the
 * battery report, when one exists, and shows and sends its facts. The time-out hook calls the
 * session's moveOn.
 */
#include "tests/power_display/BatteryManualViewController.h"
#include "core/base/Localized.h"
#include "hardware/PFSystemKitBatteryReport.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/power_display/BatteryFactsTable.h"
#include "tests/power_display/BatteryRules.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ITEM_PAGE(BatteryManualViewController, 310)

ItemSpec BatteryManualViewController::itemSpec()
{
    return {.keys = {QStringLiteral("BatteryManual")},
            .logName = QStringLiteral("Battery Manual Test"),
            .appearLogName = QStringLiteral("Battery Manual"),
            .titleKey = QStringLiteral("BatteryManual"),
            .afterPass = HandOver::WhenRowPassedAndRunning,
            .afterFail = HandOver::WhenRunning,
            .statusFollowsCountdown = true};
}

namespace {
// The object name comes from the title key: "Passed" gives PassButton and any other key gives
// FailButton. colour.name() yields "#rrggbb", e.g. QColor(143, 226, 149) gives "#8fe295".
QPushButton *verdictButton(const QString &titleKey, const QColor &colour, QWidget *parent)
{
    auto *b = new QPushButton(Localized::text(titleKey), parent);
    b->setObjectName(titleKey == QLatin1String("Passed") ? QStringLiteral("PassButton") : QStringLiteral("FailButton"));
    b->setMinimumSize(160, 48);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 3px;"
                                    " font: bold 30px; }")
                         .arg(colour.name()));
    return b;
}
}   // namespace

BatteryManualViewController::BatteryManualViewController(QWidget *parent)
    : ItemPage(itemSpec(), parent),
      m_report(PFSystemKitBatteryReport::initWithMasterPort(0))
{
    auto *layout = new QVBoxLayout(contentArea());
    auto *hint = new QLabel(Localized::text(QStringLiteral("BatteryManual_Hint")), contentArea());
    hint->setObjectName(QStringLiteral("HintLabel"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_table = new BatteryFactsTable(contentArea());
    layout->addWidget(m_table, 1);
    auto *row = new QHBoxLayout;
    m_pass = verdictButton(QStringLiteral("Passed"), QColor(143, 226, 149), contentArea());
    m_fail = verdictButton(QStringLiteral("Failed"), QColor(249, 129, 114), contentArea());
    row->addStretch(1);
    row->addWidget(m_pass);
    row->addWidget(m_fail);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_pass, &QPushButton::clicked, this, [this] { DoneButtonPressed(); });
    connect(m_fail, &QPushButton::clicked, this, [this] { FailButtonPressed(); });

    session().setHooks({
        .start = [this] { setJudging(true); },
        .stop = [this] { setJudging(false); },
        .reset =
            [this] {
                setJudging(false);
                // A new snapshot is taken on every reset, so the table and the uploaded extras
                // reflect the battery at that moment.
                if (m_report)
                    m_table->showAndSend(itemKey(), BatterySnapshot::of(*m_report), QStringLiteral("Unkonwn"));
            },
        .timeOut = [this] { session().moveOn(); },
    });
    // Starts in the idle state: the start button is visible and both verdict buttons are hidden
    // until the start hook runs.
    setJudging(false);
}

BatteryManualViewController::~BatteryManualViewController() = default;

// The start button and the verdict pair are always shown in opposite states.
void BatteryManualViewController::setJudging(bool on)
{
    m_pass->setVisible(on);
    m_fail->setVisible(on);
    StartButton()->setVisible(!on);
}
