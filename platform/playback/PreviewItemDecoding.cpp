#include "platform/playback/PreviewItemDecoding.h"

#include "platform/exec/MainExecutor.h"
#include "platform/playback/PreviewVideoDecoder.h"

namespace kestrovane {

PreviewItemDecoding::PreviewItemDecoding(std::string path, MainExecutor& executor, Events events)
    : m_executor(executor)
    , m_events(std::make_shared<Events>(std::move(events)))
    , m_thread([this, path = std::move(path)]() mutable { run(std::move(path)); })
{
}

PreviewItemDecoding::~PreviewItemDecoding()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Reports already posted find the events empty.
    *m_events = {};
}

void PreviewItemDecoding::seek(std::uint64_t number, const PreviewSeekTarget& target)
{
    {
        std::lock_guard lock(m_lock);
        m_frames.clear();
        m_seekRequest.emplace(number, target);
        m_decodedThrough.reset();
        ++m_seekGeneration;
    }
    m_wake.notify_all();
}

void PreviewItemDecoding::takeFramesUpTo(double itemTime, const std::function<void(PreviewVideoOutput::Frame)>& take)
{
    bool took = false;
    {
        std::unique_lock lock(m_lock);
        while (!m_frames.empty() && m_frames.front().itemTime <= itemTime) {
            auto frame = std::move(m_frames.front());
            m_frames.pop_front();
            took = true;
            lock.unlock();
            take(std::move(frame));
            lock.lock();
        }
    }
    if (took)
        m_wake.notify_all();
}

bool PreviewItemDecoding::hasDecodedPast(double itemTime) const
{
    std::lock_guard lock(m_lock);
    return m_endTime || (m_decodedThrough && *m_decodedThrough > itemTime);
}

std::optional<double> PreviewItemDecoding::endTime() const
{
    std::lock_guard lock(m_lock);
    return m_endTime;
}

void PreviewItemDecoding::post(std::function<void(Events&)> report)
{
    m_executor.post([events = std::weak_ptr(m_events), report = std::move(report)] {
        if (const auto alive = events.lock())
            report(*alive);
    });
}

void PreviewItemDecoding::reportFailure(const MediaError& error)
{
    post([error](Events& events) {
        if (events.failed)
            events.failed(error);
    });
}

void PreviewItemDecoding::run(std::string path)
{
    try {
        auto decoder = PreviewVideoDecoder::open(path);
        std::optional<PreviewVideoOutput::Frame> first = decoder->next();
        if (!first)
            throw MediaError(MediaError::Code::decodeFailed, path + ": the video stream holds no picture");
        std::uint64_t generation = 0;
        double lastTime = first->itemTime;
        double frameInterval = 0;
        {
            std::lock_guard lock(m_lock);
            generation = m_seekGeneration;
            // A seek asked for while the file opened replaces the first picture.
            if (!m_seekRequest) {
                m_decodedThrough = first->itemTime;
                m_frames.push_back(std::move(*first));
            }
        }
        post([](Events& events) {
            if (events.ready)
                events.ready();
        });
        for (;;) {
            std::optional<std::pair<std::uint64_t, PreviewSeekTarget>> request;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [&] {
                    return m_stopping || m_seekRequest || (!m_endTime && m_frames.size() < queuedFrames);
                });
                if (m_stopping)
                    return;
                request = std::exchange(m_seekRequest, std::nullopt);
                generation = m_seekGeneration;
            }
            if (request) {
                auto landed = decoder->seek(request->second);
                std::optional<double> landedTime;
                {
                    std::lock_guard lock(m_lock);
                    if (generation != m_seekGeneration)
                        continue;
                    // Decoding goes on from the landed picture, so the end lies ahead again.
                    m_endTime.reset();
                    if (landed) {
                        landedTime = landed->itemTime;
                        lastTime = landed->itemTime;
                        m_decodedThrough = lastTime;
                        m_frames.push_back(std::move(*landed));
                    }
                }
                post([number = request->first, landedTime](Events& events) {
                    if (events.seekLanded)
                        events.seekLanded(number, landedTime);
                });
                continue;
            }
            auto frame = decoder->next();
            std::lock_guard lock(m_lock);
            if (generation != m_seekGeneration)
                continue;
            if (!frame) {
                m_endTime = lastTime + frameInterval;
                continue;
            }
            if (frame->itemTime > lastTime)
                frameInterval = frame->itemTime - lastTime;
            lastTime = frame->itemTime;
            m_decodedThrough = lastTime;
            m_frames.push_back(std::move(*frame));
        }
    } catch (const MediaError& error) {
        reportFailure(error);
    } catch (const std::exception& error) {
        reportFailure(MediaError(MediaError::Code::decodeFailed, path + ": " + error.what()));
    }
}

}
