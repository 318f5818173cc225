#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "app/storage/durable/DurableTemporaryRecoveryDecision.h"
#include "fuzz/FuzzCheck.h"
#include "platform/json/JsonParsing.h"

#include <algorithm>
#include <array>
#include <filesystem>

using namespace kestrovane;

namespace {

using Decision = DurableTemporaryRecoveryDecision;
using Inspection = DurableTemporaryInspection;
using Record = DurableTemporaryRecord;

// One path of a record as the launch sweep looks at it: where it is, and the identity that would
// prove what lies there is the application's own.
struct Slot {
    std::optional<std::filesystem::path> path;
    std::optional<DurableTemporaryIdentity> owned;
};

// What the sweep may find at a slot: nothing, something it cannot look at, the owned item, or
// another item of the same type.
std::array<Inspection, 4> findings(const Slot& slot)
{
    DurableTemporaryIdentity owned = slot.owned.value_or(DurableTemporaryIdentity {});
    DurableTemporaryIdentity other = owned;
    other.generation = ~other.generation;
    return { Inspection::missing(), Inspection::uninspectable(), Inspection::present(owned), Inspection::present(other) };
}

bool isNamedByRecord(const std::filesystem::path& url, const std::array<Slot, 4>& slots)
{
    return std::any_of(slots.begin(), slots.end(), [&](const Slot& slot) { return slot.path == url; });
}

// Removal is the one step that cannot be undone: it must name a path where an item was found whose
// identity is one the record owns.
bool isProvenOwned(const Decision& decision, const Record& record, const std::array<Slot, 4>& slots, const std::array<Inspection, 4>& found)
{
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (slots[index].path != decision.url || !found[index].isPresent())
            continue;
        if (found[index].identity == record.temporaryIdentity || found[index].identity == record.artifactIdentity)
            return true;
    }
    return false;
}

void checkDecisions(const Record& record)
{
    // temporary, recovery, destination, cleanup claim: the order of decide()'s parameters.
    const std::array<Slot, 4> slots {
        Slot { record.temporaryPath, record.temporaryIdentity },
        Slot { record.recoveryPath.value_or(record.temporaryPath), record.artifactIdentity },
        Slot { record.destinationPath, record.expectedDisplacedIdentity },
        Slot { record.cleanupClaimPath ? std::optional<std::filesystem::path>(*record.cleanupClaimPath) : std::nullopt, record.artifactIdentity },
    };
    std::array<std::array<Inspection, 4>, 4> choices;
    for (std::size_t index = 0; index < slots.size(); ++index)
        choices[index] = findings(slots[index]);
    for (const auto& temporary : choices[0]) {
        for (const auto& recovery : choices[1]) {
            for (const auto& destination : choices[2]) {
                for (const auto& claim : choices[3]) {
                    const std::array<Inspection, 4> found { temporary, recovery, destination, claim };
                    const Decision decision = Decision::decide(record, temporary, recovery, destination, claim);
                    if (decision.url)
                        fuzz::require(isNamedByRecord(*decision.url, slots), "a decision names only paths of its record");
                    if (decision.kind == Decision::Kind::removeOwnedArtifact)
                        fuzz::require(isProvenOwned(decision, record, slots, found), "only an item proven to be the application's own is removed");
                }
            }
        }
    }
}

}

// A journal file of in-flight temporary items, as the launch sweep reads it, and what the sweep
// decides for each record it holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Envelope = DurableTemporaryJournalEnvelope;
    auto envelope = fuzz::readOrNothing([&] { return Envelope::decode(parseJson(fuzz::text(data, size))); });
    if (!envelope)
        return 0;
    auto reread = fuzz::readOrNothing([&] { return Envelope::decode(parseJson(Envelope::encode(*envelope).dump())); });
    fuzz::require(reread == envelope, "a journal reads back as written");
    for (const auto& record : envelope->records)
        checkDecisions(record);
    return 0;
}
