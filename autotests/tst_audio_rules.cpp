// The tone-run rules of the microphone, speaker and headphone items, and the
// microphone-and-speakers item's row decisions and exam log, without sound.
#include "tests/audio_camera/MicrophoneSpeakerCheck.h"
#include "tests/audio_camera/ToneItemSteps.h"
#include "tests/audio_camera/ToneRun.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
const QList<int> Tones{500, 1000, 2000, 5000, 8000, 12000};
const ToneRun::Rules Speakers{5, 4, 100.0};
const ToneRun::Rules Headphones{5, 3, 100.0};

// Plays a whole run: readings[c][t] readings of hz[c][t] while tone t plays on channel c.
ToneRun::Evaluation play(ToneRun &run, const std::array<std::array<int, 6>, 2> &counts,
                         const std::function<float(int channel, int tone)> &hz = {})
{
    run.begin();
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 6; ++t) {
            EXPECT_EQ(run.fileNumber(), t);
            EXPECT_EQ(run.channel(), c == 0 ? ToneRun::Left : ToneRun::Right);
            for (int i = 0; i < counts[c][t]; ++i) run.reading(hz ? hz(c, t) : float(Tones[t]), 0.3f);
            run.toneEnded(nullptr);
        }
    EXPECT_FALSE(run.running());
    return run.evaluate();
}
}   // namespace

TEST(ToneRun, ReadingsRoundToEvenHertzAndBandsIncludeTheirBounds)
{
    const struct {
        float hz;
        const char *key;
    } keys[] = {{999.948f, "1000"}, {1001.294f, "1002"}, {999.0f, "1000"}, {1001.0f, "1002"}, {499.3f, "500"}};
    for (const auto &k : keys) EXPECT_EQ(ToneRun::hitKey(k.hz), k.key) << k.hz;
    ToneRun run(Tones, Speakers);
    EXPECT_TRUE(run.inBand(600.0f, ToneRun::Left));
    EXPECT_TRUE(run.inBand(400.0f, ToneRun::Right));
    EXPECT_FALSE(run.inBand(600.01f, ToneRun::Left));
    EXPECT_FALSE(run.inBand(650.0f, ToneRun::Left));
    EXPECT_FALSE(run.inBand(3000.0f, ToneRun::Left));
    EXPECT_FALSE(run.inBand(1000.0f, 0.5f));   // neither channel
}

TEST(ToneRun, ChannelsPassWithEnoughTonesOfFiveHits)
{
    const struct {
        ToneRun::Rules rules;
        std::array<int, 6> left, right;
        bool leftPassed, rightPassed;
    } cases[] = {
        {Speakers, {5, 5, 5, 5, 0, 0}, {5, 5, 5, 0, 0, 0}, true, false},
        {Speakers, {5, 5, 5, 4, 9, 0}, {7, 7, 7, 7, 7, 7}, true, true},
        {Speakers, {5, 5, 5, 4, 0, 0}, {0, 0, 0, 0, 0, 0}, false, false},   // 4 hits do not count
        {Headphones, {5, 5, 5, 0, 0, 0}, {5, 5, 0, 0, 0, 0}, true, false},
        {Headphones, {5, 5, 5, 0, 0, 0}, {0, 0, 0, 5, 5, 5}, true, true},
    };
    for (const auto &c : cases) {
        ToneRun run(Tones, c.rules);
        const ToneRun::Evaluation e = play(run, {c.left, c.right});
        EXPECT_EQ(e.leftPassed, c.leftPassed);
        EXPECT_EQ(e.rightPassed, c.rightPassed);
    }
}

// A reading of one tone taken while another plays is no hit for either.
TEST(ToneRun, HitsCountOnlyForTheTonePlaying)
{
    ToneRun run(Tones, Speakers);
    // Every tone's readings name the next tone: in band, but never the one playing.
    const ToneRun::Evaluation e =
        play(run, {{{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}}}, [](int, int t) { return float(Tones[(t + 1) % 6]); });
    EXPECT_FALSE(e.leftPassed);
    EXPECT_FALSE(e.rightPassed);
    for (const int n : e.leftHits) EXPECT_EQ(n, 0);
    EXPECT_EQ(e.traceLines.size(), 108);
    EXPECT_EQ(e.traceLines.first(), "LeftFrequencyArray: 1000");
    EXPECT_EQ(e.traceLines.last(), "RightFrequencyArray: 500");
}

