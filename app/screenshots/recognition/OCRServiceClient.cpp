#include "app/screenshots/recognition/OCRServiceClient.h"

#include "app/screenshots/recognition/OCRHealthStore.h"
#include "app/screenshots/recognition/OCRServiceClientError.h"
#include "app/screenshots/recognition/ScreenshotTextRecognitionError.h"
#include "platform/image/ImageEncoding.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ipc/ServiceLauncher.h"
#include "platform/ipc/ServiceLinkError.h"
#include "platform/paths/Paths.h"
#include "services/ocr/contract/OCRImageRequest.h"
#include "services/ocr/contract/OCRTextRecognitionResponse.h"
#include "services/ocr/contract/OCRServicePayload.h"

#include <atomic>
#include <QImage>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <variant>

namespace kestrovane {

// The one connection and what is known of it. Its handlers reach it weakly, on the client's strand.
struct OCRServiceClient::Link {
    std::mutex lock;
    std::unique_ptr<ServiceConnection> connection;
    // Which connection is current: each new one gets the next number.
    std::uint64_t generation = 0;
    bool hasCompletedAccurateRecognition = false;
};

namespace {

// The outcome of one call, set once by whichever party finishes first: the reply, the connection's
// failure or the time-out. Later parties find it set and their value is dropped.
class Completion {
public:
    using Outcome = std::variant<OCRTextRecognitionResponse, std::exception_ptr>;

    // Whether this outcome was the first.
    bool complete(Outcome outcome)
    {
        std::lock_guard guard(m_lock);
        if (m_outcome)
            return false;
        m_outcome = std::move(outcome);
        m_changed.notify_all();
        return true;
    }

