#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::signalJourneyTests {
namespace {

namespace fs = std::filesystem;
using test::JourneyDesktop;
using Widget = nlohmann::json;

// How long a process asked to end by SIGTERM may take: the stop and save of a recording, the end of
// an export and the drafts all fit well within it.
constexpr auto endLimit = std::chrono::seconds(5);

// The seconds of the recording bar's "MM:SS"; nothing for any other text ("Starting…").
std::optional<int> elapsedSeconds(const Widget& status)
{
    const auto shown = status.value("accessibleName", std::string());
    if (shown.size() != 5 || shown[2] != ':')
        return std::nullopt;
    try {
        return std::stoi(shown.substr(0, 2)) * 60 + std::stoi(shown.substr(3, 2));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Starts a display recording from the toolbar, without a countdown, and waits until the bar has
// shown the seconds given.
void recordFor(JourneyDesktop& desktop, int seconds)
{
    auto& driver = desktop.driver();
    ASSERT_TRUE(driver.waitFor("home_mode_record")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("home_mode_record"));
    ASSERT_TRUE(driver.waitFor("homeModeSelection_record"));
    ASSERT_TRUE(desktop.click("home_capture_display"));
    ASSERT_TRUE(desktop.startBeside({ "xlogo", "-geometry", "300x300+700+200" }, "xlogo"));
    auto reached = driver.waitFor("recordingOverlay_status", [seconds](const Widget& shown) { return elapsedSeconds(shown) >= seconds; });
    ASSERT_TRUE(reached) << "the bar never showed " << seconds << " s; shown: " << driver.shownNames();
    test::expectDrawn(desktop, "recording", "recordingOverlay_status");
}

// Every entry of the folder, hidden ones included.
std::vector<fs::path> entriesOf(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        entries.push_back(entry.path());
    return entries;
}

// The length of a movie as ffprobe reads it; none when it reads none.
std::optional<double> movieSeconds(JourneyDesktop& desktop, const fs::path& movie)
{
    desktop.run({ "ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie.string() }, "probe");
    const auto text = test::readFile(desktop.outputFolder() / "probe.log");
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void expectEndWithin(JourneyDesktop& desktop, std::chrono::milliseconds limit)
{
    test::expectEndedCleanly(desktop.endApplication(SIGTERM, limit), desktop.outputFolder() / "application.log",
        std::to_string(limit.count()) + " ms after SIGTERM");
}

}

// A logout or `systemctl stop` while a recording runs: the application stops the recording, keeps it
// in the videos folder as "Stop Recording and Quit" would, named as the file-name setting names
// recordings, and exits without asking; the next launch tells where the recording went.
TEST(SignalJourney, SigtermWhileRecordingKeepsTheMovieInTheVideosFolderAndExits)
{
    JourneyDesktop desktop("signal-recording");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    recordFor(desktop, 3);
    if (HasFatalFailure())
        return;
    expectEndWithin(desktop, endLimit);

    const auto kept = entriesOf(desktop.home() / "Videos" / "Kestrovane");
    ASSERT_EQ(kept.size(), 1u) << "the videos folder does not hold the one recording";
    // The setting's default name, then the date and time, as every recording is named.
    EXPECT_TRUE(std::regex_match(kept[0].filename().string(), std::regex("Kestrovane_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.mov")))
        << kept[0];
    const auto seconds = movieSeconds(desktop, kept[0]);
    ASSERT_TRUE(seconds) << "ffprobe reads no length of " << kept[0];
    EXPECT_GE(*seconds, 2.5);

    ASSERT_TRUE(desktop.startApplication());
    const std::string told = "Kestrovane was closed while recording. The recording was kept as \u201C" + kept[0].filename().string() + "\u201D in "
        + kept[0].parent_path().string() + ".";
    auto notice = desktop.driver().waitFor("qt_msgbox_informativelabel", [&](const Widget& shown) { return shown.value("text", "") == told; });
    ASSERT_TRUE(notice) << "the next launch did not tell of the kept recording; shown: " << desktop.driver().shownNames();
    test::expectDrawn(desktop, "kept-recording-notice", "qt_msgbox_informativelabel");
    desktop.xdotool({ "key", "Return" });
    EXPECT_TRUE(desktop.driver().waitUntilGone("qt_msgbox_informativelabel"));
}

// The same during an export: the export stops without leaving its partial file, the editor's unsaved
// edits stay as a draft for the next launch, and the application exits without asking.
TEST(SignalJourney, SigtermDuringAnExportLeavesNoPartialFileKeepsTheEditsAsADraftAndExits)
{
    JourneyDesktop desktop("signal-export");
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson());
    auto& driver = desktop.driver();
    recordFor(desktop, 8);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(desktop.click("recordingOverlay_stop"));
    ASSERT_TRUE(driver.waitFor("editorPreview_canvas")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("bgMode_color"));
    ASSERT_TRUE(desktop.click("colorBackground_solid_derived_3"));

    const auto documents = desktop.home() / "Documents";
    ASSERT_TRUE(entriesOf(documents).empty());
    ASSERT_TRUE(desktop.click("editorToolbar_export"));
    ASSERT_TRUE(desktop.click("exportSheet_format_mp4")) << "shown: " << driver.shownNames();
    ASSERT_TRUE(desktop.click("exportSheet_primary"));
    ASSERT_TRUE(desktop.click("fileNameEdit")) << "no save panel: " << driver.shownNames();
    desktop.xdotool({ "key", "ctrl+a" });
    desktop.xdotool({ "type", "--delay", "15", (documents / "Signal.mp4").string() });
    desktop.xdotool({ "key", "Return" });
    auto progress = driver.waitFor("exportSheet_progress");
    const auto exporting = std::chrono::steady_clock::now();
    ASSERT_TRUE(progress) << "the export never showed its progress; shown: " << driver.shownNames();
    // The sheet as a person sees it while it exports; its bar alone is one flat track at first.
    test::expectDrawn(desktop, "exporting", "exportSheet_root");
    // One second into the export, as the scenario has it.
    std::this_thread::sleep_until(exporting + std::chrono::seconds(1));
    ASSERT_TRUE(driver.find("exportSheet_completed").empty()) << "the export ended before the signal came";
    expectEndWithin(desktop, endLimit);

    EXPECT_EQ(entriesOf(documents), std::vector<fs::path> {}) << "the export left a file behind";
    std::vector<fs::path> drafts;
    for (const auto& support : entriesOf(desktop.home() / ".local/share"))
        for (const auto& draft : entriesOf(support / "Drafts"))
            drafts.push_back(draft);
    EXPECT_FALSE(drafts.empty()) << "no draft kept the unsaved edits";
}

}
