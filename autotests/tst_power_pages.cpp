// The load, thermal and battery pages on the simulated Mac.
#include <gtest/gtest.h>
#include "core/app/LaunchInventory.h"
#include "core/base/AppDelegate.h"
#include "hardware/SMCSensors.h"
#include "hardware/SmcKeyDescriptions.h"
#include "platform/MachineProfile.h"
#include "tests/power_display/VoltageAndCurrentViewController.h"
#include <QTableWidget>
#include <QTest>

namespace {
void useProfileWithSensorLists(const QString &profile)
{
    ASSERT_TRUE(MachineProfile::load(profile));
    AppDelegate &d = AppDelegate::shared();
    SMCSensors sensors;
    SmcKeyDescriptions descriptions;
    const auto lists = LaunchInventory::sortSmcKeys(sensors.allValues().keys(), descriptions.smcKeyHumanReadableNames);
    d.TemperatureKeys = lists.temperature;
    d.VoltageKeys = lists.voltage;
    d.CurrentKeys = lists.current;
}
} // namespace

TEST(VoltageAndCurrentPage, RefreshesWhileShownAndKeepsRowsWhenLeft)
{
    useProfileWithSensorLists(QStringLiteral("macbookpro-intel-touchbar"));
    ASSERT_FALSE(AppDelegate::shared().VoltageKeys.isEmpty());
    VoltageAndCurrentViewController page;
    page.show();
    EXPECT_TRUE(page.refreshing());
    EXPECT_EQ(page.VoltageTable()->rowCount(), 0) << "the first refresh comes a second after showing";
    page.updateInfo();
    const int voltages = page.VoltageTable()->rowCount();
    EXPECT_EQ(voltages, AppDelegate::shared().VoltageKeys.size());
    EXPECT_EQ(page.CurrentTable()->rowCount(), AppDelegate::shared().CurrentKeys.size());
    bool someNumber = false;
    for (int r = 0; r < voltages; ++r) {
        bool ok = false;
        page.VoltageTable()->item(r, 1)->text().toDouble(&ok);
        someNumber = someNumber || ok;
    }
    EXPECT_TRUE(someNumber);
    page.hide();
    EXPECT_FALSE(page.refreshing());
    EXPECT_EQ(page.VoltageTable()->rowCount(), voltages);
}
