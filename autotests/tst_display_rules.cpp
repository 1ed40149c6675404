// The rules of the display, light-sensor, S.M.A.R.T. and system-information
// items, without a window.
#include "core/base/Alerts.h"
#include "tests/power_display/DisplayRules.h"
#include "tests/power_display/LightSensorRules.h"
#include "tests/power_display/SmartRules.h"
#include "tests/power_display/SystemInfoRules.h"
#include <gtest/gtest.h>
#include <functional>
#include <limits>

// ---------------------------------------------------------------- display hint

TEST(DisplayHint, ChosenByModelAndTrackpadSetting)
{
    // Each case pairs a model identifier and a trackpad corner setting, held as a QVariant so that
    // absent and non-numeric settings can be tested, with the alert key expected and whether the
    // hint is the informative kind.
    struct Case {
        const char *model;
        QVariant corner;
        const char *key;
        bool informative;
    };
    // Traced from the cases: on the two MacBook models, 0 picks the two-finger hint, 1 the left
    // corner and 2 the right. A double 2.0 counts as 2, but the string "1" does not count as 1.
    // Any other value, an empty QVariant included, falls back to the plain key.
    const Case cases[] = {
        {"MacBookPro16,1", QVariant(0), "ALERT_Display_Test_Two_finger", false},
        {"MacBookAir10,1", QVariant(1), "ALERT_Display_Test_Left_Corner", true},
        {"MacBookPro16,1", QVariant(2), "ALERT_Display_Test_Right_Corner", true},
        {"MacBookPro16,1", QVariant(2.0), "ALERT_Display_Test_Right_Corner", true},
        {"MacBookPro16,1", QVariant(3), "ALERT_Display_Test", false},
        {"MacBookPro16,1", QVariant(), "ALERT_Display_Test", false},
        {"MacBookPro16,1", QVariant(QStringLiteral("1")), "ALERT_Display_Test", false},   // not a number
        {"iMac19,1", QVariant(1), "ALERT_Display_Test", false},   // not consulted
    };
    for (const Case &c : cases) {
        const DisplayHint h = DisplayHint::forMachine(QLatin1String(c.model), c.corner);
        // The message prints the model and the corner's string form so a failing row can be found;
        // an empty QVariant prints as nothing.
        EXPECT_EQ(h.key, QLatin1String(c.key)) << c.model << " " << c.corner.toString().toStdString();
        EXPECT_EQ(h.informative, c.informative) << c.key;
    }
}

// ---------------------------------------------------------------- dead-pixel screens

TEST(DeadPixelScreens, ClicksMakeAndRemoveMarksByStrictDistance)
{
    DeadPixelScreens s;
    // Every dead-pixel test calls reset() on a fresh object before any click, so the first screen
    // judged is the white one.
    s.reset();
    // click() returns true only when it leaves a new mark; a click that removes marks returns
    // false.
    EXPECT_TRUE(s.click({100.4, 200.5}));   // rounded half away from zero
    ASSERT_EQ(s.marks().size(), 1);
    EXPECT_EQ(s.marks().first(), QPoint(100, 201));
    // The mark's frame is 20 by 20 with the centre 10 in from its top-left: centre (100, 201)
    // gives (90, 191, 20, 20).
    EXPECT_EQ(DeadPixelScreens::markFrame(s.marks().first()), QRect(90, 191, 20, 20));
    // Exactly 10 points from the centre is outside: a new mark.
    EXPECT_TRUE(s.click({110, 201}));
    EXPECT_EQ(s.marks().size(), 2);
    // Less than 10 from both centres: both go, no new mark.
    EXPECT_FALSE(s.click({105, 201}));
    // One click removed two marks, so a click clears every mark nearer than 10 points, not only
    // the closest one.
    EXPECT_TRUE(s.marks().isEmpty());
}

