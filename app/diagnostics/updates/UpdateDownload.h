#pragma once

#include "app/diagnostics/updates/AppcastItem.h"
#include "app/diagnostics/updates/UpdaterError.h"
#include "platform/crypto/Sha256.h"
#include "platform/exec/MainExecutor.h"
#include "platform/net/HttpClientConfiguration.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kestrovane {

class HttpDataRequest;

// The download of an offered update's archive over HTTPS into its own folder, resumed from the bytes
// an interrupted attempt left, and checked before anything may use it: exactly the enclosure's length,
// then the Ed25519 signature of those exact bytes against the build's key, then its SHA-256 recorded.
// The outcome reaches the completion on the main executor, once, unless cancelled first.
class UpdateDownload {
public:
    static constexpr std::uint64_t maximumLength = std::uint64_t(1) << 30;
    static constexpr std::string_view archiveName = "update.tar";

    struct Verified {
        std::filesystem::path archive;
        std::uint64_t length = 0;
        Sha256Digest sha256 {};
    };
    using Outcome = std::variant<Verified, UpdaterError>;
    using Completion = std::function<void(Outcome)>;

    // "Updates/<build>" of the cache folder; the build is the feed's text and must be a plain name.
    static std::filesystem::path folderFor(const std::filesystem::path& cacheDirectory, const std::string& build);

    // Throws UpdaterError for an enclosure that is not https, has no length or one above the cap, or a
    // folder that cannot be made private.
    static std::shared_ptr<UpdateDownload> start(const AppcastEnclosure&, std::string publicKeyPem, const std::filesystem::path& folder,
        HttpClientConfiguration, MainExecutor::Poster, Completion);

    // The checks of a whole archive, in their order; throws UpdaterError for the first that fails.
    static Verified verify(const std::filesystem::path& archive, const AppcastEnclosure&, std::string_view publicKeyPem);

    // From the main thread: the completion is never called after this, and the bytes stay for a resume.
    void cancel();

    UpdateDownload(MainExecutor::Poster, Completion);
    ~UpdateDownload();

private:
    class Receiver;

    MainExecutor::Poster m_poster;
    std::shared_ptr<Completion> m_completion;
    std::shared_ptr<HttpDataRequest> m_request;
};

}
