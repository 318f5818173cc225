#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <variant>

using namespace kestrovane;

namespace {

using Ledger = RecordingRecoveryOwnershipLedger;

void requireWellFormed(const Ledger::Payload& payload)
{
    fuzz::require(payload.pendingRetrySourcePaths.size() + payload.unsavedEditorSourceCounts.size() <= 2 * Ledger::maximumEntries,
        "a ledger holds at most its number of entries");
    fuzz::require(std::is_sorted(payload.pendingRetrySourcePaths.begin(), payload.pendingRetrySourcePaths.end())
            && std::adjacent_find(payload.pendingRetrySourcePaths.begin(), payload.pendingRetrySourcePaths.end()) == payload.pendingRetrySourcePaths.end(),
        "the retry sources are distinct and ascending");
    for (const auto& path : payload.pendingRetrySourcePaths)
        fuzz::require(!path.empty() && path.size() <= Ledger::maximumPathBytes && Ledger::normalizedPath(path) == path, "a retry source is a normalized path");
    for (const auto& [path, count] : payload.unsavedEditorSourceCounts) {
        fuzz::require(!path.empty() && path.size() <= Ledger::maximumPathBytes && Ledger::normalizedPath(path) == path, "an editor source is a normalized path");
        fuzz::require(count >= 1 && count <= Ledger::maximumEditorCount, "an editor count lies within its bounds");
    }
}

}

// The recording-recovery ownership file in the recovery storage folder, which every launch reads to
// know which recordings clean-up must leave alone; another process of this user (an older release, a
// crashed one) may have written anything there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const auto& folder = fuzz::freshScratchFolder();
    const auto file = fuzz::writePrivateFile(folder / Ledger::defaultFilename, input);
    const auto defaults = std::make_shared<UserDefaults>(folder / "recovery.json");
    const Ledger ledger(file, defaults, nullptr);
    const auto outcome = ledger.loadOutcome();
    if (std::holds_alternative<Ledger::UnreadableOrCorrupt>(outcome)) {
        fuzz::require(test::readFile(file) == input, "a ledger that cannot be read is left as it is");
        fuzz::require(!fuzz::readOrNothing([&] { return ledger.pendingRetrySourceURLs(); }), "an unreadable ledger refuses its readers");
        return 0;
    }
    const auto before = std::holds_alternative<Ledger::Valid>(outcome) ? std::get<Ledger::Valid>(outcome).payload : Ledger::Payload::empty();
    requireWellFormed(before);

    // One more protected recording: everything the ledger held before stays.
    const std::filesystem::path added = "/home/ann/.local/share/Kestrovane/TemporaryRecordings/fuzz-added.mov";
    if (!fuzz::readOrNothing([&] {
            ledger.protectPendingRetrySources({ added });
            return true;
        }))
        return 0;
    const auto after = ledger.loadOutcome();
    fuzz::require(std::holds_alternative<Ledger::Valid>(after), "a ledger reads back after a change");
    const auto& payload = std::get<Ledger::Valid>(after).payload;
    requireWellFormed(payload);
    fuzz::require(std::binary_search(payload.pendingRetrySourcePaths.begin(), payload.pendingRetrySourcePaths.end(), added.string()),
        "the added recording is protected");
    fuzz::require(payload.unsavedEditorSourceCounts == before.unsavedEditorSourceCounts, "a change keeps every editor source");
    for (const auto& path : before.pendingRetrySourcePaths)
        fuzz::require(std::binary_search(payload.pendingRetrySourcePaths.begin(), payload.pendingRetrySourcePaths.end(), path), "a change keeps every retry source");
    return 0;
}
