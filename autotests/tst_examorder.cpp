// The exam order and the test-list rows built from the login reply's item lists.
#include <gtest/gtest.h>
#include "core/base/AppDelegate.h"
#include "core/base/ExamOrder.h"
#include "core/base/ZevLogSender.h"

namespace {
// Builds a login rule map: EXAM_AUTO_ITEMS is always set, while EXAM_MANUAL_ITEMS is added only
// when the manual list is non-empty, so rule({1008}) yields a one-key map.
QVariantMap rule(const QVariantList &autoItems, const QVariantList &manual = {})
{
    QVariantMap r{{QStringLiteral("EXAM_AUTO_ITEMS"), autoItems}};
    if (!manual.isEmpty()) r.insert(QStringLiteral("EXAM_MANUAL_ITEMS"), manual);
    return r;
}
// Every code from 1001 to 1038 inclusive (38 codes), so each model case starts from the full list
// and only the model filter removes anything.
QVariantList allCodes()
{
    QVariantList l;
    for (int c = 1001; c <= 1038; ++c) l << c;
    return l;
}
const QString kIntel = QStringLiteral("Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz");
const QString kM1 = QStringLiteral("Apple M1");
}   // namespace

// The three audio codes 1004, 1005 and 1006 sit together without separators, and each closing row
// (QuarrowCosmetics, ContactPage, WarrantyPage) follows its own separator.
TEST(ExamOrder, RowsAndStatesForMacBookPro)
{
    AppDelegate::shared().resetForTesting();
    ExamOrder::setExamOrder(rule({1001, 1004, 1005, 1006, 1008}), QStringLiteral("MacBookPro16,1"), kIntel);
    const AppDelegate &d = AppDelegate::shared();
    EXPECT_EQ(d.allKeys,
              (QStringList{"Keyboard", "separator", "Microphone", "LeftSpeaker", "RightSpeaker", "separator", "USB",
                           "separator", "QuarrowCosmetics", "separator", "ContactPage", "separator", "WarrantyPage"}));
    // checkKeys runs parallel to allKeys, 13 entries each: -3 on every separator row and -1 on
    // every item row.
    EXPECT_EQ(d.checkKeys, (QList<int>{-1, -3, -1, -1, -1, -3, -1, -3, -1, -3, -1, -3, -1}));
    EXPECT_EQ(d.TestOrderArray.value(), (QList<int>{1001, 1004, 1005, 1006, 1008}));
    EXPECT_EQ(d.TestCount.value(), 5);
    EXPECT_EQ(d.TestDictionary.value("USB"), 1008);
    // QuarrowCosmetics maps to 1000 in TestDictionary even though 1000 is not in TestOrderArray.
    EXPECT_EQ(d.TestDictionary.value("QuarrowCosmetics"), 1000);
}

TEST(ExamOrder, SeparatorsBetweenAudioCodesOnlyWhenNotAdjacentAudio)
{
    // Takes only the first codes.size()+2 rows, which is enough to see every separator placed
    // among the given codes.
    auto keys = [](QList<int> codes) { return ExamOrder::buildRows(codes).keys.mid(0, codes.size() + 2); };
    // USB (1008) is not audio, so it is fenced off by a separator on each side: Microphone,
    // separator, USB, separator, RightSpeaker.
    EXPECT_EQ(keys({1004, 1008, 1006}).mid(0, 5),
              (QStringList{"Microphone", "separator", "USB", "separator", "RightSpeaker"}));
    // Two audio codes given next to each other stay joined even in reverse order, and the
    // separator comes only after them.
    EXPECT_EQ(keys({1006, 1004}).mid(0, 3), (QStringList{"RightSpeaker", "Microphone", "separator"}));
}

TEST(ExamOrder, ModelRules)
{
    struct Case {
        const char *model;
        QString cpu;
        QList<int> gone;   // must be absent
        QList<int> kept;   // must be present
    };
    const QList<int> macBookOnly{1014, 1001, 1002, 1019, 1024, 1025, 1026, 1028, 1021, 1022, 1038};
    const QList<int> screenAndAudio{1003, 1004, 1005, 1006, 1013, 1020, 1007};
    const Case cases[] = {
        {"MacBookAir10,1", kIntel, {1016, 1020}, {1001, 1014, 1003}},
        {"MacBookPro17,1", kIntel, {1016, 1020}, {1001}},
        {"MacBookPro18,3", QStringLiteral("Apple M1 Pro"), {1016, 1020}, {1001}},
        {"MacBookPro16,1", kIntel, {}, {1016, 1020, 1001, 1014, 1038}},
        {"Macmini8,1", kIntel, macBookOnly + screenAndAudio, {1008, 1016, 1017}},
        {"MacPro7,1", kIntel, macBookOnly + screenAndAudio, {1008, 1015}},
        {"iMac19,1", kIntel, macBookOnly, screenAndAudio},
        // An iMac Pro is an iMac: it keeps its camera, audio, display and light sensor.
        {"iMacPro1,1", kIntel, macBookOnly, screenAndAudio},
    };
    // Each model is filtered from all 38 codes: every code in gone must be missing, every code in
    // kept present, and the never list is missing for all models.
    for (const Case &c : cases) {
        const QList<int> codes = ExamOrder::filterCodes(rule(allCodes()), QString::fromLatin1(c.model), c.cpu);
        for (int g : c.gone) EXPECT_FALSE(codes.contains(g)) << c.model << " keeps " << g;
        for (int k : c.kept) EXPECT_TRUE(codes.contains(k)) << c.model << " drops " << k;
        for (int never : {1009, 1029, 1030, 1031, 1032, 1033, 1034})
            EXPECT_FALSE(codes.contains(never)) << c.model << " keeps " << never;
    }
}

