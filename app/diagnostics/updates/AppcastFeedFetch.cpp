#include "app/diagnostics/updates/AppcastFeedFetch.h"

#include "app/diagnostics/updates/AppcastFeed.h"
#include "app/diagnostics/updates/PostedOutcome.h"
#include "platform/net/HttpClient.h"

#include <mutex>
#include <utility>

namespace kestrovane {

namespace {

UpdaterError fetchFailure(std::string message, Error::Details details = {})
{
    return UpdaterError(UpdaterError::Code::appcastFetchFailed, std::move(message), std::move(details));
}

}

// Gathers the body on the client's thread and hands the outcome to the main executor.
class AppcastFeedFetch::Receiver final : public HttpClient::Delegate {
public:
    Receiver(std::size_t maximumBytes, MainExecutor::Poster poster, std::weak_ptr<Completion> completion)
        : m_maximumBytes(maximumBytes)
        , m_poster(std::move(poster))
        , m_completion(std::move(completion))
    {
    }

    bool shouldFollowRedirect(const HttpResponseHead&, const std::string& location) override { return AppcastFeed::isHttpsURL(location); }

    HttpClient::Disposition didReceiveResponse(const HttpResponseHead& head) override
    {
        std::lock_guard lock(m_lock);
        if (head.status != 200) {
            m_failure = fetchFailure("The update feed answered with HTTP status " + std::to_string(head.status) + ".",
                { { "status", std::to_string(head.status) } });
            return HttpClient::Disposition::cancel;
        }
        if (head.expectedContentLength > static_cast<std::int64_t>(m_maximumBytes)) {
            m_failure = tooLarge();
            return HttpClient::Disposition::cancel;
        }
        return HttpClient::Disposition::allow;
    }

    void didReceiveData(std::string_view bytes) override
    {
        std::lock_guard lock(m_lock);
        if (m_failure)
            return;
        if (bytes.size() > m_maximumBytes - m_body.size()) {
            m_failure = tooLarge();
            if (m_request)
                m_request->cancel();
            return;
        }
        m_body.append(bytes);
    }

    void didComplete(const std::optional<HttpClientError>& error) override
    {
        std::optional<UpdaterError> failure;
        std::string body;
        {
            std::lock_guard lock(m_lock);
            failure = std::move(m_failure);
            body = std::move(m_body);
            m_request.reset();
        }
        // Our own refusal of the response outranks the cancellation it caused.
        if (!failure && error)
            failure = fetchFailure("The update feed could not be loaded. " + error->message(),
                { { "reason", std::string(rawValue(error->kind())) } });
        Outcome outcome = failure ? Outcome(std::move(*failure)) : Outcome(std::move(body));
        postOutcomeOnce(m_poster, m_completion, std::move(outcome));
    }

    void setRequest(std::shared_ptr<HttpDataRequest> request)
    {
        std::lock_guard lock(m_lock);
        m_request = std::move(request);
    }

private:
    UpdaterError tooLarge() const
    {
        constexpr std::size_t mebibyte = 1024 * 1024;
        const auto limit = m_maximumBytes % mebibyte == 0 ? std::to_string(m_maximumBytes / mebibyte) + " MiB"
                                                          : std::to_string(m_maximumBytes) + " bytes";
        return fetchFailure("The update feed is larger than " + limit + ".");
    }

    const std::size_t m_maximumBytes;
    MainExecutor::Poster m_poster;
    std::weak_ptr<Completion> m_completion;
    std::mutex m_lock;
    std::string m_body;
    std::optional<UpdaterError> m_failure;
    std::shared_ptr<HttpDataRequest> m_request;
};

AppcastFeedFetch::AppcastFeedFetch(MainExecutor::Poster poster, Completion completion)
    : m_poster(std::move(poster))
    , m_completion(std::make_shared<Completion>(std::move(completion)))
{
}

AppcastFeedFetch::~AppcastFeedFetch()
{
    cancel();
}

std::shared_ptr<AppcastFeedFetch> AppcastFeedFetch::start(
    const std::string& url, HttpClientConfiguration configuration, Limits limits, MainExecutor::Poster poster, Completion completion)
{
    if (!AppcastFeed::isHttpsURL(url))
        throw UpdaterError(UpdaterError::Code::invalidFeedURL, "The update feed is not a secure (https) address.");
    auto fetch = std::make_shared<AppcastFeedFetch>(poster, std::move(completion));
    configuration.requestTimeout = limits.timeoutSeconds;
    configuration.resourceTimeout = limits.timeoutSeconds;
    configuration.maximumRedirects = 5;
    auto receiver = std::make_shared<Receiver>(limits.maximumBytes, std::move(poster), fetch->m_completion);
    HttpClient client(std::move(configuration), receiver);
    fetch->m_request = client.dataRequest({ url, { { "Accept", "application/rss+xml, application/xml" } } });
    receiver->setRequest(fetch->m_request);
    client.finishRequestsAndInvalidate();
    fetch->m_request->resume();
    return fetch;
}

void AppcastFeedFetch::cancel()
{
    if (m_completion)
        *m_completion = nullptr;
    if (m_request)
        m_request->cancel();
}

}
