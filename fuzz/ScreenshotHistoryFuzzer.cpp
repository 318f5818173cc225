#include "app/storage/history/ScreenshotError.h"
#include "app/storage/history/ScreenshotService.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"

using namespace kestrovane;

namespace {

std::vector<std::string> linesOf(std::string_view input)
{
    std::vector<std::string> lines;
    while (!input.empty()) {
        const auto end = input.find('\n');
        lines.emplace_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    return lines;
}

bool isFileName(const std::string& name)
{
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

}

// The screenshot history folder as the application finds it, named by anyone who can write there, and
// the paths handed to it as history items (one per line): the clean-up and the owned-item check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ManualClock clock(Iso8601::Instant(std::chrono::seconds(1741079107)));
    static MainExecutor executor(clock);
    static WorkerPool workers(1, "history-fuzz");
    const auto& storage = fuzz::freshScratchFolder();
    const auto history = storage / ScreenshotService::historyDirectoryName;
    std::filesystem::create_directories(history);
    const auto outside = fuzz::writePrivateFile(storage / "kept.png", "outside");
    const ScreenshotService service({
        .fileSystem = FileSystem::real(),
        .clock = clock,
        .mainExecutor = executor,
        .workers = workers,
        .defaults = std::make_shared<UserDefaults>(storage / "defaults.json", executor),
        .storageDirectory = storage,
        .trash = [](const std::filesystem::path&) -> std::optional<std::filesystem::path> { return std::nullopt; },
    });

    std::size_t entries = 0;
    for (const auto& line : linesOf(fuzz::text(data, size))) {
        if (isFileName(line) && !std::filesystem::exists(history / line)) {
            fuzz::writePrivateFile(history / line, line);
            ++entries;
        }
        if (auto candidate = fuzz::readOrNothing([&] { return service.validatedOwnedHistoryCandidate(line); }))
            fuzz::require(candidate->parent_path() == history, "an owned history item lies directly in History");
        if (auto candidate = fuzz::readOrNothing([&] { return service.validatedOwnedHistoryCandidate(history / line); }))
            fuzz::require(candidate->parent_path() == history, "an owned history item lies directly in History");
    }
    const auto later = Iso8601::Instant(std::chrono::seconds(4102444800));
    const int removed = service.cleanupHistory(ScreenshotService::Retention::sevenDays, later, std::nullopt, nullptr);
    fuzz::require(removed >= 0 && static_cast<std::size_t>(removed) <= entries, "a clean-up removes only what History held");
    fuzz::require(std::filesystem::exists(outside) && std::filesystem::is_directory(history), "a clean-up stays inside History");
    return 0;
}