TEST(DeadPixelScreens, TheVerdictComesOnlyAfterTheWhiteAndTheBlackScreen)
{
    // Mark counts for the white and the black screen, the verdict expected at the end of the black
    // one, and the line each endScreen() writes.
    struct Case {
        int whiteMarks, blackMarks;
        ItemVerdict verdict;
        const char *whiteLine, *blackLine;
    };
    // The white screen's line counts black pixels and the black screen's counts white ones. So two
    // marks on white give "black pixel circled: 2", but the Fail only arrives when the black
    // screen ends.
    const Case cases[] = {
        {0, 0, ItemVerdict::Pass, "No black pixel circled", "No white pixel circled"},
        {2, 0, ItemVerdict::Fail, "black pixel circled: 2", "No white pixel circled"},
        {0, 1, ItemVerdict::Fail, "No black pixel circled", "white pixel circled: 1"},
    };
    for (const Case &c : cases) {
        DeadPixelScreens s;
        s.reset();
        // Marks are 40 points apart, well over 10, so each click adds a mark instead of removing
        // the one before.
        for (int i = 0; i < c.whiteMarks; ++i) s.click({50.0 + 40 * i, 50});
        QString line;
        EXPECT_EQ(s.endScreen(&line), ItemVerdict::None) << "the white screen alone decides nothing";
        EXPECT_EQ(line, QLatin1String(c.whiteLine));
        // Ending the white screen moves the process to Black and clears the marks, so white-screen
        // marks are not carried into the black count.
        EXPECT_EQ(s.process(), DeadPixelScreens::Black);
        EXPECT_TRUE(s.marks().isEmpty());
        EXPECT_FALSE(s.finished());
        for (int i = 0; i < c.blackMarks; ++i) s.click({300.0 + 40 * i, 300});
        EXPECT_EQ(s.endScreen(&line), c.verdict);
        EXPECT_EQ(line, QLatin1String(c.blackLine));
        EXPECT_TRUE(s.finished());
        // After the black screen ends, finished() holds and any further endScreen() returns None.
        EXPECT_EQ(s.endScreen(), ItemVerdict::None) << "one verdict per window";
    }
}

TEST(DeadPixelScreens, AMarkRemovedBeforeTheScreenEndsDoesNotFail)
{
    DeadPixelScreens s;
    s.reset();
    s.click({400, 300});
    // (401, 302) lies about 2.2 points from (400, 300), under 10, so this click removes the mark
    // rather than adding one.
    s.click({401, 302});   // removes it
    s.endScreen();
    // The first endScreen() closes the white screen with no marks and returns None; only this
    // second call, ending the black screen, gives the verdict.
    EXPECT_EQ(s.endScreen(), ItemVerdict::Pass);
}

// ---------------------------------------------------------------- light sensor

TEST(LightSensorRules, RawReadingsInLux)
{
    EXPECT_EQ(LightSensorRules::luxFromRaw(0), 0);   // p = -0.19 truncates to 0
    EXPECT_EQ(LightSensorRules::luxFromRaw(1000000), 70);   // p = 35.67
    // p = -4.8e-6 + 2.08e-3 - 0.136 + 7.8 - 0.19 = 7.476
    EXPECT_EQ(LightSensorRules::luxFromRaw(200000), 14);
    // Far outside the sensor's range: a number, not undefined behaviour.
    const qint64 huge = LightSensorRules::luxFromRaw(std::numeric_limits<quint64>::max());
    // Any qint64 passes this check, so what is really tested is that the call returns a value for
    // the largest raw input.
    EXPECT_LE(huge, std::numeric_limits<qint64>::max());
    EXPECT_EQ(LightSensorRules::brightnessText(0.75f), "0.75");
    // Both values are exact in binary, so the text shows every digit with no rounding; 0.5625
    // keeps four decimals.
    EXPECT_EQ(LightSensorRules::brightnessText(0.5625f), "0.5625");
}

TEST(LightSensorRules, TheFifthChangePassesAndTheFortyFirstWithoutASensor)
{
    LightSensorRules r;
    r.startRun();
    // startRun() begins with "0" shown, so a first reading of "0" adds no change.
    EXPECT_EQ(r.show("0", LightSensorRules::SensorThreshold, false), ItemVerdict::None);
    EXPECT_EQ(r.changes(), 0) << "a first reading of 0 is no change from the shown 0";
    // Traced: 14 (1), 14 repeated (still 1), 70 (2), 14 (3), 36 (4). With a threshold of 4, four
    // changes are not yet a pass.
    for (const char *v : {"14", "14", "70", "14", "36"}) EXPECT_EQ(r.show(v, 4, false), ItemVerdict::None) << v;
    EXPECT_EQ(r.changes(), 4) << "a repeat counts nothing; a return to an earlier value counts";
    EXPECT_EQ(r.show("70", 4, true), ItemVerdict::None) << "a row already passed is not passed again";
    // This change passes and resets the count to 0. The call before it, with the row already
    // passed, returned None whatever it counted.
    EXPECT_EQ(r.show("14", 4, false), ItemVerdict::Pass);
    EXPECT_EQ(r.changes(), 0);

    r.startRun();
    // The values alternate between 0.5 and 0.75, so each reading after the first differs from the
    // one before, and forty of them still decide nothing.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(r.show(QString::number(0.5 + (i % 2) * 0.25), LightSensorRules::BrightnessThreshold, false),
                  ItemVerdict::None)
            << i;
    // 0.6 after 0.75 is one more change, and it passes under the brightness threshold.
    EXPECT_EQ(r.show("0.6", LightSensorRules::BrightnessThreshold, false), ItemVerdict::Pass);
}

