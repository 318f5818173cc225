#include "app/capture/permissions/CapturePermissionService.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/X11ScreenReadability.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

namespace kestrovane::capturePermissionServiceTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using ProbeKind = ScreenCapturePermissionProbeResult::Kind;

std::string failureCode(const ScreenCapturePermissionProbeResult& result)
{
    try {
        std::rethrow_exception(result.error);
    } catch (const Error& error) {
        return error.code();
    } catch (const std::exception& error) {
        return error.what();
    }
}

}

TEST(CapturePermissionServiceTests, OnlyTheRefusalCodesOfTheTwoCaptureDomainsArePermissionRefusals)
{
    const struct {
        const char* domain;
        std::int64_t code;
        bool denied;
    } cases[] = {
        { CaptureStreamError::captureDomain, -3801, true },
        { CaptureStreamError::captureDomain, -3852, true },
        { CaptureStreamError::captureDomain, -3815, false },
        { CaptureStreamError::captureDomain, 0, false },
        { CapturePermissionService::screenCaptureKitDomain, -3852, true },
        { CapturePermissionService::screenCaptureKitDomain, -3801, false },
        { "com.kestrovane.ScreenCaptureCallback", -3852, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.domain) + " " + std::to_string(testCase.code));
        EXPECT_EQ(CapturePermissionService::isScreenCapturePermissionDenied(CaptureStreamError(testCase.domain, testCase.code, "x")),
            testCase.denied);
    }
    EXPECT_FALSE(CapturePermissionService::isScreenCapturePermissionDenied(Error("com.kestrovane.capture.-3801", "x")));
    EXPECT_FALSE(CapturePermissionService::isScreenCapturePermissionDenied(std::runtime_error("-3801")));
}

TEST(CapturePermissionServiceTests, TheScreenProbeTurnsEveryContentErrorIntoAResult)
{
    const struct {
        const char* name;
        std::function<void()> content;
        ProbeKind kind;
        std::string code;
    } cases[] = {
        { "content", [] { }, ProbeKind::granted, "" },
        { "a refusal", [] { throw CaptureStreamError(CaptureStreamError::captureDomain, -3801, "Refused"); }, ProbeKind::denied, "" },
        { "no display", [] { throw CaptureStreamError(CaptureStreamError::captureDomain, -3815, "No display"); }, ProbeKind::failed,
            "com.kestrovane.capture.-3815" },
        { "something else", [] { throw std::runtime_error("broken"); }, ProbeKind::failed, "broken" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::pair<bool, bool>> requests;
        const auto result = CapturePermissionService::probeScreenCapturePermission([&](bool excludingDesktop, bool onScreenOnly) {
            requests.emplace_back(excludingDesktop, onScreenOnly);
            testCase.content();
            return X11ShareableContent {};
        });
        EXPECT_EQ(result.kind, testCase.kind);
        EXPECT_EQ(requests, (std::vector<std::pair<bool, bool>> { { false, true } }));
        if (testCase.kind == ProbeKind::failed)
            EXPECT_EQ(failureCode(result), testCase.code);
        else
            EXPECT_FALSE(result.error);
    }
}

TEST(CapturePermissionServiceTests, OnAnXServerTheScreenIsGrantedAndWithoutOneTheProbeFailsWithoutARefusal)
{
    // Kept through both: the connection it keeps to the first server must not answer for the display
    // named next.
    X11ScreenReadability readability;
    {
        PrivateXServer server;
        if (!server.started()) {
            if (runningInCI())
                FAIL() << server.failure();
            GTEST_SKIP() << server.failure();
        }
        EXPECT_EQ(CapturePermissionService::probeScreenCapturePermission().kind, ProbeKind::granted);
        EXPECT_EQ(CapturePermissionService::probeScreenReadable(readability).kind, ProbeKind::granted);
    }
    ScopedEnvironment environment;
    environment.set("DISPLAY", ":65000");
    // The probe that lists nothing answers as the one that lists the windows.
    for (const auto& [name, result] : { std::pair { "listing", CapturePermissionService::probeScreenCapturePermission() },
             std::pair { "one pixel", CapturePermissionService::probeScreenReadable(readability) } }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(result.kind, ProbeKind::failed);
        EXPECT_EQ(failureCode(result), "com.kestrovane.capture.-3815");
    }
}

TEST(CapturePermissionServiceTests, DeviceAccessMapsToThePermissionResults)
{
    EXPECT_EQ(CapturePermissionService::requestMicrophoneAccessIfNeeded(false, [] {
        ADD_FAILURE() << "an unsupported microphone needs no sound server";
        return DeviceAccess::granted;
    }),
        MicrophonePermissionResult::unsupported);
    const struct {
        DeviceAccess access;
        MicrophonePermissionResult microphone;
        CameraPermissionResult camera;
    } cases[] = {
        { DeviceAccess::granted, MicrophonePermissionResult::granted, CameraPermissionResult::granted },
        { DeviceAccess::denied, MicrophonePermissionResult::denied, CameraPermissionResult::denied },
        { DeviceAccess::unavailable, MicrophonePermissionResult::unsupported, CameraPermissionResult::granted },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.access));
        EXPECT_EQ(CapturePermissionService::requestMicrophoneAccessIfNeeded(true, [&] { return testCase.access; }), testCase.microphone);
        EXPECT_EQ(CapturePermissionService::requestCameraAccessIfNeeded([&] { return testCase.access; }), testCase.camera);
    }
}

TEST(CapturePermissionServiceTests, TheMicrophoneIsGrantedWhenTheSoundServerAndItsSourceAnswer)
{
    {
        PrivateSoundServer server;
        if (!server.started()) {
            if (runningInCI())
                FAIL() << server.failure();
            GTEST_SKIP() << server.failure();
        }
        EXPECT_EQ(probeAudioInputAccess(), DeviceAccess::granted);
        EXPECT_EQ(CapturePermissionService::requestMicrophoneAccessIfNeeded(true), MicrophonePermissionResult::granted);
    }
    ScopedEnvironment environment;
    environment.set("PULSE_SERVER", "unix:/nonexistent/kestrovane-sound");
    EXPECT_EQ(probeAudioInputAccess(), DeviceAccess::unavailable);
}

TEST(CapturePermissionServiceTests, TheCameraIsDeniedOnlyWhenEveryVideoNodeRefusesAccess)
{
    TemporaryDirectory devices;
    ::chmod(devices.path().c_str(), 0755);
    EXPECT_EQ(probeCameraAccess(devices.path()), DeviceAccess::granted) << "no node refuses";
    std::filesystem::create_symlink(devices / "missing", devices / "video1");
    EXPECT_EQ(probeCameraAccess(devices.path()), DeviceAccess::granted) << "a vanished node is no refusal";
    std::filesystem::remove(devices / "video1");
    {
        std::ofstream node(devices / "video0");
    }
    ::chmod((devices / "video0").c_str(), 0);
    // Root opens anything, so the refusal is checked as an ordinary user.
    const auto end = runInChild([&] {
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            throw std::runtime_error("no ordinary user");
        if (probeCameraAccess(devices.path()) != DeviceAccess::denied)
            throw std::runtime_error("not denied");
    });
    EXPECT_TRUE(end.finished()) << end.exitCode;
    EXPECT_EQ(CapturePermissionService::requestCameraAccessIfNeeded([&] { return probeCameraAccess(devices.path()); }),
        ::geteuid() == 0 ? CameraPermissionResult::granted : CameraPermissionResult::denied);
}

}
