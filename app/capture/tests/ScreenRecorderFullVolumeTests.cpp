#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TmpfsVolumeRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <string>

namespace kestrovane::screenRecorderFullVolumeTests {
namespace {

// The full-volume recorder's report: its "name=value" fields, apart by tabs.
std::map<std::string, std::string> fields(const std::string& line)
{
    std::map<std::string, std::string> found;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '\t');) {
        const auto equals = field.find('=');
        if (equals != std::string::npos)
            found[field.substr(0, equals)] = field.substr(equals + 1);
    }
    return found;
}

}

// A recording whose temporary recordings lie on a small volume of their own, while the whole screen
// changes at every frame. When the volume fills between two reads of its free space, the movie writer
// meets ENOSPC: the segment fails at once and takes no more frames, the next health tick stops the
// recording for the failed writer, and the movie is rescued playing up to about where the volume
// filled, ending at its last whole fragment so that it decodes to its end. When a read finds the volume nearly full, the recording stops for the disk and is saved. Both
// reads are of the recordings folder, and the person is told why it stopped.
TEST(ScreenRecorderFullVolume, ARecordingStopsByItselfAsItsVolumeFillsAndKeepsWhatItWrote)
{
    test::PrivateXServer screen { "320x240x24" };
    if (!screen.started()) {
        if (test::runningInCI())
            FAIL() << screen.failure();
        GTEST_SKIP() << screen.failure();
    }
    struct Case {
        const char* name;
        const char* freeSpace;
        std::map<std::string, std::string> expected;
    };
    const std::vector<Case> cases {
        { "the volume fills between two reads of its free space", "plenty",
            { { "autoStop", "writerFailure" }, { "writerErrno", "28" }, { "queuedAfterFailure", "0" }, { "outcome", "failed" },
                { "notice", "The disk is full: Kestrovane stopped the recording and kept what it had." }, { "kept", "rescued" },
                { "decodes", "yes" }, { "probedElsewhere", "0" } } },
        { "a read finds the volume almost full", "measured",
            { { "autoStop", "criticalDiskSpace" }, { "writerErrno", "none" }, { "queuedAfterFailure", "none" }, { "outcome", "saved" },
                { "notice", "Recording stopped and saved because your disk is almost full." }, { "kept", "saved" }, { "decodes", "yes" },
                { "probedElsewhere", "0" } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto run = test::TmpfsVolumeRun::run(std::size_t(1) << 20, [&](const std::filesystem::path& volume, test::VolumeObservations& seen) {
            const auto recordings = volume / "TemporaryRecordings";
            std::filesystem::create_directory(recordings);
            std::filesystem::permissions(recordings, std::filesystem::perms::owner_all);
            // A guard against a recorder that never stops by itself, not a measure of anything.
            const auto recorder = test::spawnReportingOnDescriptorThree(
                { test::environmentPath("KV_FULL_VOLUME_RECORDER").string(), recordings.string(), testCase.freeSpace }, {}, 180'000);
            if (recorder.pid < 0)
                return;
            // It ends by itself once it has reported.
            if (recorder.firstLine.empty())
                ::kill(recorder.pid, SIGKILL);
            seen["ended"] = test::waitForChild(recorder.pid).finished() ? "by itself" : "not by itself";
            seen["report"] = recorder.firstLine;
        });
        if (run.problem)
            GTEST_SKIP() << "no volume of its own for the recordings: " << *run.problem;
        EXPECT_FALSE(run.observations.contains("uncaught")) << run.observations["uncaught"];
        EXPECT_EQ(run.observations["ended"], "by itself");
        auto report = fields(run.observations["report"]);
        ASSERT_FALSE(report.empty()) << "the recorder did not report";
        for (const auto& [name, value] : testCase.expected)
            EXPECT_EQ(report[name], value) << name;
        const double written = std::stod(report["written"]);
        const double plays = std::stod(report["plays"]);
        EXPECT_GT(written, 0.5);
        // The kept movie loses at most the fragment that was being written.
        EXPECT_GE(plays, written - 1.2) << "written " << written;
        EXPECT_LE(plays, written + 0.1) << "written " << written;
    }
}

}