TEST(ExamOrder, ManualItemsFollowAutoItemsAndNonNumbersAreDropped)
{
    // Dropped entries: the string "x", the fraction 1012.5, the value too large for an int,
    // -1e300, infinity and NaN. The whole double 1013.0 is kept, and the manual items are appended
    // after the auto items.
    const QList<int> codes = ExamOrder::filterCodes(
        rule({1008, QStringLiteral("x"), 1012.5, 1017, 4294968304.0, -1e300, qInf(), qQNaN()}, {1013.0, 1008}),
        QStringLiteral("MacBookPro16,1"), kIntel);
    // filterCodes keeps the repeated 1008; repeats are removed later, by setExamOrder.
    EXPECT_EQ(codes, (QList<int>{1008, 1017, 1013, 1008}));
}

TEST(ExamOrder, CodeWithoutItemKeyIsLeftOutWithTrace)
{
    AppDelegate::shared().resetForTesting();
    ExamOrder::setExamOrder(rule({1008, 1036, 1000, 4242, 1017}), QStringLiteral("MacBookPro16,1"), kIntel);
    const AppDelegate &d = AppDelegate::shared();
    // 1036, 1000 and 4242 all leave the order, but only 4242's trace line is checked here.
    EXPECT_EQ(d.TestOrderArray.value(), (QList<int>{1008, 1017}));
    // No row is left with an empty key, and 1017 shows up as DiskSMART.
    EXPECT_EQ(d.allKeys.mid(0, 3), (QStringList{"USB", "separator", "DiskSMART"}));
    EXPECT_FALSE(d.allKeys.contains(QString()));
    EXPECT_EQ(d.checkKeys.size(), d.allKeys.size());
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    EXPECT_TRUE(lines.filter(QStringLiteral("Exam item 4242 has no item key")).size() == 1);
}

TEST(ExamOrder, DuplicateCodesAreKeptOnceWithTrace)
{
    AppDelegate::shared().resetForTesting();
    ExamOrder::setExamOrder(rule({1008, 1004, 1005, 1008, 1004}, {1017, 1005}), QStringLiteral("MacBookPro16,1"),
                            kIntel);
    const AppDelegate &d = AppDelegate::shared();
    // Each code keeps its first position, so the second 1008, the second 1004 and the manual 1005
    // vanish, and TestCount falls to 4.
    EXPECT_EQ(d.TestOrderArray.value(), (QList<int>{1008, 1004, 1005, 1017}));
    EXPECT_EQ(d.TestCount.value_or(-1), 4);
    EXPECT_EQ(d.allKeys.mid(0, 6),
              (QStringList{"USB", "separator", "Microphone", "LeftSpeaker", "separator", "DiskSMART"}));
    EXPECT_EQ(d.checkKeys.size(), d.allKeys.size());
    const QStringList lines = ZevLogSender::sharedInstance().queuedLines();
    // Each repeated code is traced once, no matter how many extra copies it has.
    EXPECT_EQ(lines.filter(QStringLiteral("Exam item 1008 is listed more than once")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Exam item 1005 is listed more than once")).size(), 1);
}

TEST(ExamOrder, NoRuleGivesOnlyClosingRows)
{
    AppDelegate::shared().resetForTesting();
    // With an empty rule, TestCount is 0 and the list holds only the three closing rows, each
    // after a separator.
    ExamOrder::setExamOrder({}, QStringLiteral("MacBookPro16,1"), kIntel);
    const AppDelegate &d = AppDelegate::shared();
    EXPECT_EQ(d.TestCount.value(), 0);
    EXPECT_EQ(d.allKeys,
              (QStringList{"separator", "QuarrowCosmetics", "separator", "ContactPage", "separator", "WarrantyPage"}));
    EXPECT_EQ(d.checkKeys, (QList<int>{-3, -1, -3, -1, -3, -1}));
}

TEST(ExamOrder, DefaultConfigHasElevenEntriesWithFanTarget)
{
    // The given address becomes item 1018's WEBSITE; the entries are keyed by code strings.
    const QVariantMap c = ExamOrder::defaultExamConfig(QStringLiteral("https://vendor.example/"));
    EXPECT_EQ(c.size(), 11);
    EXPECT_EQ(c.value("1015").toMap().value("SPEED_DIFFERENT_TARGET").toInt(), 0);
    EXPECT_EQ(c.value("1005").toMap().value("VOLUME").toDouble(), 0.6);
    EXPECT_EQ(c.value("1018").toMap().value("WEBSITE").toString(), QStringLiteral("https://vendor.example/"));
}