TEST(ToneRun, PeakLevelsPerToneAndReadingsWhileDropped)
{
    ToneRun run(Tones, Headphones);
    run.begin();
    run.reading(1000.0f, 0.2f);
    run.reading(1000.0f, 0.7f);
    run.reading(1000.0f, 0.4f);
    float peak = 0.0f;
    EXPECT_TRUE(run.toneEnded(&peak));
    EXPECT_FLOAT_EQ(peak, 0.7f);
    run.setDropReadings(true);   // the headphones are out
    run.reading(1000.0f, 0.9f);
    EXPECT_EQ(run.readingCount(ToneRun::Left), 3);
    run.toneEnded(&peak);
    EXPECT_FLOAT_EQ(peak, 0.0f);
    // A new run starts from nothing, on the left.
    run.begin();
    EXPECT_EQ(run.readingCount(ToneRun::Left), 0);
    EXPECT_EQ(run.labelIndex(), 0);
}

TEST(MicrophoneSpeakerCheck, RowsFollowTheirChannelsInTheReportOrder)
{
    using namespace MicrophoneSpeakerCheck;
    const QMap<QString, int> all{{Microphone, -1}, {LeftSpeaker, -1}, {RightSpeaker, -1}};
    const auto text = [](const QList<ItemSession::RowResult> &rows) {
        QStringList out;
        for (const auto &r : rows)
            out << (r.verdict == ItemVerdict::Pass   ? "Done "
                    : r.verdict == ItemVerdict::Fail ? "Fail "
                                                     : "N/A ")
                       + r.key;
        return out;
    };
    constexpr ItemVerdict P = ItemVerdict::Pass, F = ItemVerdict::Fail, N = ItemVerdict::NotAvailable;
    const struct {
        ItemVerdict left, right;
        QMap<QString, int> rows;
        QStringList expected;
    } cases[] = {
        {P, F, all, {"Done LeftSpeaker", "Done Microphone", "Fail RightSpeaker"}},
        {F, F, all, {"Fail LeftSpeaker", "Fail RightSpeaker", "Fail Microphone"}},
        {F, P, {{Microphone, -1}}, {"Done Microphone"}},
        {P, P, {{LeftSpeaker, 1}, {RightSpeaker, -1}}, {"Done RightSpeaker"}},
        // A channel not proven either way leaves its row, and the microphone
        // unless the other channel was heard, not available.
        {F, N, all, {"Fail LeftSpeaker", "N/A RightSpeaker", "N/A Microphone"}},
        {N, P, all, {"Done RightSpeaker", "Done Microphone", "N/A LeftSpeaker"}},
        {N, N, all, {"N/A LeftSpeaker", "N/A RightSpeaker", "N/A Microphone"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(rowResults(c.left, c.right, c.rows)), c.expected) << c.expected.join(", ").toStdString();
    // The time-out with no run under way fails each item once.
    EXPECT_EQ(text(timeOutRows()), (QStringList{"Fail Microphone", "Fail LeftSpeaker", "Fail RightSpeaker"}));
    EXPECT_EQ(timeOutRows().first().logName, "Microphone");
    EXPECT_EQ(rowResults(P, F, all).first().logName, "Left Speaker");
}

// A channel fails only when every one of its tones was played in full and
// captured over; heard, it passes whatever else; the headphone row needs both.
TEST(ToneItemSteps, AChannelFailsOnlyOnEveryToneItPlayedAndCaptured)
{
    constexpr ItemVerdict P = ItemVerdict::Pass, F = ItemVerdict::Fail, N = ItemVerdict::NotAvailable;
    const struct {
        const char *name;
        ToneItemSteps::Channel channel;
        ItemVerdict verdict;
    } channels[] = {
        {"heard", {true, 6, 6}, P},
        {"heard before its last tones played", {true, 6, 4}, P},
        {"not heard, every tone played and captured", {false, 6, 6}, F},
        {"not heard, one tone not played or not captured", {false, 6, 5}, N},
        {"not heard, nothing played", {false, 6, 0}, N},
        {"no tones at all", {false, 0, 0}, N},
    };
    for (const auto &c : channels) EXPECT_EQ(ToneItemSteps::channelVerdict(c.channel), c.verdict) << c.name;
    const struct {
        ItemVerdict left, right, row;
    } headphone[] = {{P, P, P}, {P, F, F}, {F, P, F}, {F, N, F}, {N, F, F}, {P, N, N}, {N, P, N}, {N, N, N}};
    for (const auto &h : headphone)
        EXPECT_EQ(ToneItemSteps::bothChannels(h.left, h.right), h.row) << int(h.left) << " " << int(h.right);
}

TEST(MicrophoneSpeakerCheck, ExamLogHoldsEveryTonesPeakLevel)
{
    const QVariantMap levels{{"Left Frequency 0", 0.25}, {"Right Frequency 5", 0.5}};
    const QVariantMap p = MicrophoneSpeakerCheck::examLogParameters(levels, "C02SERIAL", "tok");
    EXPECT_EQ(p.value("EXAM").toString(), "Microphone and Speaker");
    EXPECT_EQ(p.value("IMEI").toString(), "C02SERIAL");
    EXPECT_EQ(p.value("EXAM_TOKEN").toString(), "tok");
    EXPECT_FALSE(p.contains("RESULT"));
    const QJsonArray log = QJsonDocument::fromJson(p.value("EXAM_LOG_JSON").toString().toUtf8()).array();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    EXPECT_EQ(entry.value("EXAM").toString(), "Microphone_Log");
    EXPECT_EQ(entry.value("RESULT").toString("x"), "");
    EXPECT_EQ(entry.value("REASON").toString("x"), "");
    const QJsonObject data = entry.value("DATA").toArray().first().toObject().value("Microphone_Log").toObject();
    EXPECT_EQ(data.value("Left Frequency 0").toDouble(), 0.25);
    EXPECT_EQ(data.value("Right Frequency 5").toDouble(), 0.5);
}

// Where the page goes without a result: Skip on the remove-headphones sheet
// (the first untested row after the group, the group's own rows passed
// over), and the hand-over when it appears with every present row tested
// (one row: the row two below it; more: the first untested row after the
// first present one). The last two rows are never a target.
TEST(MicrophoneSpeakerCheck, SkipAndAllTestedGoToTheFirstUntestedRowAfterTheGroup)
{
    struct Case {
        const char *name;
        QStringList keys;
        QList<int> states;
        int afterSkip;
        int allTested;
    };
    const QStringList three{"Keyboard", "",          "Microphone", "LeftSpeaker",   "RightSpeaker", "", "Camera",
                            "",         "Headphone", "",           "Questionnaire", "End"};
    const QList<Case> cases{
        // Untested group, camera untested: Skip lands on the camera, not on the last row + 2.
        {"untested group", three, {1, -3, -1, -1, -1, -3, -1, -3, -1, -3, -1, -1}, 6, -1},
        // The camera already done: the headphones.
        {"camera done", three, {1, -3, -1, -1, -1, -3, 1, -3, -1, -3, -1, -1}, 8, -1},
        // Every row tested: both go to the first untested row after the group.
        {"all tested", three, {1, -3, 1, 0, 1, -3, 1, -3, -1, -3, -1, -1}, 8, 8},
        // Nothing untested before the last two rows: nowhere.
        {"nothing left", three, {1, -3, 1, 1, 1, -3, 1, -3, 0, -3, -1, -1}, -1, -1},
        // One row tested, others not: no hand-over at appearance.
        {"partly tested", three, {1, -3, 1, -1, 1, -3, -1, -3, -1, -3, -1, -1}, 6, -1},
        // Only the microphone in the exam: its row + 2 at appearance, whatever it holds.
        {"microphone alone",
         {"Keyboard", "", "Microphone", "", "Camera", "", "Questionnaire", "End"},
         {1, -3, 0, -3, 1, -3, -1, -1},
         -1,
         4},
        // The rows not side by side: the scan starts after the first present one.
        {"apart",
         {"Microphone", "", "Camera", "", "LeftSpeaker", "", "Headphone", "", "Questionnaire", "End"},
         {1, -3, -1, -3, 1, -3, -1, -3, -1, -1},
         2,
         2},
        // No row of the group: nowhere.
        {"absent", {"Keyboard", "", "Camera", "", "Questionnaire", "End"}, {-1, -3, -1, -3, -1, -1}, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MicrophoneSpeakerCheck::rowAfterSkip(c.keys, c.states), c.afterSkip);
        EXPECT_EQ(MicrophoneSpeakerCheck::rowWhenAllTested(c.keys, c.states), c.allTested);
    }
}
