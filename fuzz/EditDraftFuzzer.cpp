#include "app/storage/drafts/EditDraftEnvelope.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/PrivateConfiguration.h"

using namespace kestrovane;

namespace {

// The probe reads leniently what the strict reading reads; where both read, they agree.
void checkProbeAgrees(const EditDraftEnvelope& envelope, const EditDraftEnvelope::ProtectionProbe& probe)
{
    fuzz::require(probe.schemaVersion == envelope.schemaVersion, "the probe reads the draft's schema version");
    fuzz::require(probe.draftID == envelope.draftID, "the probe reads the draft's identifier");
    fuzz::require(probe.temporaryRecordingPaths == envelope.temporaryRecordingPaths(), "the probe protects the draft's recordings");
}

}

// A draft's "draft.json", read strictly to restore it and leniently to protect its recordings. The
// envelope has no equality of its own: two envelopes are the same when their bytes are.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& preferences = fuzz::privatePreferences();
    const std::string_view input = fuzz::text(data, size);
    auto probe = fuzz::readOrNothing([&] { return EditDraftEnvelope::ProtectionProbe::decode(input); });
    auto envelope = fuzz::readOrNothing([&] { return EditDraftEnvelope::decode(input, preferences); });
    if (!envelope)
        return 0;
    fuzz::require(probe.has_value(), "a draft that reads can be probed");
    checkProbeAgrees(*envelope, *probe);

    const std::string written = EditDraftEnvelope::encode(*envelope);
    auto reread = fuzz::readOrNothing([&] { return EditDraftEnvelope::decode(written, preferences); });
    fuzz::require(reread.has_value(), "a draft reads back as written");
    fuzz::require(EditDraftEnvelope::encode(*reread) == written, "a draft reads back as written");
    checkProbeAgrees(*reread, EditDraftEnvelope::ProtectionProbe::decode(written));
    return 0;
}
