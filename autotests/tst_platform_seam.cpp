// The machine is chosen in one place: a backend installed by the test is what
// the hardware layer reads, and putting the previous one back restores it.
#include "hardware/PFSystemKitBatteryReport.h"
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimPlatform.h"
#include "platform/PowerSource.h"
#include "platform/Sysctl.h"
#include <gtest/gtest.h>

namespace {

// A battery that no profile describes, so only this backend can have given it.
class FakePowerSource : public PowerSource {
public:
    // The battery is reachable only through the chain port 7, then service 99, then properties;
    // any other port or service gives 0 or nothing.
    quint32 mainPort(quint32 *port) override
    {
        *port = 7;
        return 0;
    }
    quint32 firstService(quint32 port) override { return port == 7 ? 99 : 0; }
    std::optional<QVariantMap> properties(quint32 service) override
    {
        if (service != 99) return std::nullopt;
        // MaxCapacity 5000 against DesignCapacity 6250 gives the health of 80.0 checked below:
        // 5000 / 6250 = 0.8.
        return QVariantMap{{QStringLiteral("BatterySerialNumber"), QStringLiteral("FAKE-BATTERY-1")},
                           {QStringLiteral("DeviceName"), QStringLiteral("fake-gauge")},
                           {QStringLiteral("MaxCapacity"), 5000},
                           {QStringLiteral("DesignCapacity"), 6250},
                           {QStringLiteral("CycleCount"), 42}};
    }
};

// Every service of the machine underneath, except the power source.
class FakeBatteryMachine : public Backend {
public:
    explicit FakeBatteryMachine(Backend &rest)
    {
        // The fake power source is provided after all of rest's services, and the test shows that
        // this one is what the hardware layer then reads.
        provideAllOf(rest);
        provide<PowerSource>(m_power);
    }

private:
    FakePowerSource m_power;
};

}   // namespace

TEST(PlatformSeam, HardwareReadsTheInstalledBackendAndTheSimulatorComesBack)
{
    // A desktop: the simulated Mac has no battery at all.
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("imac-intel")));
    // The desktop profile has no battery, so the report finds none.
    EXPECT_FALSE(PFSystemKitBatteryReport::initWithMasterPort(0)->batteryDetailsWithError());

    // install hands back the backend it replaces; the simulator is taken out here so it can be
    // wrapped by the fake machine.
    std::unique_ptr<Backend> sim = Platform::install(nullptr);
    ASSERT_NE(dynamic_cast<SimPlatform *>(sim.get()), nullptr) << "the tests run on the simulated Mac";
    Platform::install(std::make_unique<FakeBatteryMachine>(*sim));

    const auto fake = PFSystemKitBatteryReport::initWithMasterPort(0);
    ASSERT_TRUE(fake);
    EXPECT_TRUE(fake->batteryDetailsWithError());
    EXPECT_EQ(fake->serial(), QStringLiteral("FAKE-BATTERY-1"));
    EXPECT_EQ(fake->model(), QStringLiteral("fake-gauge"));
    EXPECT_EQ(fake->cycleCount(), 42);
    EXPECT_DOUBLE_EQ(fake->health(), 80.0);
    // The services it did not replace are still the simulated machine's.
    EXPECT_EQ(Platform::sysctl().string(QStringLiteral("hw.model")),
              sim->find<Sysctl>()->string(QStringLiteral("hw.model")));

    // Putting the simulator back returns the fake machine, and battery reads go back to the
    // simulated desktop, which has none.
    std::unique_ptr<Backend> replaced = Platform::install(std::move(sim));
    EXPECT_NE(dynamic_cast<FakeBatteryMachine *>(replaced.get()), nullptr);
    EXPECT_FALSE(PFSystemKitBatteryReport::initWithMasterPort(0)->batteryDetailsWithError());
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar")));
    const auto simulated = PFSystemKitBatteryReport::initWithMasterPort(0);
    EXPECT_TRUE(simulated->batteryDetailsWithError());
    EXPECT_EQ(simulated->serial(), QStringLiteral("XXXXXXXXXXXXXQ1GA"));
}

namespace {
// Unheard is a service type that no backend knows in advance, used to show that any type can be
// registered and looked up.
class Unheard {
public:
    virtual ~Unheard() = default;
    virtual int answer() const = 0;
};
class UnheardImpl : public Unheard {
public:
    explicit UnheardImpl(bool *gone) : m_gone(gone) {}
    // The destructor sets the flag so the test can see exactly when the backend destroys the
    // service.
    ~UnheardImpl() override { *m_gone = true; }
    int answer() const override { return 42; }

private:
    bool *m_gone;
};
class EmptyMachine : public Backend {};
}   // namespace

TEST(PlatformSeam, AServiceTheMachineLacksIsNotPresentAndAnAddedOneNeedsNoOtherChange)
{
    // An empty backend provides nothing: find gives nullptr for both a known and an unknown type,
    // and the service count is 0.
    std::unique_ptr<Backend> sim = Platform::install(std::make_unique<EmptyMachine>());
    EXPECT_EQ(Platform::find<Sysctl>(), nullptr);
    EXPECT_EQ(Platform::find<Unheard>(), nullptr);
    EXPECT_EQ(Platform::backend().serviceCount(), 0u);

    bool gone = false;
    {
        auto machine = std::make_unique<EmptyMachine>();
        // own gives the backend ownership of the implementation, registered under the Unheard
        // type.
        machine->own<Unheard>(std::make_unique<UnheardImpl>(&gone));
        Platform::install(std::move(machine));
        ASSERT_NE(Platform::find<Unheard>(), nullptr);
        EXPECT_EQ(Platform::need<Unheard>().answer(), 42);
        // withdraw removes the service from lookup, but the backend still owns the object, so gone
        // stays false.
        Platform::backend().withdraw<Unheard>();
        EXPECT_EQ(Platform::find<Unheard>(), nullptr);
        EXPECT_FALSE(gone) << "withdrawing a service does not destroy it while its backend lives";
    }
    // The empty machine handed back by install is discarded here, which destroys it and the
    // UnheardImpl it owns, setting gone.
    Platform::install(std::move(sim));
    EXPECT_TRUE(gone) << "an owned service dies with its backend";
    EXPECT_NE(Platform::find<Sysctl>(), nullptr);
}
