#include "app/storage/exports/CaptionSRTWriter.h"

#include "app/storage/durable/ExportError.h"
#include "platform/fs/DurableWrite.h"
#include "platform/log/Log.h"

namespace kestrovane {

CaptionSRTWriter::Failure::Failure(Kind)
    : Error("captionSRT.writeOutcomeUnknown", "The subtitle file could not be written; its state on disk is unknown.")
    , m_kind(Kind::writeOutcomeUnknown)
{
}

void CaptionSRTWriter::write(const CaptionSRTDocument& document, const std::filesystem::path& destination, ExportOutputPathRegistry& registry)
{
    const Url destinationURL = Url::fileUrl(destination.string());
    const auto bound = registry.bind(destinationURL);
    // The lease is this write's own: it ends with the write, however the write ends.
    struct Release {
        ExportOutputPathRegistry& registry;
        const ExportOutputPathRegistry::Lease& lease;
        ~Release() { registry.withState([&](ExportOutputPathRegistry::State& state) { return state.release(lease); }); }
    } release { registry, bound.lease };
    if (!registry.withState([&](ExportOutputPathRegistry::State& state) { return state.validates(bound.lease, destinationURL); }))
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
