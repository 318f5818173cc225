#include "app/storage/exports/CaptionSRTWriter.h"

#include "app/storage/durable/ExportError.h"
#include "platform/fs/DurableWrite.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

// Releases the lease, under the registry's lock, however the write ends.
class LeaseGuard {
public:
    LeaseGuard(ExportOutputPathRegistry& registry, ExportOutputPathRegistry::Lease lease)
        : m_registry(registry)
        , m_lease(std::move(lease))
    {
    }
    ~LeaseGuard()
    {
        m_registry.withState([&](ExportOutputPathRegistry::State& state) { return state.release(m_lease); });
    }
    LeaseGuard(const LeaseGuard&) = delete;
    LeaseGuard& operator=(const LeaseGuard&) = delete;

    const ExportOutputPathRegistry::Lease& lease() const { return m_lease; }

private:
    ExportOutputPathRegistry& m_registry;
    ExportOutputPathRegistry::Lease m_lease;
};

}

CaptionSRTWriter::Failure::Failure(Kind)
    : Error("captionSRT.writeOutcomeUnknown", "The subtitle file could not be written; its state on disk is unknown.")
    , m_kind(Kind::writeOutcomeUnknown)
{
}

void CaptionSRTWriter::write(const CaptionSRTDocument& document, const std::filesystem::path& destination, ExportOutputPathRegistry& registry)
{
    auto lease = registry.withState([&](ExportOutputPathRegistry::State& state) { return state.acquire(destination); });
    if (!lease)
        throw ExportError::invalidOutputDestination();
    LeaseGuard guard(registry, std::move(*lease));
    bool validates = registry.withState([&](ExportOutputPathRegistry::State& state) { return state.validates(guard.lease(), destination); });
    if (!validates)
        throw ExportError::invalidOutputDestination();
    try {
        // Readable like any document the user saves; the process umask still applies. The folder is the
        // user's choice: when it has gone, the write fails rather than bringing it back.
        writeFileDurably(destination, document.text, 0644, MissingFolders::fail);
    } catch (const std::exception& error) {
        Log("CaptionSRTWriter").error("Subtitle write failed", { privateField("path", destination.string()), privateField("error", error.what()) });
        throw Failure(Failure::Kind::writeOutcomeUnknown);
    }
}

}