// ---------------------------------------------------------------- S.M.A.R.T.

TEST(SmartRules, EveryInternalDiskCounts)
{
    const QStringList two{"disk0", "disk1"};
    // Builds the SMART input as a list of one-entry maps, each BSD name mapped to its status, in
    // the order given.
    auto list = [](std::initializer_list<std::pair<const char *, const char *>> entries) {
        QVariantList l;
        for (const auto &[bsd, status] : entries) l << QVariantMap{{QLatin1String(bsd), QLatin1String(status)}};
        return l;
    };
    struct Case {
        QVariantList smart;
        ItemVerdict verdict;
        QString text;
    };
    // Traced from the cases: lines follow the internal disk list's order, not the input's, and are
    // joined by newlines. "<unknown>" alone is NotAvailable, but next to a "No Error" it does not
    // stop a Pass. A self-test still in progress fails. When the first internal disk has no
    // status, its line is left empty, so the text starts with a newline.
    const Case cases[] = {
        {list({{"disk0", "No Error"}}), ItemVerdict::Pass, "disk0 S.M.A.R.T.:  No Error"},
        // A healthy disk does not hide a failing one.
        {list({{"disk0", "No Error"}, {"disk1", "Read test failed"}}), ItemVerdict::Fail,
         "disk0 S.M.A.R.T.:  No Error\ndisk1 S.M.A.R.T.:  Read test failed"},
        {list({{"disk1", "Read test failed"}, {"disk0", "No Error"}}), ItemVerdict::Fail,
         "disk0 S.M.A.R.T.:  No Error\ndisk1 S.M.A.R.T.:  Read test failed"},
        // A failed self-test in an unknown module is a failure.
        {list({{"disk0", "Error in unknown test module"}}), ItemVerdict::Fail,
         "disk0 S.M.A.R.T.:  Error in unknown test module"},
        {list({{"disk0", "<unknown>"}}), ItemVerdict::NotAvailable, "disk0 S.M.A.R.T.:  <unknown>"},
        {list({{"disk0", "Test in progress"}}), ItemVerdict::Fail, "disk0 S.M.A.R.T.:  Test in progress"},
        {list({{"disk0", "Error 0x04"}}), ItemVerdict::Fail, "disk0 S.M.A.R.T.:  Error 0x04"},
        {list({{"disk0", "No Error"}, {"disk1", "<unknown>"}}), ItemVerdict::Pass,
         "disk0 S.M.A.R.T.:  No Error\ndisk1 S.M.A.R.T.:  <unknown>"},
        {list({{"disk1", "No Error"}}), ItemVerdict::Pass, "\ndisk1 S.M.A.R.T.:  No Error"},
    };
    for (const Case &c : cases) {
        const SmartJudgement j = SmartRules::judge(c.smart, two);
        EXPECT_EQ(j.verdict, c.verdict) << c.text.toStdString();
        EXPECT_EQ(j.text, c.text);
        // A judgement with at least one internal disk's status always has noData false and an
        // empty note.
        EXPECT_FALSE(j.noData);
        EXPECT_TRUE(j.note.isEmpty());
    }
    // No status of an internal disk, none at all or only an external disk's
    // (the internal read failed), or no internal disk found: nothing to judge.
    for (const auto &[smart, internal] : {std::pair{QVariantList{}, two}, std::pair{list({{"disk7", "No Error"}}), two},
                                          std::pair{list({{"disk2", "Read test failed"}}), QStringList{}}}) {
        // No data in three ways: an empty list, a status only for a disk outside the internal
        // list, or no internal disks. Each gives NotAvailable with empty text and a note to show
        // instead.
        const SmartJudgement j = SmartRules::judge(smart, internal);
        EXPECT_TRUE(j.noData);
        EXPECT_EQ(j.verdict, ItemVerdict::NotAvailable);
        EXPECT_TRUE(j.text.isEmpty());
        EXPECT_FALSE(j.note.isEmpty());
    }
}

