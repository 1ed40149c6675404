#include <gtest/gtest.h>
#include "core/base/AppDelegate.h"
#include "core/base/TableRowToTabNum.h"

TEST(ItemCodes, CodeToKeyCoversExactly1000To1038)
{
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1000), "QuarrowCosmetics");
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1001), "Keyboard");
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1002), "TouchPad");
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1017), "DiskSMART");
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1034), "BatteryManual");
    EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(1038), "TouchBar");
    for (int code : {1035, 1036, 1037, 999, 1039, -1, 0, -1001})
        EXPECT_EQ(TableRowToTabNum::getExamKeyStringByExamID(code), "") << code;
}

TEST(ItemCodes, ReporterTableAgreesExceptForTheQuestionnaire)
{
    const auto table = ItemCodes::reporterCodeTable();
    EXPECT_EQ(table.size(), 36);
    EXPECT_EQ(table.value("QuarrowCosmetics"), -1);
    for (int code = 1001; code <= 1038; ++code) {
        const QString key = TableRowToTabNum::getExamKeyStringByExamID(code);
        if (key.isEmpty()) continue;
        EXPECT_EQ(table.value(key), code) << key.toStdString();
    }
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
