#pragma once

#include "platform/geometry/AffineTransform.h"
#include "platform/playback/PreviewPlayerQueue.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class EditorViewModel;
class MainExecutor;
class PreviewQueuePlayer;
class PreviewVideoOutput;
class SerialQueue;

// Pulls decoded pictures out of the preview player for the preview to draw. It keeps a BGRA picture
// output on every item that can become current (a looper's copies included), follows the player's
// current item and remembers the last picture taken and its item time. The picture shares the
// player's pooled buffer: holding it keeps that buffer from being written again, so nothing is
// copied. Main thread only; the outputs' notices hold the source weakly and do nothing once it is gone.
class VideoPreviewFrameSource : public std::enable_shared_from_this<VideoPreviewFrameSource> {
public:
    using Item = PreviewPlayerQueue::Item;

    // How far ahead a request for a notice of new pictures looks.
    static constexpr double mediaDataAdvanceInterval = 1.0 / 60;

    static std::shared_ptr<VideoPreviewFrameSource> make(MainExecutor&);
    ~VideoPreviewFrameSource();
    VideoPreviewFrameSource(const VideoPreviewFrameSource&) = delete;
    VideoPreviewFrameSource& operator=(const VideoPreviewFrameSource&) = delete;

    // Told on the main thread, each only for the attached item's output.
    std::function<void()> onMediaDataWillChange;
    std::function<void()> onSequenceFlushed;

    // Follows the editor's player: outputs on every item that can become current, attached to the
    // current one. None when nothing was newly attached; else whether the new item's first picture
    // came at once.
    std::optional<bool> sync(EditorViewModel&);
    // The same over a player and the items that can become current; the fallback time is where the
    // player is meant to be when its item has no time yet.
    std::optional<bool> sync(PreviewQueuePlayer*, const std::vector<Item>& activeItems, double fallbackCurrentTime);

    // Takes the picture for the item time, else for the attached item's current time, else for the
    // fallback; a miss (also the picture taken last, again) asks to be told of new pictures and keeps
    // the last one.
    bool captureCurrentFrameIfAvailable(std::optional<double> itemTime, double fallbackCurrentTime);
    // Whether to pull although no new picture is reported: the item time went back more than 0.05 s or
    // ran more than 1/45 s ahead of the last picture, at most once per 1/30 s of host time.
    bool shouldForcePlaybackFramePull(double itemTime, double hostTime);
    // Lets go of every output and of the last picture.
    void detach();

    // The attached item's output: the item time of a display tick and whether a new picture is there.
    bool hasVideoOutput() const { return m_videoOutput != nullptr; }
    // Not finite without an attached output or a ready item.
    double outputItemTime(double hostTime) const;
    bool hasNewPixelBuffer(double itemTime) const;
    void requestNotificationOfMediaDataChange() const;

    const Item& attachedItem() const { return m_attachedItem; }
    const AffineTransform& preferredTransform() const { return m_preferredTransform; }
    const std::shared_ptr<const QImage>& lastPixelBuffer() const { return m_lastPixelBuffer; }
    double lastItemTime() const { return m_lastItemTime; }
    // The items that have outputs now.
    std::vector<Item> itemsWithOutputs() const;
    // The output of an item, if it has one.
    std::shared_ptr<PreviewVideoOutput> videoOutput(const Item&) const;

    // The serial queue of every output's notices, "com.kestrovane.preview-video-output". It outlives
    // every output, which refers to it for as long as it lives.
    static SerialQueue& videoOutputQueue();

private:
    struct NoticeRelay;
    struct AttachedVideoOutput {
        std::weak_ptr<PreviewPlayerItem> item;
        std::shared_ptr<PreviewVideoOutput> output;
        std::uint64_t serial = 0;
    };
    enum class Notice { mediaDataWillChange, sequenceWasFlushed };

    explicit VideoPreviewFrameSource(MainExecutor&);

    std::shared_ptr<PreviewVideoOutput> ensureVideoOutput(const Item&);
    void detachVideoOutputs(const std::vector<const PreviewPlayerItem*>& excluding);
    void handleNotice(std::uint64_t serial, Notice);

    MainExecutor& m_executor;
    std::shared_ptr<NoticeRelay> m_relay;
    PreviewQueuePlayer* m_player = nullptr;
    Item m_attachedItem;
    std::shared_ptr<PreviewVideoOutput> m_videoOutput;
    std::uint64_t m_videoOutputSerial = 0;
    std::map<const PreviewPlayerItem*, AttachedVideoOutput> m_videoOutputsByItemID;
    std::uint64_t m_lastSerial = 0;
    AffineTransform m_preferredTransform;
    std::shared_ptr<const QImage> m_lastPixelBuffer;
    double m_lastItemTime = 0;
    double m_lastForcedPlaybackFramePullHostTime = 0;
};

}
