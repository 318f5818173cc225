#include "services/transcription/engine/CallbackBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace callbackBoxTests {

using namespace kestrovane;

TEST(CallbackBoxTests, WithoutABoxProgressIsIgnoredEncodingStopsAndTheRunAborts)
{
    CallbackBox::progress(nullptr, 50);
    EXPECT_FALSE(CallbackBox::encoderBegin(nullptr));
    EXPECT_TRUE(CallbackBox::abort(nullptr));
}

TEST(CallbackBoxTests, ReportsOnlyRisingWholePercentsWithinRange)
{
    TranscriptionCancellation cancellation;
    std::vector<double> fractions;
    CallbackBox box(cancellation, [&fractions](double fraction) { fractions.push_back(fraction); });
    auto callbacks = box.callbacks();
    for (int percent : { 5, 3, 5, 120, 7 })
        callbacks.progress(callbacks.data, percent);
    EXPECT_EQ(fractions, (std::vector<double> { 0.05, 1.0 }));
    EXPECT_TRUE(callbacks.encoderBegin(callbacks.data));
    EXPECT_FALSE(callbacks.abort(callbacks.data));

    // The first report may be 0, clamped from below.
    std::vector<double> fromZero;
    CallbackBox clamped(cancellation, [&fromZero](double fraction) { fromZero.push_back(fraction); });
    clamped.report(-3);
    clamped.report(0);
    EXPECT_EQ(fromZero, std::vector<double> { 0.0 });
}

}
