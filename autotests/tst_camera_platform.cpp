// The simulated camera and cloud account, and the login facts read from them.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include "core/app/LoginView.h"
#include "platform/sim/MachineProfile.h"
#include "platform/Platform.h"
#include "platform/Camera.h"
#include "platform/CloudIdentity.h"
#include "platform/sim/SimCameraFrames.h"
#include <QBuffer>
#include <QCoreApplication>

namespace {
// Writes a machine profile folder into a fresh temporary directory. The folder holds a fixed
// profile.json, the given camera.json and the given auth.json, and it is deleted with the object.
// Every profile made here names the same model identifier, so tests differ only in their camera
// and account files.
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
        // A file that cannot be opened is skipped without a report; the test's ASSERT on load() is
        // what notices a broken folder.
        if (f.open(QIODevice::WriteOnly)) f.write(data);
    }
    // Passes a folder path where other tests pass a shipped profile name, so MachineProfile::load
    // accepts both; tests assert its result.
    bool load() { return MachineProfile::load(dir.path(), nullptr); }
};

// Created first in each test, so its destructor runs even when an ASSERT returns early. It puts
// the clock back to automatic and reloads macbookpro-intel-touchbar, so no later test inherits
// this test's machine or frozen clock.
struct RestoreProfile {
    ~RestoreProfile()
    {
        SimClock::setManual(false);
        MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr);
    }
};
}   // namespace

// Walks every shipped profile through the Platform facade. Each iteration reads the camera and
// account of the profile loaded just before it, so the order of load and reads matters.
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
        // Checked before the no-camera branch, so the signed-in state is verified for camera-less
        // profiles too.
        EXPECT_EQ(Platform::cloudIdentity().ubiquityIdentityToken().has_value(), c.signedIn) << c.profile;
        // A profile without a camera must give neither a default device nor any device in the
        // list; the remaining checks only apply to real devices.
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

// The profile has two devices, and the default is chosen by uniqueID "B", not by list order.
// Authorization 2 starts as Denied (checked below), accessGranted is the owner's answer, and
// accessDelay is the answer's delay in simulated seconds.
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
    // A device's own presets replace the shipped ones. "B" lists only 640x480, so 1280x720 is
    // refused here although every shipped camera supports it.
    EXPECT_FALSE(device->supportsPreset(QStringLiteral("1280x720")));
    EXPECT_EQ(device->inputError, "The device is in use");

    // The owner's answer changes the status until another machine is loaded.
    SimClock::setManual(true);
    // With the clock manual and at zero, the one-second access delay passes only through the
    // advance calls below.
    SimClock::reset();
    QObject owner;
    std::optional<bool> answer;
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Denied));
    // The owner QObject is the callback's context; the answer is stored so the test can see when
    // it arrives.
    Platform::camera().requestAccess(&owner, [&](bool yes) { answer = yes; });
    // Half a second is short of the one-second delay, so no answer yet. The next advance brings
    // the total to 1.5 s and delivers true.
    SimClock::advance(0.5);
    EXPECT_FALSE(answer.has_value());
    SimClock::advance(1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(*answer);
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Authorized));
    // Reloading the same folder discards the granted answer and restores the status from the
    // file's authorization value.
    ASSERT_TRUE(p.load());
    EXPECT_EQ(Platform::camera().authorizationStatus(), int(CameraAuthorization::Denied));
}

// A default camera without a unique id sends no camera facts at all.
TEST(LoginCameraFacts, CameraWithoutUniqueIdCountsAsNone)
{
    RestoreProfile restore;
    // The device has a name and model but no uniqueID. The non-empty token makes the account
    // available while the camera facts stay empty.
    TempProfile p(R"({"devices": [{"localizedName": "USB Cam", "modelID": "UVC VendorID_1 ProductID_2"}]})",
                  R"({"cloudIdentityToken": "a1b2"})");
    ASSERT_TRUE(p.load());
    LoginView page;
    const LoginFacts f = page.gatherFacts();
    EXPECT_EQ(f.cameraName, "");
    EXPECT_EQ(f.cameraModel, "");
    EXPECT_EQ(f.cameraUniqueId, "");
    // LoginBody::devices yields nothing for these facts, so the login request carries no camera
    // entry.
    EXPECT_TRUE(LoginBody::devices(f).isEmpty());
    EXPECT_TRUE(f.iCloudAvailable);
}

// ---------------------------------------------------------------- camera frames

#include "platform/CameraFrames.h"
#include <QImage>
#include <QCameraDevice>
#include <QMediaDevices>

