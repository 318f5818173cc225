#include "app/capture/errors/RecordingErrorMapper.h"
#include "app/capture/permissions/CapturePermissionService.h"
#include "platform/capture/CaptureStreamError.h"

#include <gtest/gtest.h>

namespace kestrovane::recordingErrorMapperTests {

using namespace kestrovane;

namespace {

using Reason = RecordingErrorMapper::UnexpectedStopReason;

constexpr const char* permissionText = "Screen Recording access is off. Allow it in Settings and restart Kestrovane.";

RecordingErrorMapper mapperWithPermissionText()
{
    return RecordingErrorMapper { [] { return std::string(permissionText); } };
}

}

TEST(RecordingErrorMapperTests, AStreamErrorMapsToItsStopReason)
{
    const std::string streamDomain = CaptureStreamError::captureDomain;
    const struct {
        const char* name;
        std::string domain;
        std::int64_t code;
        bool isPermissionDenied;
        Reason expected;
    } cases[] = {
        { "user stopped", streamDomain, -3817, false, Reason::userStopped },
        { "system stopped", streamDomain, -3821, false, Reason::systemStopped },
        { "another stream code", streamDomain, -3815, false, Reason::unexpected },
        { "zero", streamDomain, 0, false, Reason::unexpected },
        { "the user-stopped code of another domain", "com.kestrovane.ScreenCaptureCallback", -3817, false, Reason::unexpected },
        { "the system-stopped code of the other framework", CapturePermissionService::screenCaptureKitDomain, -3821, false, Reason::unexpected },
        { "a permission flag wins over the user-stopped code", streamDomain, -3817, true, Reason::permissionDenied },
        { "a permission flag wins over another domain", "NSPOSIXErrorDomain", 1, true, Reason::permissionDenied },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(RecordingErrorMapper::unexpectedStopReason(testCase.domain, testCase.code, testCase.isPermissionDenied), testCase.expected);
    }
}

TEST(RecordingErrorMapperTests, ThePermissionClassificationAndTheMapperShareOneStreamDomain)
{
    const CaptureStreamError refused(CaptureStreamError::captureDomain, CaptureStreamError::userDeclined, "declined");
    const bool denied = CapturePermissionService::isScreenCapturePermissionDenied(refused);
    EXPECT_TRUE(denied);
    EXPECT_EQ(RecordingErrorMapper::unexpectedStopReason(refused.domain(), refused.number(), denied), Reason::permissionDenied);

    const CaptureStreamError stopped(CaptureStreamError::captureDomain, CaptureStreamError::systemStopped, "stopped");
    EXPECT_EQ(RecordingErrorMapper::unexpectedStopReason(stopped.domain(), stopped.number(),
                  CapturePermissionService::isScreenCapturePermissionDenied(stopped)),
        Reason::systemStopped);
}

TEST(RecordingErrorMapperTests, EachStopReasonHasItsNotice)
{
    const std::string saved = "The recording was saved. The capture session ended.";
    const std::string unexpected = "Recording stopped unexpectedly and couldn\u2019t be saved.";
    const struct {
        Reason reason;
        bool fileSaved;
        std::string expected;
    } cases[] = {
        { Reason::permissionDenied, true, saved + " " + permissionText },
        { Reason::userStopped, true, saved },
        { Reason::systemStopped, true, saved },
        { Reason::unexpected, true, saved },
        { Reason::permissionDenied, false, unexpected + " " + permissionText },
        { Reason::userStopped, false, "The recording stopped and couldn\u2019t be saved." },
        { Reason::systemStopped, false, unexpected },
        { Reason::unexpected, false, unexpected },
    };
    const auto mapper = mapperWithPermissionText();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(mapper.unexpectedStopNoticeMessage(testCase.reason, testCase.fileSaved), testCase.expected);
    }
}

TEST(RecordingErrorMapperTests, ThePermissionTextIsAskedForEachNotice)
{
    int asked = 0;
    const RecordingErrorMapper mapper { [&] { return "text " + std::to_string(++asked); } };
    EXPECT_EQ(mapper.unexpectedStopNoticeMessage(Reason::unexpected, false), "Recording stopped unexpectedly and couldn\u2019t be saved.");
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(mapper.unexpectedStopNoticeMessage(Reason::permissionDenied, false).ends_with(" text 1"));
    EXPECT_TRUE(mapper.unexpectedStopNoticeMessage(Reason::permissionDenied, true).ends_with(" text 2"));
}

}
