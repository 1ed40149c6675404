// The simulated camera and cloud account, and the login facts read from them.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include "core/app/LoginView.h"
#include "platform/sim/MachineProfile.h"
#include "platform/Platform.h"

namespace {
struct TempProfile {
    QTemporaryDir dir;
    explicit TempProfile(const QByteArray &cameraJson, const QByteArray &authJson = "{}")
    {
        write("profile.json",
              R"({"name": "cam", "description": "camera fixture", "modelIdentifier": "MacBookPro16,1"})");
        write("camera.json", cameraJson);
        write("auth.json", authJson);
    }
    void write(const char *name, const QByteArray &data)
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly)) f.write(data);
    }
    bool load() { return MachineProfile::load(dir.path(), nullptr); }
};

struct RestoreProfile {
    ~RestoreProfile()
    {
        SimClock::setManual(false);
        MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr);
    }
};
}   // namespace

TEST(SimCamera, ShippedProfiles)
{
    RestoreProfile restore;
    struct Case {
        const char *profile;
        const char *name;   // nullptr: no camera
        const char *model;
        bool signedIn;
    };
    const Case cases[] = {
        {"macbookpro-intel-touchbar", "FaceTime HD Camera", "FaceTime HD Camera VendorID_1452 ProductID_34068", true},
        {"imac-intel", "FaceTime HD Camera (Built-in)", "UVC Camera VendorID_1452 ProductID_34065", false},
        {"macbookair-m1", "FaceTime HD Camera", "FaceTime HD Camera", false},
        {"macmini-intel", nullptr, nullptr, false},
        {"not-a-mac", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(MachineProfile::load(QString::fromLatin1(c.profile), nullptr)) << c.profile;
        const auto device = Platform::camera().defaultVideoDevice();
        EXPECT_EQ(Platform::cloudIdentity().ubiquityIdentityToken().has_value(), c.signedIn) << c.profile;
        if (!c.name) {
            EXPECT_FALSE(device.has_value()) << c.profile;
            EXPECT_TRUE(Platform::camera().videoDevices().isEmpty()) << c.profile;
            continue;
        }
        ASSERT_TRUE(device.has_value()) << c.profile;
        EXPECT_EQ(device->localizedName, QString::fromLatin1(c.name)) << c.profile;
        EXPECT_EQ(device->modelID, QString::fromLatin1(c.model)) << c.profile;
        EXPECT_FALSE(device->uniqueID.isEmpty()) << c.profile;
        EXPECT_TRUE(device->builtIn && device->supportsPreset(QStringLiteral("1280x720"))) << c.profile;
        EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Authorized)) << c.profile;
    }
}

TEST(SimCamera, DefaultDeviceAndAccessAnswer)
{
    RestoreProfile restore;
    TempProfile p(R"({"authorization": 2, "accessGranted": true, "accessDelay": 1, "default": "B",
                      "devices": [{"localizedName": "USB Cam", "modelID": "UVC"},
                                  {"localizedName": "Built-in", "uniqueID": "B", "presets": ["640x480"],
                                   "inputError": "The device is in use"}]})",
                  R"({"cloudIdentityToken": ""})");
    ASSERT_TRUE(p.load());
    EXPECT_FALSE(Platform::cloudIdentity().ubiquityIdentityToken().has_value());   // empty token: signed out

    ASSERT_EQ(Platform::camera().videoDevices().size(), 2);
    const auto device = Platform::camera().defaultVideoDevice();
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->localizedName, "Built-in");
    EXPECT_FALSE(device->supportsPreset(QStringLiteral("1280x720")));
    EXPECT_EQ(device->inputError, "The device is in use");

    // The owner's answer changes the status until another machine is loaded.
    SimClock::setManual(true);
    SimClock::reset();
    QObject owner;
    std::optional<bool> answer;
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Denied));
    Platform::camera().requestAccess(&owner, [&](bool yes) { answer = yes; });
    SimClock::advance(0.5);
    EXPECT_FALSE(answer.has_value());
    SimClock::advance(1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Authorized));
    ASSERT_TRUE(p.load());
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Denied));
}

// A default camera without a unique id sends no camera facts at all.
TEST(LoginCameraFacts, CameraWithoutUniqueIdCountsAsNone)
{
    RestoreProfile restore;
    TempProfile p(R"({"devices": [{"localizedName": "USB Cam", "modelID": "UVC VendorID_1 ProductID_2"}]})",
                  R"({"cloudIdentityToken": "a1b2"})");
    ASSERT_TRUE(p.load());
    LoginView page;
    const LoginFacts f = page.gatherFacts();
    EXPECT_EQ(f.cameraName, "");
    EXPECT_EQ(f.cameraModel, "");
    EXPECT_EQ(f.cameraUniqueId, "");
    EXPECT_TRUE(LoginBody::devices(f).isEmpty());
    EXPECT_TRUE(f.iCloudAvailable);
}
