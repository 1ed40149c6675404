#pragma once
// One stand-in per test suite: started before the suite's first test, pointed
// at by Settings and emptied before each test. A stand-in that did not come up
// fails each test rather than skipping it.
//
// Fixtures that add to SetUp call StandInSuite::SetUp() first and return when
// HasFatalFailure().
#include "autotests/support/StandIn.h"
#include <gtest/gtest.h>

class StandInSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_standIn = new StandIn();
        s_ready = s_standIn->start();
    }
    static void TearDownTestSuite()
    {
        delete s_standIn;
        s_standIn = nullptr;
        s_ready = false;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << "the stand-in did not start";
        s_standIn->applySettings();
        s_standIn->reset();
    }

    static inline StandIn *s_standIn = nullptr;
    static inline bool s_ready = false;
};
