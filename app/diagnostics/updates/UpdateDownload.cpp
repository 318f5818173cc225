#include "app/diagnostics/updates/UpdateDownload.h"

#include "app/diagnostics/updates/AppcastFeed.h"
#include "app/diagnostics/updates/PostedOutcome.h"
#include "app/transcription/models/TranscriptionModelResumeResponse.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Ed25519.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/net/HttpClient.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace kestrovane {

namespace {

using Code = UpdaterError::Code;

UpdaterError downloadFailure(std::string message, Error::Details details = {})
{
    return UpdaterError(Code::downloadFailed, std::move(message), std::move(details));
}

std::string errnoText()
{
    return std::strerror(errno);
}

// A folder of the owner alone, made with its parents when missing.
void makePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat status {};
    if (error || ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || ::chmod(folder.c_str(), 0700) != 0)
        throw downloadFailure("The folder for downloaded updates could not be prepared.");
}

// The partial archive, opened without following a link, and how many bytes it holds.
FileDescriptor openPartial(const std::filesystem::path& file)
{
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw downloadFailure("The downloaded update could not be written: " + errnoText());
    return fd;
}

std::uint64_t sizeOf(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw downloadFailure("The downloaded update could not be read: " + errnoText());
    return static_cast<std::uint64_t>(status.st_size);
}

}

// Writes the body on the client's thread, then checks the whole archive there and hands the outcome
// to the main executor.
class UpdateDownload::Receiver final : public HttpClient::Delegate {
public:
    Receiver(FileDescriptor file, std::filesystem::path archive, AppcastEnclosure enclosure, std::string publicKey, MainExecutor::Poster poster,
        std::weak_ptr<Completion> completion)
        : m_file(std::move(file))
        , m_archive(std::move(archive))
        , m_enclosure(std::move(enclosure))
        , m_publicKey(std::move(publicKey))
        , m_poster(std::move(poster))
        , m_completion(std::move(completion))
        , m_offset(sizeOf(m_file.get()))
    {
    }

    std::uint64_t offset() const { return m_offset; }

    bool shouldFollowRedirect(const HttpResponseHead&, const std::string& location) override { return AppcastFeed::isHttpsURL(location); }

    HttpClient::Disposition didReceiveResponse(const HttpResponseHead& head) override
    {
        std::lock_guard lock(m_lock);
        try {
            const auto total = static_cast<std::int64_t>(*m_enclosure.length);
            const auto expected = head.status == 200 ? total : total - static_cast<std::int64_t>(m_offset);
            if ((head.status == 200 || head.status == 206) && head.expectedContentLength >= 0 && head.expectedContentLength != expected)
                throw UpdaterError(Code::archiveLengthMismatch, "The update archive does not have the length its feed gives.");
            if (TranscriptionModelResumeResponse::action(&head, static_cast<std::int64_t>(m_offset), total)
                == TranscriptionModelResumeResponse::Action::replace) {
                if (::ftruncate(m_file.get(), 0) != 0)
                    throw downloadFailure("The downloaded update could not be written: " + errnoText());
                m_offset = 0;
            }
        } catch (const UpdaterError& failure) {
            m_failure = failure;
            return HttpClient::Disposition::cancel;
        } catch (const std::exception&) {
            m_failure = downloadFailure("The update server answered with HTTP status " + std::to_string(head.status) + " where the archive was expected.",
                { { "status", std::to_string(head.status) } });
            return HttpClient::Disposition::cancel;
        }
        return HttpClient::Disposition::allow;
    }

    void didReceiveData(std::string_view bytes) override
    {
        std::lock_guard lock(m_lock);
        if (m_failure)
            return;
        if (bytes.size() > *m_enclosure.length - m_offset) {
            m_failure = UpdaterError(Code::archiveLengthMismatch, "The update archive is longer than its feed says.");
            cancelRequest();
            return;
        }
        if (::pwrite(m_file.get(), bytes.data(), bytes.size(), static_cast<off_t>(m_offset)) != static_cast<ssize_t>(bytes.size())) {
            m_failure = downloadFailure("The downloaded update could not be written: " + errnoText());
            cancelRequest();
            return;
        }
        m_offset += bytes.size();
    }

    void didComplete(const std::optional<HttpClientError>& error) override
    {
        std::optional<UpdaterError> failure;
        {
            std::lock_guard lock(m_lock);
            failure = std::move(m_failure);
            m_request.reset();
            m_file.reset();
        }
        if (!failure && error)
            failure = downloadFailure("The update could not be downloaded. " + error->message(), { { "reason", std::string(rawValue(error->kind())) } });
        Outcome outcome = failure ? Outcome(std::move(*failure)) : checked();
        // Bytes that failed a check are never worth resuming; those of a broken transfer are.
        if (auto* refusal = std::get_if<UpdaterError>(&outcome); refusal && refusal->updaterCode() != Code::downloadFailed) {
            std::error_code ignored;
            std::filesystem::remove(m_archive, ignored);
        }
        postOutcomeOnce(m_poster, m_completion, std::move(outcome));
    }

