// The camera item: its rules by table, faces and codes found in real frames,
// and the page on the simulated Mac's camera (manual clock, real session).
#include "autotests/support/ItemPageFixture.h"
#include "autotests/support/UiExam.h"
#include "core/base/Localized.h"
#include "core/base/ZevLogSender.h"
#include "platform/sim/MachineProfile.h"
#include "tests/audio_camera/CameraPreview.h"
#include "tests/audio_camera/CameraRules.h"
#include "tests/audio_camera/CameraViewController.h"
#include "tests/audio_camera/FrameAnalysis.h"
#include "tests/audio_camera/FrameQueue.h"
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString facePhoto() { return MachineProfile::resourceFile(QStringLiteral("camera/face.jpg")); }

// A code drawn by ZXing-cpp's writer, on a white margin.
QImage generatedCode(ZXing::BarcodeFormat format, const std::string &text, int width, int height)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    QImage image(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            image.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

}   // namespace

// ---------------------------------------------------------------- rules

TEST(CameraRules, CapturePresetByMachine)
{
    const QStringList both{QStringLiteral("1280x720"), QStringLiteral("640x480")};
    const QStringList small{QStringLiteral("640x480")};
    const struct {
        int year;
        const char *model;
        QStringList presets;
        const char *preset;
        QSize size;
        bool explicitSize;
    } cases[] = {
        {2011, "MacBookPro8,1", both, "640x480", {640, 480}, true},   // made before 2012
        {2012, "MacBookPro9,1", both, "1280x720", {1280, 720}, false},
        {2016, "MacBook9,1", both, "640x480", {640, 480}, true},   // the 12-inch models
        {2015, "MacBook8,1", both, "640x480", {640, 480}, true},
        {2017, "MacBook10,1", both, "640x480", {640, 480}, true},
        {2017, "MacBook10,2", both, "1280x720", {1280, 720}, false},
        {2019, "MacBookPro16,1", small, "640x480", {640, 480}, false},   // no 1280x720: no explicit size
        {0, "MacBookPro16,1", both, "640x480", {640, 480}, true},   // a year that could not be read
    };
    for (const auto &c : cases) {
        const CapturePreset p = CameraRules::capturePreset(c.year, QString::fromLatin1(c.model), c.presets);
        EXPECT_EQ(p.preset, c.preset) << c.year << " " << c.model;
        EXPECT_EQ(p.size, c.size) << c.year << " " << c.model;
        EXPECT_EQ(p.explicitSize, c.explicitSize) << c.year << " " << c.model;
    }
}

TEST(CameraRules, CodeFormatNumbersAndNames)
{
    const char *names[] = {"Aztec",  "CODABAR",      "Code 39", "Code 93", "Code 128",         "Data Matrix",
                           "EAN-8",  "EAN-13",       "ITF",     "Unknown", "PDF417",           "QR Code",
                           "RSS 14", "RSS Expanded", "UPCA",    "UPCE",    "UPC/EAN extension"};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(CameraRules::barcodeFormatToString(i), names[i]) << i;
    for (int other : {-1, 17, 1000}) EXPECT_EQ(CameraRules::barcodeFormatToString(other), "Unknown") << other;

    using F = ZXing::BarcodeFormat;
    const struct {
        F reader;
        int number;
    } readers[] = {{F::Aztec, 0},
                   {F::Codabar, 1},
                   {F::Code39, 2},
                   {F::Code93, 3},
                   {F::Code128, 4},
                   {F::DataMatrix, 5},
                   {F::EAN8, 6},
                   {F::EAN13, 7},
                   {F::ITF, 8},
                   {F::PDF417, 10},
                   {F::QRCode, 11},
                   {F::DataBar, 12},
                   {F::DataBarExpanded, 13},
                   {F::UPCA, 14},
                   {F::UPCE, 15},
                   {F::MaxiCode, 9},
                   {F::MicroQRCode, 9},
                   {F::None, 9}};
    for (const auto &r : readers)
        EXPECT_EQ(CameraRules::barcodeFormatNumber(unsigned(r.reader)), r.number) << ZXing::ToString(r.reader);
}

