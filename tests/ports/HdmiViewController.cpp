/*
 * Runs the HDMI item page, which holds a table of detected displays and a Detect Display button.
 * On start the table is emptied. If the machine info holds an HDMI value of 0, a sheet offers
 * not-available; otherwise a sheet with OK and Skip either moves on or restarts the countdown and
 * detects. Detection lists the IODisplayConnect registry services, reads each service's display
 * info and takes the main screen facts from the device info. HdmiCheck then builds the rows and
 * the verdict, and a Pass completes the item.
 */
#include "tests/ports/HdmiViewController.h"
#include "core/base/AppDelegate.h"
#include "hardware/getInfo.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "platform/Screens.h"
#include "tests/common/ItemPageRegistry.h"
#include "tests/ports/HdmiCheck.h"
#include "tests/ports/PortsCommon.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

ITEM_PAGE(HdmiViewController, 80)

ItemSpec HdmiViewController::itemSpec()
{
    return {.keys = {QStringLiteral("HDMI")}, .logName = QStringLiteral("HDMI"), .titleKey = QStringLiteral("HDMI")};
}

HdmiViewController::HdmiViewController(QWidget *parent) : ItemPage(itemSpec(), parent)
{
    auto *layout = new QVBoxLayout(contentArea());
    m_table = Ports::table(contentArea(), QStringLiteral("DisplayTableView"),
                           {QStringLiteral("Display_Name"), QStringLiteral("Display_Icon"), QStringLiteral("Is_HDMI"),
                            QStringLiteral("Resolution"), QStringLiteral("PPI")});
    layout->addWidget(m_table, 1);
    auto *row = new QHBoxLayout;
    m_detect = new QPushButton(Localized::text(QStringLiteral("Detect_Display")), contentArea());
    m_detect->setObjectName(QStringLiteral("detectDisplayButton"));
    m_detect->setMinimumSize(160, 36);
    row->addStretch(1);
    row->addWidget(m_detect);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_detect, &QPushButton::clicked, this, [this] { detectDisplayBtnPressed(); });

    session().setHooks({
        .start =
            [this] {
                m_rows.clear();
                reloadTable();
                const QVariant hdmi = AppDelegate::shared().MacBookInfoDict.value(QStringLiteral("HDMI"));
                // An absent key leaves HDMI supported; only a present value that converts to 0
                // takes the not-supported path.
                if (hdmi.isValid() && hdmi.toInt() == 0) {
                    Ports::sheet(this, QStringLiteral("ALERT_HDMI_Not_Supported"), [this](int answer) {
                        // Any other answer leaves the page open and untested.
                        if (answer == Alerts::FirstButton) session().notAvailable();
                    });
                    // Returning here keeps the insert-device sheet from also appearing.
                    return;
                }
                Ports::sheet(this, QStringLiteral("ALERT_Insert_HDMI_Device"),
                             [this](int answer) {
                                 if (answer == Alerts::SecondButton) {
                                     session().moveOn();   // skipped: no result, the next item's tab
                                 } else if (answer == Alerts::FirstButton) {
                                     session().restartCount();
                                     detectDisplayBtnPressed();
                                 }
                             },
                             {QStringLiteral("OK"), QStringLiteral("Skip")});
            },
        .reset =
            [this] {
                m_rows.clear();
                reloadTable();
            },
    });
}

void HdmiViewController::detectDisplayBtnPressed()
{
    // Each detection rebuilds the rows from scratch instead of adding to the previous ones.
    m_rows.clear();
    Registry &reg = Platform::registry();
    bool ok = false;
    QList<QVariantMap> connections;
    const QList<RegistryId> found = reg.matching(RegistryMatch::byClass(QStringLiteral("IODisplayConnect")), &ok);
    // A failed listing is only logged, and detection goes on with whatever ids were returned.
    if (!ok) Ports::log(QStringLiteral("IODisplayConnect services cannot be listed"), LogLevelError);
    for (RegistryId id : found) connections.append(reg.displayInfo(id));
    HdmiCheck::MainScreenFacts main;
    // Without device info the main screen's width, height and PPI stay 0.
    if (const auto &info = AppDelegate::shared().deviceInfo) {
        main.ppi = info->PPI();
        main.width = info->ResolutionWidth();
        main.height = info->ResolutionHeight();
    }
    m_rows = HdmiCheck::rows(Platform::screens().screens(), connections, main);
    reloadTable();
    // The pass is reported once, not again at every redraw of the table.
    if (HdmiCheck::verdict(m_rows, session().port().rowStatus() == ItemStatus::Passed) == ItemVerdict::Pass)
        DoneButtonPressed();
}

void HdmiViewController::reloadTable()
{
    // setRowCount drops any rows beyond the new size, so an empty row list empties the table.
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariantMap &d = m_rows[r];
        Ports::setRow(m_table, r,
                      {d.value(QStringLiteral("Display Name")).toString(),
                       d.value(QStringLiteral("Display Icon")).toString(),
                       d.value(QStringLiteral("Is HDMI")).toString(),
                       QStringLiteral("%1 * %2")
                           .arg(d.value(QStringLiteral("Resolution Width")).toDouble())
                           .arg(d.value(QStringLiteral("Resolution Height")).toDouble()),
                       QString::number(d.value(QStringLiteral("PPI")).toDouble(), 'f', 0)});
    }
}