// ---------------------------------------------------------------- system information

TEST(SystemInfoTables, VolumesAreGroupedByTheDiskTheyLieOn)
{
    // The three DiskList parts line up by position: BSD names, model names, then SMART maps.
    const DiskList disks{{"disk0"}, {"APPLE SSD AP0128M"}, {QVariantMap{{"disk0", "Error 0x04"}}}};
    const QList<VolumeFacts> volumes{
        {"file:///", "40 GB", "121 GB", "nvme-path", "APPLE SSD AP0128M", "disk0"},
        {"file:///Volumes/STICK/", "30 GB", "31.9 GB", "usb-path", "USB Flash Disk", "disk2"},
        {"file:///Volumes/Backup/", "1 GB", "2 GB", "nvme-path", "APPLE SSD AP0128M", "disk0"},
    };
    const QList<InfoRow> rows = SystemInfoTables::volumeRows(volumes, disks);
    // "/" contains no other volume's disk: the stick opens a group of its own with its own model.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[0].value, "APPLE SSD AP0128M");
    EXPECT_EQ(rows[1], (InfoRow{"S.M.A.R.T", "Error 0x04"}));
    EXPECT_EQ(rows[2].value, "file:///");
    EXPECT_EQ(rows[3].value, "Free: 40 GB / Total: 121 GB");
    EXPECT_EQ(rows[4].value, "USB Flash Disk");
    EXPECT_EQ(rows[5].value, "file:///Volumes/STICK/");
    EXPECT_EQ(rows[7].value, "file:///Volumes/Backup/") << "a second volume of the first disk adds no model row";
    EXPECT_EQ(rows[8].value, "Free: 1 GB / Total: 2 GB");

    // Without disk facts a volume is a group of its own; the model comes from the internal list or is unknown.
    const QList<InfoRow> bare = SystemInfoTables::volumeRows(
        {{"file:///", "1", "2", {}, {}}, {"file:///x/", "1", "2", {}, {}}}, {{"disk0"}, {"Disk A"}, {}});
    // Each volume is a group of three rows: model, URL and free/total. There is no S.M.A.R.T. row,
    // because no statuses are given.
    ASSERT_EQ(bare.size(), 6);
    EXPECT_EQ(bare[0].value, "Disk A");
    EXPECT_EQ(bare[3].value, "No Model Name");
}