// A decoded text reaches the trace log on one line, escaped and shortened.
TEST(CameraRules, DecodedTextIsEscapedAndBoundedForTheLog)
{
    EXPECT_EQ(CameraRules::codeTraceLine("Format", 11, "Content", "hello"), "Format: QR Code \nContent: hello");
    const struct {
        QString text;
        QString logged;
    } cases[] = {
        {QStringLiteral("a\nFAKE LINE"), QStringLiteral("a\\nFAKE LINE")},
        {QStringLiteral("tab\there\r"), QStringLiteral("tab\\there\\r")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\\\slash")},
        {QString::fromUtf16(u"bell\u0007 nul\u0000!", 11), QStringLiteral("bell\\u0007 nul\\u0000!")},
        {QString::fromUtf16(u"ls\u2028ps\u2029"), QStringLiteral("ls\\u2028ps\\u2029")},
        {QStringLiteral("Grüße, 東京"), QStringLiteral("Grüße, 東京")},
    };
    ZevLogSender &log = ZevLogSender::sharedInstance();
    for (const auto &c : cases) {
        log.removeAllLogs();
        log.addLog(CameraRules::codeTraceLine("Format", 11, "Content", c.text));
        // The line break between the two pairs is escaped like any other.
        EXPECT_EQ(log.queuedLines(), QStringList{"Format: QR Code \\nContent: " + c.logged}) << c.text.toStdString();
    }
    log.removeAllLogs();

    const QString longText(5000, QLatin1Char('x'));
    const QString logged = CameraRules::loggableCodeText(longText);
    EXPECT_TRUE(logged.startsWith(QString(CameraRules::MaxLoggedCodeChars, QLatin1Char('x'))));
    EXPECT_TRUE(logged.endsWith(QStringLiteral("(4744 more characters)")));
    EXPECT_LT(logged.size(), CameraRules::MaxLoggedCodeChars + 40);
}

TEST(CameraRules, WhenAFaceOrACodePasses)
{
    EXPECT_EQ(CameraCheck::face(true), ItemVerdict::Pass);
    EXPECT_EQ(CameraCheck::face(false), ItemVerdict::None);   // markers only
    const struct {
        bool failedBefore;
        bool testing;
        ItemStatus row;
        ItemVerdict verdict;
    } cases[] = {
        {false, false, ItemStatus::NotDone, ItemVerdict::Pass},   // a code before Start passes
        {false, true, ItemStatus::NotDone, ItemVerdict::Pass},
        {false, false, ItemStatus::Passed, ItemVerdict::None},   // once passed, further codes do nothing
        {false, false, ItemStatus::Failed, ItemVerdict::Pass},   // failed on an earlier visit: a new chance
        {true, false, ItemStatus::Failed, ItemVerdict::None},   // after this visit's time-out or Fail
        {true, true, ItemStatus::NotDone, ItemVerdict::Pass},   // ... until a new Start
    };
    for (const auto &c : cases) {
        CameraCheck check;
        if (c.failedBefore) check.failed();
        EXPECT_EQ(check.code(c.testing, c.row), c.verdict) << c.failedBefore << c.testing << int(c.row);
    }
    CameraCheck check;
    check.failed();
    check.reset();
    EXPECT_EQ(check.code(false, ItemStatus::Failed), ItemVerdict::Pass);
}

TEST(CameraRules, MarkersAreReusedAndHidden)
{
    const auto face = [](double x, bool eyes) {
        FaceFeature f;
        f.bounds = QRectF(x, 20, 40, 40);
        if (eyes) {
            f.leftEye = QPointF(x + 10, 30);
            f.rightEye = QPointF(x + 30, 30);
        }
        return f;
    };
    const QSizeF aperture(200, 100), box(400, 300);   // scale 2 across, 3 down
    const auto names = [](const FaceMarkers &m) {
        QStringList out;
        for (const MarkerLayer &l : m.layers()) out << l.name + (l.hidden ? QStringLiteral("(hidden)") : QString());
        return out;
    };
    FaceMarkers m;
    m.draw({face(10, true), face(100, true)}, aperture, box, true);
    EXPECT_EQ(names(m), (QStringList{"FaceLayer", "LeftEyeLayer", "RightEyeLayer", "FaceLayer", "LeftEyeLayer",
                                     "RightEyeLayer"}));
    EXPECT_EQ(m.layers()[0].frame, QRectF(20, 60, 80, 120));
    EXPECT_EQ(m.layers()[1].frame,
              QRectF((20 - 22.5) * 2, (30 - 22.5) * 3, 30, 30));   // eyes: position scaled, size not
    const QRectF secondFace = m.layers()[3].frame;

    // Two faces, then one: the first markers reused, the second face's left as they were.
    m.draw({face(50, true)}, aperture, box, true);
    ASSERT_EQ(m.layers().size(), 6);
    EXPECT_EQ(m.layers()[0].frame, QRectF(100, 60, 80, 120));
    EXPECT_EQ(m.layers()[3].frame, secondFace);
    EXPECT_FALSE(m.layers()[3].hidden);

    // A frame without faces hides every marker; the next face shows the first again.
    m.draw({}, aperture, box, false);
    for (const MarkerLayer &l : m.layers()) EXPECT_TRUE(l.hidden) << l.name.toStdString();
    m.draw({face(10, false)}, aperture, box, true);
    EXPECT_EQ(names(m), (QStringList{"FaceLayer", "LeftEyeLayer(hidden)", "RightEyeLayer(hidden)", "FaceLayer(hidden)",
                                     "LeftEyeLayer(hidden)", "RightEyeLayer(hidden)"}));

    // One running search: a face without eyes, then a face with them, finds
    // the next face marker first and adds eye markers behind it.
    FaceMarkers n;
    n.draw({face(10, false), face(100, false)}, aperture, box, true);
    n.draw({face(10, false), face(100, true)}, aperture, box, true);
    EXPECT_EQ(names(n), (QStringList{"FaceLayer", "FaceLayer", "LeftEyeLayer", "RightEyeLayer"}));

    // A frame of no size draws nothing.
    FaceMarkers e;
    e.draw({face(10, true)}, QSizeF(0, 0), box, true);
    EXPECT_TRUE(e.layers().isEmpty());
}

// ---------------------------------------------------------------- faces and codes in frames

TEST(FrameAnalysis, FindsTheFaceInTheSamplePhotograph)
{
    const QImage photo(facePhoto());
    ASSERT_FALSE(photo.isNull()) << "resources/camera/face.jpg";
    FaceDetector detector;
    ASSERT_TRUE(detector.isReady()) << "OpenCV's cascades (opencv-data)";
    const QList<FaceFeature> faces = detector.detect(photo);
    // The player's head lies at about (222-268, 85-135) of the 548 x 342 picture.
    const QRectF head(215, 80, 60, 60);
    bool found = false;
    for (const FaceFeature &f : faces) found = found || head.contains(f.bounds.center());
    EXPECT_TRUE(found) << faces.size() << " faces";

    // Also at the size the 1280 x 720 session gives it.
    const QList<FaceFeature> large = detector.detect(photo.scaled(1280, 720, Qt::KeepAspectRatio));
    EXPECT_FALSE(large.isEmpty());

    for (const QImage &blank :
         {QImage(640, 480, QImage::Format_RGB32), QImage(10, 10, QImage::Format_RGB32), QImage()}) {
        QImage b = blank;
        if (!b.isNull()) b.fill(Qt::gray);
        EXPECT_TRUE(detector.detect(b).isEmpty());
    }
    EXPECT_TRUE(detector.detect(generatedCode(ZXing::BarcodeFormat::QRCode, "no face here", 400, 400)).isEmpty());
}

TEST(FrameAnalysis, DecodesGeneratedCodes)
{
    using F = ZXing::BarcodeFormat;
    const struct {
        F format;
        const char *text;
        int width, height;
        int number;
    } cases[] = {
        {F::QRCode, "CORVANE-CAMERA-42", 300, 300, 11},
        {F::EAN13, "4006381333931", 400, 120, 7},
        {F::Code128, "Corvane 128", 400, 120, 4},
    };
    for (const auto &c : cases) {
        // On a grey scene, as a camera would show it.
        QImage scene(1280, 720, QImage::Format_RGB32);
        scene.fill(QColor(90, 90, 100));
        const QImage code = generatedCode(c.format, c.text, c.width, c.height);
        QPainter(&scene).drawImage(400, 200, code);
        const auto decoded = CodeReader::decode(scene);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(decoded->format, c.number) << c.text;
        EXPECT_EQ(decoded->text, QString::fromLatin1(c.text));
    }
    QImage grey(640, 480, QImage::Format_RGB32);
    grey.fill(Qt::gray);
    EXPECT_FALSE(CodeReader::decode(grey).has_value());
    EXPECT_FALSE(CodeReader::decode(QImage(facePhoto())).has_value());
    EXPECT_FALSE(CodeReader::decode(QImage()).has_value());
}

// A 10 x 4 grey frame (a seed of the camera_code fuzz harness) on which the
// code reader's Aztec detector throws std::out_of_range: no exception of
// either library leaves the analysis, the frame holds no code and no face.
TEST(FrameAnalysis, AFrameTheReaderCannotTakeIsNoCode)
{
    static const unsigned char pixels[40] = {0x09, 0x00, 0x00, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x28, 0x00,
                                             0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00};
    const QImage frame = QImage(pixels, 10, 4, 10, QImage::Format_Grayscale8).copy();
    EXPECT_FALSE(CodeReader::decode(frame).has_value());
    EXPECT_FALSE(CodeReader::decode(frame.convertToFormat(QImage::Format_RGB32)).has_value());
    FaceDetector faces;
    EXPECT_TRUE(faces.detect(frame.scaled(40, 16)).isEmpty());
}

// Frames are worked on in the queue's own thread, one at a time; answers run
// on the main thread unless the queue was invalidated meanwhile.
TEST(FrameQueue, OneFrameAtATimeAnswersOnTheMainThread)
{
    FrameQueue queue(QStringLiteral("VideoDataOutputQueue"));
    QImage frame(8, 8, QImage::Format_RGB32);
    std::atomic<bool> release{false};
    QString workThread;
    QThread *answerThread = nullptr;
    ASSERT_TRUE(queue.submit(frame, [&](const QImage &) -> std::function<void()> {
        workThread = QThread::currentThread()->objectName();
        while (!release) QThread::msleep(1);
        return [&] { answerThread = QThread::currentThread(); };
    }));
    EXPECT_FALSE(queue.submit(frame, [](const QImage &) { return std::function<void()>(); })) << "late frame";
    release = true;
    ASSERT_TRUE(queue.waitIdle(5000));
    EXPECT_EQ(workThread, "VideoDataOutputQueue");
    EXPECT_EQ(answerThread, QThread::currentThread());

    bool answered = false;
    ASSERT_TRUE(queue.submit(frame, [&](const QImage &) -> std::function<void()> { return [&] { answered = true; }; }));
    queue.invalidate();
    ASSERT_TRUE(queue.waitIdle(5000));
    EXPECT_FALSE(answered);
}

// ---------------------------------------------------------------- the page

namespace {

class CameraPageTest : public ItemPageFixture {
protected:
    // The MacBook Pro with camera.json changed; pictures written beside it.
    void camera(const std::function<void(QJsonObject &)> &change, const QList<QPair<QString, QImage>> &pictures = {})
    {
        const QString path = vary(QStringLiteral("camera"), change);
        for (const auto &[name, image] : pictures) ASSERT_TRUE(image.save(path + QLatin1Char('/') + name));
        ASSERT_TRUE(UiExam::loadMachine(path));
    }
    static void frames(QJsonObject &camera, const QJsonArray &timeline)
    {
        camera[QStringLiteral("frames")] = timeline;
        camera[QStringLiteral("frameInterval")] = 0.1;
    }
    // The page on the machine camera() loaded, in an exam of the MacBook Pro's items.
    CameraViewController *openVaried()
    {
        machine(QString());
        return make<CameraViewController>();
    }
    // Moves the machine's clock; each frame's analysis is answered before the next.
    void watch(double seconds)
    {
        auto *p = static_cast<CameraViewController *>(page.get());
        for (int i = 0; i < int(std::lround(seconds * 10)); ++i) {
            SimClock::advance(0.1);
            if (p) ASSERT_TRUE(p->waitForAnalysis(10000));
        }
        QTest::qWait(0);
    }
    static QJsonObject at(double t, const QString &image)
    {
        return {{QStringLiteral("at"), t}, {QStringLiteral("image"), image}};
    }
    static QImage qr(const char *text) { return generatedCode(ZXing::BarcodeFormat::QRCode, text, 360, 360); }
};

}   // namespace

TEST_F(CameraPageTest, AFaceUnderTestPassesAndBeforeStartOnlyShowsMarkers)
{
    camera([](QJsonObject &c) { frames(c, {at(0, QStringLiteral("camera/face.jpg"))}); });
    CameraViewController *p = openVaried();
    EXPECT_TRUE(p->sessionRunning());
    EXPECT_EQ(p->preset().preset, "1280x720");
    watch(0.5);
    EXPECT_EQ(p->preView()->frame().height(), 720) << "frames at the session's size";
    ASSERT_FALSE(p->markers().layers().isEmpty());
    EXPECT_FALSE(p->markers().layers().first().hidden);
    EXPECT_EQ(row("Camera"), -1) << "a face before Start does not pass";

    p->StartButtonPressed();
    watch(0.2);
    EXPECT_EQ(row("Camera"), 1);
    EXPECT_EQ(p->status(), "Passed");
    EXPECT_FALSE(p->testing());
}

TEST_F(CameraPageTest, ACodeBeforeStartPassesWithoutTheToggle)
{
    camera([](QJsonObject &c) { frames(c, {at(0, QStringLiteral("qr.png"))}); },
           {{QStringLiteral("qr.png"), qr("line one\nline two")}});
    CameraViewController *p = openVaried();
    ZevLogSender::sharedInstance().removeAllLogs();
    watch(0.3);
    EXPECT_EQ(row("Camera"), 1);
    EXPECT_EQ(p->status(), "Start") << "the toggle runs only under test";
    EXPECT_TRUE(p->markers().layers().isEmpty()) << "no face in a code";
    // The decoded text is logged on one line, escaped.
    const QString line = Localized::text("Format") + QStringLiteral(": QR Code \\n") + Localized::text("Content")
                         + QStringLiteral(": line one\\nline two");
    EXPECT_TRUE(ZevLogSender::sharedInstance().queuedLines().join(QLatin1Char('|')).contains(line));
}

// An empty frame stream fails at the time-out; a code or face that comes
// afterwards does not turn that failure into a pass, a new Start does.
TEST_F(CameraPageTest, TimeOutWithNoFramesFailsAndLateSightingsKeepTheFailure)
{
    camera(
        [](QJsonObject &c) {
            frames(c, {at(0, QString()), at(20, QStringLiteral("qr.png")), at(22, QStringLiteral("camera/face.jpg"))});
        },
        {{QStringLiteral("qr.png"), qr("late code")}});
    CameraViewController *p = openVaried();
    p->StartButtonPressed();
    watch(15);
    timeOut(page.get());
    EXPECT_EQ(row("Camera"), 0);
    EXPECT_EQ(p->status(), "Failed");

    watch(8);   // a code from 20 s on, a face from 22 s on
    EXPECT_EQ(row("Camera"), 0);
    EXPECT_EQ(p->status(), "Failed");

    p->StartButtonPressed();
    watch(0.3);
    EXPECT_EQ(row("Camera"), 1);
}

TEST_F(CameraPageTest, AMachineWithoutACameraHasTheItemNotAvailable)
{
    camera([](QJsonObject &c) { c[QStringLiteral("devices")] = QJsonArray(); });
    CameraViewController *p = openVaried();
    EXPECT_EQ(row("Camera"), -2);
    EXPECT_EQ(p->status(), "NotAvailable");
    EXPECT_EQ(p->CameraHintLabel()->text(), Localized::text("Camera_Not_Available"));
    EXPECT_EQ(p->preparations(), 0);
    EXPECT_FALSE(p->hasCaptureSession());
}

// Preparations that fail: the item fails on appearing, and preparing again
// (after consent) happens at most once.
TEST_F(CameraPageTest, PreparationFailures)
{
    const struct {
        const char *name;
        std::function<void(QJsonObject &)> camera;
        QString hint;   // empty: the item's hint stays
        int preparations;   // after the owner's answer
        bool sessionAfterAnswer;
    } cases[] = {
        {"input error",
         [](QJsonObject &c) {
             QJsonArray d = c[QStringLiteral("devices")].toArray();
             QJsonObject dev = d[0].toObject();
             dev[QStringLiteral("inputError")] = QStringLiteral("The camera is in use by another application.");
             d[0] = dev;
             c[QStringLiteral("devices")] = d;
         },
         QStringLiteral("The camera is in use by another application."), 1, false},
        {"no input, consent given",
         [](QJsonObject &c) {
             QJsonArray d = c[QStringLiteral("devices")].toArray();
             QJsonObject dev = d[0].toObject();
             dev[QStringLiteral("noInput")] = true;
             d[0] = dev;
             c[QStringLiteral("devices")] = d;
         },
         QString(), 2, false},
        {"denied, then granted",
         [](QJsonObject &c) {
             c[QStringLiteral("authorization")] = 2;
             c[QStringLiteral("accessGranted")] = true;
             c[QStringLiteral("accessDelay")] = 1;
         },
         Localized::text("Camera_Permission_Hint"), 2, true},
        {"denied, and refused",
         [](QJsonObject &c) {
             c[QStringLiteral("authorization")] = 2;
             c[QStringLiteral("accessGranted")] = false;
         },
         Localized::text("Camera_Permission_Hint"), 1, false},
        {"status unknown", [](QJsonObject &c) { c[QStringLiteral("authorization")] = 7; }, QStringLiteral("ERROR"), 1,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page.reset();
        UiExam::reset();
        s_standIn->applySettings();
        camera([&c](QJsonObject &camera) {
            frames(camera, {at(0, QStringLiteral("camera/face.jpg"))});
            c.camera(camera);
        });
        CameraViewController *p = openVaried();
        EXPECT_EQ(row("Camera"), 0);
        EXPECT_EQ(p->status(), "Failed");
        if (!c.hint.isEmpty()) EXPECT_EQ(p->CameraHintLabel()->text(), c.hint);
        watch(3);   // the owner's answer, and frames if a late preparation made a session
        EXPECT_EQ(p->preparations(), c.preparations);
        EXPECT_EQ(p->hasCaptureSession(), c.sessionAfterAnswer);
        EXPECT_FALSE(p->sessionRunning()) << "a late preparation starts no picture";
        EXPECT_TRUE(p->preView()->frame().isNull());
        EXPECT_EQ(row("Camera"), 0);
    }
}

// With auto-run on, a failed preparation hands over to the next item.
TEST_F(CameraPageTest, AutoRunHandsOverAfterAFailedPreparation)
{
    camera([](QJsonObject &c) { c[QStringLiteral("authorization")] = 2; });
    AutoRunControl::AutoRun().setRunning(true);
    machine(QString());
    const int own = AppDelegate::shared().rowOfKey("Camera");
    make<CameraViewController>();
    QTest::qWait(0);
    EXPECT_EQ(row("Camera"), 0);
    EXPECT_EQ(AppDelegate::shared().SelectedRow, std::optional<int>(own + 2));
    EXPECT_FALSE(page->timerActive());
}

// Frames still in analysis when the page leaves, or when it is deleted, touch nothing.
TEST_F(CameraPageTest, FramesAfterThePageLeftTouchNothing)
{
    camera([](QJsonObject &c) { frames(c, {at(0, QStringLiteral("camera/face.jpg"))}); });
    CameraViewController *p = openVaried();
    p->StartButtonPressed();
    SimClock::advance(0.1);   // a face frame is in analysis
    p->hide();
    ASSERT_TRUE(p->waitForAnalysis(10000));
    QTest::qWait(0);
    EXPECT_EQ(row("Camera"), -1);
    EXPECT_TRUE(p->markers().layers().isEmpty());
    EXPECT_FALSE(p->hasCaptureSession());
    watch(1);   // no frames reach a page that is not shown
    EXPECT_EQ(row("Camera"), -1);

    p->show();   // a new session on the next appearance
    EXPECT_TRUE(p->sessionRunning());
    p->StartButtonPressed();
    SimClock::advance(0.1);
    page.reset();   // deleted with a frame in analysis
    QTest::qWait(50);
    EXPECT_EQ(row("Camera"), -1);
}