namespace {
// Looks up the CameraFrames service that the loaded profile provides; when it is absent, the
// message is recorded as a test failure.
CameraFrames &frames()
{
    CameraFrames *f = Platform::find<CameraFrames>();
    if (!f) ADD_FAILURE() << "the simulated Mac has no camera frames";
    return *f;
}

// Builds a 64x48 single-colour PNG in memory, so a profile can point at a real picture file whose
// colour identifies the frame.
QByteArray png(Qt::GlobalColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Colours of the frames delivered to one receiver.
struct Receiver {
    QObject context;
    QList<QRgb> seen;
    std::function<void(const QImage &)> sink()
    {
        return [this](const QImage &image) { seen.append(image.pixel(0, 0) & 0xffffff); };
    }
    int count(Qt::GlobalColor colour) const { return int(seen.count(QColor(colour).rgb() & 0xffffff)); }
};
}   // namespace

// The timeline plays red from 0 s, nothing from 1 s, blue from 2 s and a missing file from 3 s,
// one frame every 0.25 s. Advancing 10 s before start shows the times are measured from the start
// call.
TEST(SimCameraFrames, TimelineFromEachStartOnTheClock)
{
    RestoreProfile restore;
    TempProfile p(R"({"devices": [{"localizedName": "Cam", "uniqueID": "U1"}], "frameInterval": 0.25,
                      "frames": [{"at": 0, "image": "red.png"}, {"at": 1, "image": ""},
                                 {"at": 2, "image": "blue.png"}, {"at": 3, "image": "missing.png"}]})");
    p.write("red.png", png(Qt::red));
    p.write("blue.png", png(Qt::blue));
    ASSERT_TRUE(p.load());
    SimClock::setManual(true);
    SimClock::reset();
    SimClock::advance(10);   // the timeline counts from the start, not from the clock's zero

    Receiver r;
    // Preset to a non-empty value to prove a successful start clears the error.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(frames().start(QString(), &r.context, r.sink(), &error));
    EXPECT_TRUE(error.isEmpty());
    // The first frame is posted through the event loop, not delivered inside start.
    QCoreApplication::processEvents();   // the first frame comes at once
    EXPECT_EQ(r.seen.size(), 1);
    // Ticks fall at 0, 0.25 … 4.0, which is 17 ticks. Red at 0–0.75 gives 4, the empty entry at
    // 1–1.75 gives none, blue at 2–2.75 gives 4, and the missing file at 3–4.0 gives none, for 8
    // in all.
    for (int i = 0; i < 16; ++i) SimClock::advance(0.25);   // 4 s: frames at 0, 0.25, ... 4.0
    EXPECT_EQ(r.count(Qt::red), 4);   // 0 .. 0.75
    EXPECT_EQ(r.count(Qt::blue), 4);   // 2 .. 2.75; nothing while the picture is empty or missing
    EXPECT_EQ(r.seen.size(), 8);

    // Stopped: nothing more; a new start plays the timeline from its beginning.
    frames().stop(&r.context);
    SimClock::advance(1);
    EXPECT_EQ(r.seen.size(), 8);
    // Naming uniqueID "U1" matches the only device. advance(0) delivers the time-0 frame: red
    // count 5 shows playback restarted at red, rather than resuming past 4 s where the missing
    // file sends nothing.
    ASSERT_TRUE(frames().start(QStringLiteral("U1"), &r.context, r.sink()));
    SimClock::advance(0);
    EXPECT_EQ(r.count(Qt::red), 5);

    // A receiver that dies ends its delivery.
    auto *other = new Receiver;
    ASSERT_TRUE(frames().start(QString(), &other->context, other->sink()));
    // activeCount exists only on the simulated implementation, hence the cast.
    auto *sim = dynamic_cast<SimCameraFrames *>(Platform::find<CameraFrames>());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->activeCount(), 2);
    // Destroying the context removes its delivery without a stop call, so the count drops from 2
    // to 1.
    delete other;
    EXPECT_EQ(sim->activeCount(), 1);
    // If the delivery had survived, this tick would call a sink whose Receiver is gone.
    SimClock::advance(1);   // no call reaches the dead receiver
    frames().stop(&r.context);
    EXPECT_EQ(sim->activeCount(), 0);
}

// A frame's receiver may end its own delivery from inside the call.
TEST(SimCameraFrames, ReceiverStopsItself)
{
    RestoreProfile restore;
    TempProfile p(R"({"devices": [{"localizedName": "Cam"}], "frames": [{"at": 0, "image": "red.png"}]})");
    p.write("red.png", png(Qt::red));
    ASSERT_TRUE(p.load());
    SimClock::setManual(true);
    SimClock::reset();
    QObject context;
    int calls = 0;
    // The sink stops its own delivery while being called. Any later tick within the next 2 s would
    // raise calls above 1 if that stop did not take effect at once.
    ASSERT_TRUE(frames().start(QString(), &context, [&](const QImage &) {
        ++calls;
        frames().stop(&context);
    }));
    SimClock::advance(2);
    EXPECT_EQ(calls, 1);
}