    // The outcome, or the time-out once the clock reaches the deadline; the clock is looked at every
    // few milliseconds, so a clock moved by hand is followed too.
    Outcome wait(const Clock& clock, double deadline)
    {
        std::unique_lock guard(m_lock);
        while (!m_outcome) {
            if (clock.continuousNow() >= deadline) {
                m_outcome = std::make_exception_ptr(ScreenshotTextRecognitionError::timedOut());
                break;
            }
            m_changed.wait_for(guard, std::chrono::milliseconds(10));
        }
        return *m_outcome;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::optional<Outcome> m_outcome;
};

std::exception_ptr connectionEnded()
{
    return std::make_exception_ptr(ServiceLinkError("The connection to the text-recognition service ended before it answered."));
}

RecognizedScreenshotLine recognizedLine(const OCRRecognizedLinePayload& payload)
{
    RecognizedScreenshotLine line { payload.text(), payload.boundingBox(), {} };
    line.fragments.reserve(payload.fragments().size());
    for (const auto& fragment : payload.fragments())
        line.fragments.push_back({ fragment.text(), fragment.boundingBox() });
    return line;
}

}

OCRServiceClient::OCRServiceClient(Options options, std::shared_ptr<OCRHealthStore> health)
    : m_options(std::move(options))
    , m_health(std::move(health))
    , m_breaker(std::make_shared<OCRServiceCircuitBreaker>(*m_options.clock))
    , m_strand("com.kestrovane.ocr-client")
    , m_launcher(std::make_unique<ServiceLauncher>(m_options.program, m_options.arguments))
    , m_link(std::make_shared<Link>())
{
    if (!m_options.encoder)
        m_options.encoder = [](const QImage& image) { return encodedPng(image); };
}

OCRServiceClient::OCRServiceClient(std::shared_ptr<OCRHealthStore> health)
    : OCRServiceClient(Options { .program = Paths::programPath(serviceProgramName) }, std::move(health))
{
}

OCRServiceClient::~OCRServiceClient()
{
    dropConnection();
}

bool OCRServiceClient::isBundledServiceAvailable()
{
    auto program = Paths::programPath(serviceProgramName);
    std::error_code error;
    return std::filesystem::is_regular_file(program, error) && ::access(program.c_str(), X_OK) == 0;
}

QImage OCRServiceClient::downscaledForRecognition(const QImage& image, int maxDimension)
{
    int longest = std::max(image.width(), image.height());
    if (maxDimension >= longest)
        return image;
    double scale = static_cast<double>(maxDimension) / longest;
    auto side = [scale](int length) { return std::max(1, static_cast<int>(std::lround(scale * length))); };
    auto scaled = image.scaled(side(image.width()), side(image.height()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.isNull() ? image : scaled;
}

OCRImageRequest OCRServiceClient::makeRequest(const QImage& image, int maxDimension, const Encoder& encoder)
{
    auto png = encoder(downscaledForRecognition(image, maxDimension));
    if (!png)
        throw OCRServiceClientError(OCRServiceClientError::Kind::couldNotEncodeImage);
    if (png->size() > largestEncodedRequest)
        throw OCRServiceClientError(OCRServiceClientError::Kind::oversizedImageData);
    return { std::vector<std::uint8_t>(png->begin(), png->end()), maxDimension };
}

double OCRServiceClient::effectiveTimeout(double timeout) const
{
    std::lock_guard guard(m_link->lock);
    return m_link->hasCompletedAccurateRecognition ? timeout : std::max(timeout, unverifiedTimeoutFloor);
}

void OCRServiceClient::activeConnection()
{
    std::lock_guard guard(m_link->lock);
    if (m_link->connection)
        return;
    if (m_isShutDown)
        throw ScreenshotTextRecognitionError::unavailable();
    auto connection = m_launcher->connect();
    auto generation = ++m_link->generation;
    connection->setRemoteInterface(OCRServicePayload::makeInterface());
    // The child ending or the socket failing (interruption), and any end at all (invalidation), also our
    // own: the breaker trips, and the connection is dropped while it is still the current one. A child's
    // end is reported both ways, the second maybe long after: one end of one connection trips once, so a
    // late report cannot refuse the requests of a connection made since.
    auto ended = [breaker = m_breaker, strand = &m_strand, weakLink = std::weak_ptr<Link>(m_link), generation,
                     reported = std::make_shared<std::atomic<bool>>(false)] {
        if (reported->exchange(true))
            return;
        breaker->trip();
        strand->async([weakLink, generation] {
            auto link = weakLink.lock();
            if (!link)
                return;
            std::unique_ptr<ServiceConnection> dropped;
            std::lock_guard guard(link->lock);
            if (link->generation == generation && link->connection) {
                dropped = std::move(link->connection);
                link->hasCompletedAccurateRecognition = false;
            }
        });
    };
    connection->setInterruptionHandler(ended);
    connection->setInvalidationHandler(ended);
    connection->resume();
    m_link->connection = std::move(connection);
    m_link->hasCompletedAccurateRecognition = false;
}

void OCRServiceClient::shutDown()
{
    {
        // Under the link's lock, so that no request makes a connection after this one is dropped.
        std::lock_guard guard(m_link->lock);
        m_isShutDown = true;
    }
    dropConnection();
}

void OCRServiceClient::dropConnection()
{
    std::unique_ptr<ServiceConnection> dropped;
    {
        std::lock_guard guard(m_link->lock);
        dropped = std::move(m_link->connection);
        m_link->hasCompletedAccurateRecognition = false;
    }
    if (dropped)
        dropped->invalidate();
}

OCRTextRecognitionResponse OCRServiceClient::perform(std::string_view selector, const OCRImageRequest& request, double timeout)
{
    if (m_breaker->isOpen() || m_isShutDown)
        throw ScreenshotTextRecognitionError::unavailable();
    auto completion = std::make_shared<Completion>();
    try {
        activeConnection();
        auto admitted = OCRServicePayload::makeInterface().classes({ std::string(selector), 0, true });
        std::lock_guard guard(m_link->lock);
        // The service can end between making the connection and this call: its end handler drops the
        // connection, and the call fails as one on an ended connection would.
        if (!m_link->connection)
            std::rethrow_exception(connectionEnded());
        m_link->connection->call(selector, nlohmann::json::array({ request.encode() }), [completion, admitted](const nlohmann::json* arguments) {
            if (!arguments) {
                completion->complete(connectionEnded());
                return;
            }
            try {
                completion->complete(OCRTextRecognitionResponse::decode(arguments->at(0), admitted));
            } catch (...) {
                // A reply that does not decode fails the call, and rethrown it ends the connection.
                completion->complete(std::current_exception());
                throw;
            }
        });
    } catch (...) {
        completion->complete(std::current_exception());
    }
    auto outcome = completion->wait(*m_options.clock, m_options.clock->continuousNow() + timeout);
    if (auto* response = std::get_if<OCRTextRecognitionResponse>(&outcome))
        return std::move(*response);
    // The connection this call waited on was ended by the quit, not by the service.
    if (m_isShutDown)
        throw ScreenshotTextRecognitionError::unavailable();
    m_breaker->trip();
    dropConnection();
    std::rethrow_exception(std::get<std::exception_ptr>(outcome));
}

void OCRServiceClient::noteSuccess()
{
    m_breaker->close();
    m_health->noteSuccess();
}

void OCRServiceClient::noteFailureReply()
{
    m_breaker->trip();
    OCRServiceClientError error(OCRServiceClientError::Kind::serviceReturnedError);
    noteHealthFailure(std::make_exception_ptr(error));
    throw error;
}

void OCRServiceClient::noteHealthFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ScreenshotTextRecognitionError&) {
        // The time-out, the breaker's refusal and the caller's stop are not the service's failures.
    } catch (...) {
        m_health->noteCountedFailure();
    }
}

bool OCRServiceClient::containsText(const QImage& image, double timeout)
{
    std::lock_guard serial(m_requestLock);
    auto request = makeRequest(image, textPresenceMaxDimension, m_options.encoder);
    auto effective = effectiveTimeout(timeout);
    std::optional<OCRTextRecognitionResponse> response;
    try {
        response = perform(OCRServicePayload::containsTextSelector, request, effective);
    } catch (...) {
        noteHealthFailure(std::current_exception());
        throw;
    }
    if (!response->succeeded())
        noteFailureReply();
    noteSuccess();
    return response->containsText();
}

std::vector<RecognizedScreenshotLine> OCRServiceClient::recognizeLines(const QImage& image, int maxDimension, double timeout)
{
    std::lock_guard serial(m_requestLock);
    auto request = makeRequest(image, maxDimension, m_options.encoder);
    std::optional<OCRTextRecognitionResponse> response;
    std::uint64_t used = 0;
    try {
        try {
            activeConnection();
        } catch (...) {
            m_breaker->trip();
            throw;
        }
        {
            std::lock_guard guard(m_link->lock);
            used = m_link->generation;
        }
        response = perform(OCRServicePayload::recognizeLinesSelector, request, effectiveTimeout(timeout));
    } catch (...) {
        noteHealthFailure(std::current_exception());
        throw;
    }
    if (!response->succeeded())
        noteFailureReply();
    {
        std::lock_guard guard(m_link->lock);
        if (m_link->connection && m_link->generation == used)
            m_link->hasCompletedAccurateRecognition = true;
    }
    noteSuccess();
    std::vector<RecognizedScreenshotLine> lines;
    lines.reserve(response->lines().size());
    for (const auto& payload : response->lines())
        lines.push_back(recognizedLine(payload));
    return lines;
}

}