    void setRequest(std::shared_ptr<HttpDataRequest> request)
    {
        std::lock_guard lock(m_lock);
        m_request = std::move(request);
    }

private:
    Outcome checked()
    {
        try {
            return verify(m_archive, m_enclosure, m_publicKey);
        } catch (const UpdaterError& failure) {
            return failure;
        }
    }

    void cancelRequest()
    {
        if (m_request)
            m_request->cancel();
    }

    FileDescriptor m_file;
    const std::filesystem::path m_archive;
    const AppcastEnclosure m_enclosure;
    const std::string m_publicKey;
    MainExecutor::Poster m_poster;
    std::weak_ptr<Completion> m_completion;
    std::mutex m_lock;
    std::uint64_t m_offset;
    std::optional<UpdaterError> m_failure;
    std::shared_ptr<HttpDataRequest> m_request;
};

std::filesystem::path UpdateDownload::folderFor(const std::filesystem::path& cacheDirectory, const std::string& build)
{
    const bool plain = !build.empty() && build.size() <= 64 && build != "." && build != ".."
        && build.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-_") == std::string::npos;
    if (!plain)
        throw downloadFailure("The update's build number cannot name a folder.");
    return cacheDirectory / "Updates" / build;
}

UpdateDownload::UpdateDownload(MainExecutor::Poster poster, Completion completion)
    : m_poster(std::move(poster))
    , m_completion(std::make_shared<Completion>(std::move(completion)))
{
}

UpdateDownload::~UpdateDownload()
{
    cancel();
}

std::shared_ptr<UpdateDownload> UpdateDownload::start(const AppcastEnclosure& enclosure, std::string publicKeyPem, const std::filesystem::path& folder,
    HttpClientConfiguration configuration, MainExecutor::Poster poster, Completion completion)
{
    if (!AppcastFeed::isHttpsURL(enclosure.url))
        throw downloadFailure("The update's download is not a secure (https) address.");
    if (!enclosure.length || *enclosure.length == 0 || *enclosure.length > maximumLength)
        throw UpdaterError(Code::archiveLengthMismatch, "The update's feed gives its archive no length Kestrovane can download (at most 1 GiB).");
    makePrivateFolder(folder);
    const auto archive = folder / archiveName;
    auto file = openPartial(archive);
    if (sizeOf(file.get()) > *enclosure.length && ::ftruncate(file.get(), 0) != 0)
        throw downloadFailure("The downloaded update could not be written: " + errnoText());

    auto download = std::make_shared<UpdateDownload>(poster, std::move(completion));
    auto receiver = std::make_shared<Receiver>(std::move(file), archive, enclosure, std::move(publicKeyPem), std::move(poster), download->m_completion);
    HttpRequest request { enclosure.url, { { "Accept-Encoding", "identity" } } };
    if (receiver->offset() > 0)
        request.headers.emplace_back("Range", "bytes=" + std::to_string(receiver->offset()) + "-");
    configuration.requestTimeout = 60;
    configuration.resourceTimeout = 3600;
    configuration.maximumRedirects = 5;
    HttpClient client(std::move(configuration), receiver);
    download->m_request = client.dataRequest(std::move(request));
    receiver->setRequest(download->m_request);
    client.finishRequestsAndInvalidate();
    download->m_request->resume();
    return download;
}

UpdateDownload::Verified UpdateDownload::verify(const std::filesystem::path& archive, const AppcastEnclosure& enclosure, std::string_view publicKeyPem)
{
    FileDescriptor fd(::open(archive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw downloadFailure("The downloaded update could not be read.");
    const auto length = static_cast<std::uint64_t>(status.st_size);
    if (!enclosure.length || length != *enclosure.length)
        throw UpdaterError(Code::archiveLengthMismatch, "The downloaded update does not have the length its feed gives.",
            { { "length", std::to_string(length) } });
    const auto signature = base64Decode(enclosure.edSignature);
    void* mapped = length ? ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0) : MAP_FAILED;
    if (mapped == MAP_FAILED)
        throw downloadFailure("The downloaded update could not be read.");
    const std::span bytes(static_cast<const std::uint8_t*>(mapped), length);
    const bool valid = signature && Ed25519::verify(publicKeyPem, bytes, *signature);
    Verified verified { archive, length, valid ? Sha256::hash(bytes) : Sha256Digest {} };
    ::munmap(mapped, length);
    if (!valid)
        throw UpdaterError(Code::archiveSignatureInvalid, "The downloaded update is not signed by the publisher of this build.");
    return verified;
}

void UpdateDownload::cancel()
{
    if (m_completion)
        *m_completion = nullptr;
    if (m_request)
        m_request->cancel();
}

}
