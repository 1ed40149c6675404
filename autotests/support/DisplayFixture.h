#pragma once
// The display item's tests, offscreen and on a real X screen: what the
// brightness reads, and what the end of the dead-pixel test must leave.
#include "autotests/support/ItemPageFixture.h"
#include "platform/DisplayBrightness.h"
#include <optional>

class DisplayFixture : public ItemPageFixture {
protected:
    static std::optional<float> brightnessNow()
    {
        DisplayBrightness *d = Platform::find<DisplayBrightness>();
        return d ? d->brightness().value : std::nullopt;
    }

    // Once the window has closed after the black screen: the verdict on the
    // row and the page, the brightness as before, and the result as the
    // exam's newest update (updates counts the updates sent so far).
    static void expectVerdictReported(const ItemPage *p, bool markLeft, std::optional<float> before, int &updates,
                                      const char *context = "")
    {
        EXPECT_EQ(row("Display"), markLeft ? 0 : 1) << context;
        EXPECT_EQ(p->status(), markLeft ? "Failed" : "Passed");
        EXPECT_EQ(brightnessNow(), before) << "the brightness reads as before afterwards";
        ++updates;   // the result (not tested is not sent)
        ASSERT_TRUE(s_standIn->waitForRequests("/api/app/exam/update", updates));
        const auto last = UiExam::examUpdateOf(s_standIn->requests("/api/app/exam/update").last().toObject());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->itemId, 1013);
        EXPECT_EQ(last->result, markLeft ? 0 : 1);
    }
};
