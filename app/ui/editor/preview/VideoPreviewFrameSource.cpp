#include "app/ui/editor/preview/VideoPreviewFrameSource.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/preview/PreviewPlayerVideo.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/SerialQueue.h"
#include "platform/playback/PreviewQueuePlayer.h"
#include "platform/playback/PreviewVideoOutput.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kestrovane {

// Carries the outputs' notices from their queue to the main thread. The outputs may outlive the
// source (the player holds them), so what they call holds only this relay, which the source empties
// when it goes.
struct VideoPreviewFrameSource::NoticeRelay {
    std::mutex lock;
    MainExecutor* executor = nullptr;
    std::weak_ptr<VideoPreviewFrameSource> source;

    void post(std::uint64_t serial, Notice notice)
    {
        std::scoped_lock guard(lock);
        if (!executor)
            return;
        executor->post([source = source, serial, notice] {
            if (const auto alive = source.lock())
                alive->handleNotice(serial, notice);
        });
    }
};

SerialQueue& VideoPreviewFrameSource::videoOutputQueue()
{
    // Never destroyed: outputs still held at exit refer to it.
    static SerialQueue* const queue = new SerialQueue("com.kestrovane.preview-video-output");
    return *queue;
}

std::shared_ptr<VideoPreviewFrameSource> VideoPreviewFrameSource::make(MainExecutor& executor)
{
    std::shared_ptr<VideoPreviewFrameSource> source(new VideoPreviewFrameSource(executor));
    source->m_relay->source = source;
    return source;
}

VideoPreviewFrameSource::VideoPreviewFrameSource(MainExecutor& executor)
    : m_executor(executor)
    , m_relay(std::make_shared<NoticeRelay>())
{
    m_relay->executor = &executor;
}

VideoPreviewFrameSource::~VideoPreviewFrameSource()
{
    {
        std::scoped_lock guard(m_relay->lock);
        m_relay->executor = nullptr;
    }
    detach();
}

std::optional<bool> VideoPreviewFrameSource::sync(EditorViewModel& viewModel)
{
    return sync(PreviewPlayerVideo::engine(viewModel.playback().player()), viewModel.playback().activePreviewPlaybackItems(), *viewModel.playback().currentTime());
}

std::optional<bool> VideoPreviewFrameSource::sync(PreviewQueuePlayer* player, const std::vector<Item>& activeItems, double fallbackCurrentTime)
{
    if (!player || activeItems.empty() || (m_player && player != m_player)) {
        detach();
        if (!player || activeItems.empty())
            return std::nullopt;
    }
    m_player = player;
    std::vector<const PreviewPlayerItem*> identities;
    for (const auto& item : activeItems) {
        identities.push_back(item.get());
        ensureVideoOutput(item);
    }
    detachVideoOutputs(identities);

    const Item current = player->queue().currentItem();
    if (!current) {
        // The last picture stays on screen.
        m_videoOutput.reset();
        m_videoOutputSerial = 0;
        m_attachedItem.reset();
        return std::nullopt;
    }
    auto output = ensureVideoOutput(current);
    if (current == m_attachedItem)
        return std::nullopt;

    m_videoOutput = std::move(output);
    m_videoOutputSerial = m_videoOutputsByItemID.at(current.get()).serial;
    m_attachedItem = current;
    m_preferredTransform = current->orientation();
    m_lastPixelBuffer.reset();
    m_lastItemTime = 0;
    m_lastForcedPlaybackFramePullHostTime = 0;
    m_videoOutput->requestNotificationOfMediaDataChange(mediaDataAdvanceInterval);
    return captureCurrentFrameIfAvailable(std::nullopt, fallbackCurrentTime);
}

std::shared_ptr<PreviewVideoOutput> VideoPreviewFrameSource::ensureVideoOutput(const Item& item)
{
    const auto found = m_videoOutputsByItemID.find(item.get());
    if (found != m_videoOutputsByItemID.end() && found->second.item.lock() == item)
        return found->second.output;
    const std::uint64_t serial = ++m_lastSerial;
    auto output = std::make_shared<PreviewVideoOutput>(videoOutputQueue(),
        PreviewVideoOutput::Delegate {
            .mediaDataWillChange = [relay = m_relay, serial] { relay->post(serial, Notice::mediaDataWillChange); },
            .sequenceWasFlushed = [relay = m_relay, serial] { relay->post(serial, Notice::sequenceWasFlushed); },
        });
    m_player->addVideoOutput(item, output);
    m_videoOutputsByItemID[item.get()] = { item, output, serial };
    output->requestNotificationOfMediaDataChange(mediaDataAdvanceInterval);
    return output;
}

