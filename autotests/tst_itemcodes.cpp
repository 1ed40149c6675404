#include <gtest/gtest.h>
#include "core/base/AppDelegate.h"
#include "core/base/TableRowToTabNum.h"
#include <iterator>

namespace {
// The item table the exam service and every edition share, codes 1000 to
// 1038; "" where a code has no key.
const char *const kSharedTable[] = {
    "QuarrowCosmetics",
    "Keyboard",
    "TouchPad",
    "Camera",
    "Microphone",
    "LeftSpeaker",
    "RightSpeaker",
    "Headphone",
    "USB",
    "Thunderbolt",
    "HDMI",
    "SDcard",
    "Bluetooth",
    "Display",
    "BatteryHealth",
    "Fan",
    "Temperature",
    "DiskSMART",
    "WiFi",
    "ForceTouch",
    "LightSensor",
    "TouchID",
    "KeyboardLed",
    "SystemInfo",
    "FiveFingerTouch",
    "LeftClick",
    "RightClick",
    "HeadphoneJack",
    "ChargePort",
    "TouchScreen",
    "MusicPlay",
    "BatteryTest",
    "LocationTest",
    "SiriTest",
    "BatteryManual",
    "",
    "",
    "",
    "TouchBar",
};
constexpr int kSharedLast = 1038;
}   // namespace

// Code to key covers exactly 1000 to the last code: the shared table, then
// any item added after it under a key of its own.
TEST(ItemCodes, CodeToKeyCoversTheTableExactly)
{
    static_assert(std::size(kSharedTable) == kSharedLast - 1000 + 1);
    for (int code = 1000; code <= kSharedLast; ++code)
        EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(code), kSharedTable[code - 1000]) << code;
    const int last = ItemCodes::lastCode();
    ASSERT_GE(last, kSharedLast);
    QStringList keys;
    for (int code = 1000; code <= last; ++code) keys << TableRowToTabNum::getExamKeyStringByExamID(code);
    for (int code = kSharedLast + 1; code <= last; ++code) {
        const QString key = keys[code - 1000];
        EXPECT_FALSE(key.isEmpty()) << code << " is inside the table";
        EXPECT_EQ(keys.count(key), 1) << code << " repeats " << key.toStdString();
    }
    for (int code : {last + 1, last + 2, 999, -1, 0, -1001})
        EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(code), "") << code;
}

// Key to code agrees for every keyed code from 1001 (36 entries with the
// shared table alone) and has -1 for the questionnaire.
TEST(ItemCodes, ReporterTableAgreesExceptForTheQuestionnaire)
{
    const auto table = ItemCodes::reporterCodeTable();
    int keyed = 0;
    for (int code = 1001; code <= ItemCodes::lastCode(); ++code) {
        const QString key = TableRowToTabNum::getExamKeyStringByExamID(code);
        if (key.isEmpty()) continue;
        ++keyed;
        EXPECT_EQ(table.value(key), code) << key.toStdString();
    }
    EXPECT_EQ(table.size(), keyed + 1);
    EXPECT_EQ(table.size(), 36 + (ItemCodes::lastCode() - kSharedLast));
    EXPECT_EQ(table.value("QuarrowCosmetics"), -1);
    EXPECT_FALSE(table.contains(""));
}

TEST(ItemCodes, TestDictionaryFromOrder)
{
    AppDelegate &d = AppDelegate::shared();
    d.resetForTesting();
    d.TestOrderArray = QList<int>{1001, 1002, 1002, 1035, 1036};
    TableRowToTabNum::setTestDictionary();
    EXPECT_EQ(d.TestDictionary.value("Keyboard"), 1001);
    EXPECT_EQ(d.TestDictionary.value("TouchPad"), 1002);
    EXPECT_EQ(d.TestDictionary.value(""), 1036);   // two keyless codes share the empty key
    EXPECT_EQ(d.TestDictionary.value("QuarrowCosmetics"), 1000);
    EXPECT_EQ(d.TestDictionary.size(), 4);

    d.resetForTesting();
    d.TestOrderArray = QList<int>{};
    TableRowToTabNum::setTestDictionary();
    EXPECT_EQ(d.TestDictionary.size(), 1);
    EXPECT_EQ(d.TestDictionary.value("QuarrowCosmetics"), 1000);
}

TEST(ItemCodes, TabIdentifiers)
{
    EXPECT_EQ(ItemCodes::tabIdentifierForKey("LeftSpeaker"), "MicrophoneAndSpeaker");
    EXPECT_EQ(ItemCodes::tabIdentifierForKey("Microphone"), "MicrophoneAndSpeaker");
    EXPECT_EQ(ItemCodes::tabIdentifierForKey("Fan"), "Fan");
}