// A group's status is its own disk's: by BSD name, or on an internal disk
// whose volume names only its container, by the one internal disk of its model.
TEST(SystemInfoTables, AVolumeShowsItsOwnDisksStatusNeverAnotherOfItsModel)
{
    const QString model = "APPLE SSD AP0128M";
    const DiskList disks{
        {"disk0"}, {model}, {QVariantMap{{"disk0", "No Error"}}, QVariantMap{{"disk2", "Read test failed"}}}};
    const struct {
        const char *what;
        VolumeFacts volume;
        QStringList status;
    } cases[] = {
        {"internal, on an APFS container", {"file:///", "1", "2", "nvme-path", model, "disk1", true}, {"No Error"}},
        {"external with its own status",
         {"file:///Volumes/A/", "1", "2", "usb-a", model, "disk2", false},
         {"Read test failed"}},
        {"external without a status", {"file:///Volumes/B/", "1", "2", "usb-b", model, "disk3", false}, {}},
        {"external, its disk unknown", {"file:///Volumes/C/", "1", "2", "usb-c", model, "", false}, {}},
    };
    // The first case names container disk1 and has true as its last field. It gets disk0's "No
    // Error" through the model. The external volumes with the same model never take that status.
    for (const auto &c : cases) {
        QStringList status;
        for (const InfoRow &r : SystemInfoTables::volumeRows({c.volume}, disks))
            if (r.title == "S.M.A.R.T") status << r.value;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST(SystemInfoConfirmation, QuestionsShowTheFactsAsTheOperatorConfirmsThem)
{
    // A 39-character model name keeps point size 25 unbroken; at 40 characters the size drops to
    // 20 and a line break goes after "MacBook Pro". For MacPro7,1 the year hint key is the MacMini
    // one.
    SystemFacts f{QString(39, QLatin1Char('a')), "MacPro7,1", 2019, 12, {512, 1000}, "16"};
    QList<SystemQuestion> q = SystemInfoConfirmation::questions(f);
    ASSERT_EQ(q.size(), 4);
    EXPECT_EQ(q[0].accessory, f.modelName);
    EXPECT_EQ(q[0].pointSize, 25);
    EXPECT_EQ(q[1].accessory, "2019 Week 12");
    EXPECT_EQ(q[1].informativeKey, "ALERT_Check_Year_Hint_MacMini");
    // Each capacity is written followed by " GB ", so the text ends with a space.
    EXPECT_EQ(q[2].accessory, "512 GB 1000 GB ");
    EXPECT_EQ(q[3].accessory, "16 GB");
    f.modelName = QStringLiteral("MacBook Pro (16-inch, 2019) with extras!");   // 40 characters
    ASSERT_EQ(f.modelName.size(), 40);
    f.modelId = QStringLiteral("iMac19,1");
    q = SystemInfoConfirmation::questions(f);
    EXPECT_EQ(q[0].accessory, "MacBook Pro\n (16-inch, 2019) with extras!");
    EXPECT_EQ(q[0].pointSize, 20);
    EXPECT_EQ(q[1].informativeKey, "ALERT_Check_Year_Hint_iMac");
    f.modelId = QStringLiteral("MacBookAir10,1");
    EXPECT_EQ(SystemInfoConfirmation::questions(f)[1].informativeKey, "ALERT_Check_Year_Hint_MacBook");
}

TEST(SystemInfoConfirmation, AllFourConfirmedPassAndOneWrongFails)
{
    SystemInfoConfirmation c;
    c.start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.answer(Alerts::FirstButton), ItemVerdict::None);
    // SecondButton on the fourth question fails at once. The flags keep the three confirmed
    // answers, and current() is empty afterwards.
    EXPECT_EQ(c.answer(Alerts::SecondButton), ItemVerdict::Fail);
    EXPECT_TRUE(c.flag(0) && c.flag(1) && c.flag(2));
    EXPECT_FALSE(c.flag(3));
    EXPECT_FALSE(c.current());
    c.start();
    // A return code outside the two buttons leaves the sheet on question 0 and answers nothing.
    EXPECT_EQ(c.answer(Alerts::FirstButton + 5), ItemVerdict::None) << "a sheet ended by the page answers nothing";
    EXPECT_EQ(*c.current(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.answer(Alerts::FirstButton), ItemVerdict::None);
    EXPECT_EQ(c.answer(Alerts::FirstButton), ItemVerdict::Pass);
}

TEST(SystemInfoConfirmation, AFactAPassNeedsLeftUnknownCannotBeConfirmed)
{
    // unknownFacts() names missing facts in a fixed order: model name, production year, production
    // week, disk capacity. Memory is never listed.
    const SystemFacts known{"MacBook Pro (16-inch, 2019)", "MacBookPro16,1", 2019, 12, {512}, "16"};
    const struct {
        const char *what;
        std::function<void(SystemFacts &)> change;
        QStringList unknown;
    } cases[] = {
        {"all known", [](SystemFacts &) {}, {}},
        {"no memory: the pass does not need it", [](SystemFacts &f) { f.memoryGb.clear(); }, {}},
        {"a blank model name", [](SystemFacts &f) { f.modelName = "  "; }, {"model name"}},
        {"no production year", [](SystemFacts &f) { f.produceYear = 0; }, {"production year"}},
        {"no disk capacity", [](SystemFacts &f) { f.modelCapacity = {}; }, {"disk capacity"}},
        {"an empty capacity", [](SystemFacts &f) { f.modelCapacity = {QString()}; }, {"disk capacity"}},
        {"no production week", [](SystemFacts &f) { f.produceWeek = -1; }, {"production week"}},
        {"week 53: the last one a year can have", [](SystemFacts &f) { f.produceWeek = 53; }, {}},
        {"week 54", [](SystemFacts &f) { f.produceWeek = 54; }, {"production week"}},
        {"week 99 of a serial number", [](SystemFacts &f) { f.produceWeek = 99; }, {"production week"}},
        {"nothing read",
         [](SystemFacts &f) { f = {}; },
         {"model name", "production year", "production week", "disk capacity"}},
    };
    for (const auto &c : cases) {
        SystemFacts f = known;
        c.change(f);
        EXPECT_EQ(SystemInfoConfirmation::unknownFacts(f), c.unknown) << c.what;
    }
}
