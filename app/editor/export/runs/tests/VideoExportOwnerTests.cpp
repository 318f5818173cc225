#include "app/editor/export/runs/VideoExportOwner.h"

#include <gtest/gtest.h>

using namespace kestrovane;

TEST(VideoExportOwner, EqualOnlyAsTheSameCaseWithEqualPayloads)
{
    const Uuid session = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const Uuid otherSession = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC96400");
    struct Case {
        const char* name;
        VideoExportOwner left;
        VideoExportOwner right;
        bool equal;
    };
    const Case cases[] = {
        { "the same sheet session", VideoExportOwner::exportSheet(session), VideoExportOwner::exportSheet(session), true },
        { "another sheet session", VideoExportOwner::exportSheet(session), VideoExportOwner::exportSheet(otherSession),
            false },
        { "the same automation run", VideoExportOwner::automation(7), VideoExportOwner::automation(7), true },
        { "another automation run", VideoExportOwner::automation(7), VideoExportOwner::automation(8), false },
        { "the largest run number", VideoExportOwner::automation(UINT64_MAX), VideoExportOwner::automation(UINT64_MAX),
            true },
        { "a sheet and a run, both zero", VideoExportOwner::exportSheet(Uuid()), VideoExportOwner::automation(0), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
        EXPECT_EQ(testCase.right == testCase.left, testCase.equal);
    }
}