// The player offers no removal of an output: one let go here keeps receiving its item's pictures until
// the item leaves the player, but its notices reach no one and its pictures are let go at once.
void VideoPreviewFrameSource::detachVideoOutputs(const std::vector<const PreviewPlayerItem*>& excluding)
{
    std::erase_if(m_videoOutputsByItemID, [&](const auto& entry) {
        if (std::ranges::find(excluding, entry.first) != excluding.end())
            return false;
        entry.second.output->flush();
        return true;
    });
}

void VideoPreviewFrameSource::detach()
{
    detachVideoOutputs({});
    m_player = nullptr;
    m_videoOutput.reset();
    m_videoOutputSerial = 0;
    m_attachedItem.reset();
    m_lastPixelBuffer.reset();
    m_lastItemTime = 0;
    m_lastForcedPlaybackFramePullHostTime = 0;
}

bool VideoPreviewFrameSource::captureCurrentFrameIfAvailable(std::optional<double> itemTime, double fallbackCurrentTime)
{
    if (!m_videoOutput)
        return false;
    double time = fallbackCurrentTime;
    if (itemTime)
        time = *itemTime;
    else if (m_attachedItem && m_player && m_player->queue().currentItem() == m_attachedItem)
        time = m_player->currentTime();
    // An item without a time yet has no picture for it.
    auto frame = std::isfinite(time) ? m_videoOutput->copyFrame(time) : std::nullopt;
    // A picture is taken once, as a player's output hands each out once: the one taken last is no news.
    const bool taken = frame && frame->image == m_lastPixelBuffer && frame->itemTime == m_lastItemTime;
    if (!frame || !frame->image || taken) {
        m_videoOutput->requestNotificationOfMediaDataChange(mediaDataAdvanceInterval);
        return false;
    }
    m_lastPixelBuffer = std::move(frame->image);
    m_lastItemTime = std::isfinite(frame->itemTime) ? frame->itemTime : time;
    return true;
}

bool VideoPreviewFrameSource::shouldForcePlaybackFramePull(double itemTime, double hostTime)
{
    if (!std::isfinite(itemTime))
        return false;
    if (std::isfinite(m_lastItemTime)) {
        const bool wentBack = itemTime < m_lastItemTime - 0.05;
        const bool ranAhead = itemTime > m_lastItemTime + 1.0 / 45;
        if (!wentBack && !ranAhead)
            return false;
    }
    // Ticks exactly 1/30 s apart may differ by a rounding less than that.
    if (hostTime - m_lastForcedPlaybackFramePullHostTime < 1.0 / 30 - 1e-9)
        return false;
    m_lastForcedPlaybackFramePullHostTime = hostTime;
    return true;
}

double VideoPreviewFrameSource::outputItemTime(double hostTime) const
{
    if (!m_videoOutput || !m_player)
        return std::nan("");
    return PreviewPlayerVideo::itemTime(*m_player, m_executor.clock(), hostTime);
}

bool VideoPreviewFrameSource::hasNewPixelBuffer(double itemTime) const
{
    return m_videoOutput && std::isfinite(itemTime) && m_videoOutput->hasNewFrame(itemTime);
}

void VideoPreviewFrameSource::requestNotificationOfMediaDataChange() const
{
    if (m_videoOutput)
        m_videoOutput->requestNotificationOfMediaDataChange(mediaDataAdvanceInterval);
}

std::vector<VideoPreviewFrameSource::Item> VideoPreviewFrameSource::itemsWithOutputs() const
{
    std::vector<Item> items;
    for (const auto& [identity, entry] : m_videoOutputsByItemID)
        if (auto item = entry.item.lock())
            items.push_back(std::move(item));
    return items;
}

std::shared_ptr<PreviewVideoOutput> VideoPreviewFrameSource::videoOutput(const Item& item) const
{
    const auto found = m_videoOutputsByItemID.find(item.get());
    return found != m_videoOutputsByItemID.end() && found->second.item.lock() == item ? found->second.output : nullptr;
}

void VideoPreviewFrameSource::handleNotice(std::uint64_t serial, Notice notice)
{
    if (!m_videoOutput || serial != m_videoOutputSerial)
        return;
    if (notice == Notice::mediaDataWillChange) {
        if (onMediaDataWillChange)
            onMediaDataWillChange();
        return;
    }
    m_lastPixelBuffer.reset();
    m_lastItemTime = 0;
    m_lastForcedPlaybackFramePullHostTime = 0;
    m_videoOutput->requestNotificationOfMediaDataChange(mediaDataAdvanceInterval);
    if (onSequenceFlushed)
        onSequenceFlushed();
}

}