// Each case must make start return false. Missing or mismatched devices and a device inputError
// produce a message. noInput and authorization values 2 and 0 fail with the error set to an empty
// string.
TEST(SimCameraFrames, StartsThatFail)
{
    RestoreProfile restore;
    struct Case {
        const char *camera;
        const char *uniqueId;
        const char *error;   // nullptr: fails without an error
    };
    const Case cases[] = {
        {R"({"devices": []})", "", "The camera is not connected."},
        {R"({"devices": [{"localizedName": "Cam", "uniqueID": "A"}]})", "B", "The camera is not connected."},
        {R"({"devices": [{"localizedName": "Cam", "inputError": "The device is in use"}]})", "",
         "The device is in use"},
        {R"({"devices": [{"localizedName": "Cam", "noInput": true}]})", "", nullptr},
        {R"({"authorization": 2, "devices": [{"localizedName": "Cam"}]})", "", nullptr},
        {R"({"authorization": 0, "devices": [{"localizedName": "Cam"}]})", "", nullptr},
    };
    for (const Case &c : cases) {
        TempProfile p(c.camera);
        ASSERT_TRUE(p.load()) << c.camera;
        QObject context;
        // The "stale" preset shows that every failing start overwrites the error, either with its
        // message or with nothing.
        QString error = QStringLiteral("stale");
        EXPECT_FALSE(frames().start(
            QString::fromLatin1(c.uniqueId), &context, [](const QImage &) {}, &error))
            << c.camera;
        EXPECT_EQ(error, c.error ? QString::fromLatin1(c.error) : QString()) << c.camera;
    }
}

// The shipped profiles: a face from the shared pictures at once, none on a Mac
// without a camera, and a picture path cannot leave the data folder.
TEST(SimCameraFrames, ShippedPicturesAndPaths)
{
    RestoreProfile restore;
    // The clock is made manual before the profile loads, and reset after it.
    SimClock::setManual(true);
    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macbookpro-intel-touchbar"), nullptr));
    SimClock::reset();
    QObject context;
    QSize size;
    ASSERT_TRUE(frames().start(QString(), &context, [&](const QImage &image) { size = image.size(); }));
    SimClock::advance(0);
    // The shipped profile's picture arrives on the first zero-length advance and is 548x342.
    EXPECT_EQ(size, QSize(548, 342));
    frames().stop(&context);

    ASSERT_TRUE(MachineProfile::load(QStringLiteral("macmini-intel"), nullptr));
    EXPECT_FALSE(frames().start(QString(), &context, [](const QImage &) {}));

    // One picture path climbs out of the profile folder with "..", the other is absolute. The
    // start itself succeeds, but neither picture is delivered, so no call arrives across the
    // frames at 0 and 0.5 s.
    TempProfile p(R"({"devices": [{"localizedName": "Cam"}],
                      "frames": [{"at": 0, "image": "../profiles/macbookpro-intel-touchbar/camera.json"},
                                 {"at": 0.5, "image": "/etc/hostname"}]})");
    ASSERT_TRUE(p.load());
    int calls = 0;
    ASSERT_TRUE(frames().start(QString(), &context, [&](const QImage &) { ++calls; }));
    SimClock::advance(1);
    EXPECT_EQ(calls, 0);
    frames().stop(&context);
}

// "host": this machine's own camera. A machine without one says so.
TEST(SimCameraFrames, HostCamera)
{
    RestoreProfile restore;
    // "host" in place of a timeline makes the frames come from the computer's own camera, as
    // listed by QMediaDevices.
    TempProfile p(R"({"devices": [{"localizedName": "Cam"}], "frames": "host"})");
    ASSERT_TRUE(p.load());
    QObject context;
    QString error;
    const bool started = frames().start(
        QString(), &context, [](const QImage &) {}, &error);
    // The expected result depends on the machine running the test: without a video input the start
    // fails with a fixed message, otherwise it must succeed.
    if (QMediaDevices::videoInputs().isEmpty()) {
        EXPECT_FALSE(started);
        EXPECT_EQ(error, "No camera is connected to this computer.");
    } else {
        EXPECT_TRUE(started) << error.toStdString();
    }
    frames().stop(&context);
}
