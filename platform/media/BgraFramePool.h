#pragma once

#include "platform/media/BgraFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrovane {

// Statuses of frame allocation, numbered as the recorder's error texts print them.
enum class FrameAllocationStatus : std::int32_t {
    success = 0,
    invalidArgument = -6661,
    allocationFailed = -6662,
    invalidDimension = -6671,
    poolAllocationFailed = -6690,
};

// Frames of one size, allocated up front and reused: a frame handed out returns to the pool when its
// last holder lets go, so encoding allocates no picture memory per frame.
class BgraFramePool : public std::enable_shared_from_this<BgraFramePool> {
public:
    // Sides must be 1 to maximumSide; the pool holds at least `minimumFrameCount` frames.
    static constexpr int maximumSide = 16384;

    struct Creation {
        FrameAllocationStatus status = FrameAllocationStatus::success;
        std::shared_ptr<BgraFramePool> pool;
    };
    static Creation create(int width, int height, int minimumFrameCount);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int frameCount() const;
    // How many frames were made because none was free, beyond those made up front.
    int misses() const;

    // A free frame, or a new one when all are taken. The frame's pixels are whatever it last held.
    struct Allocation {
        FrameAllocationStatus status = FrameAllocationStatus::success;
        std::shared_ptr<BgraFrame> frame;
    };
    Allocation allocateFrame();
    // A free frame, or none while every frame is taken: the pool does not grow for it.
    std::shared_ptr<BgraFrame> takeFreeFrame();

private:
    BgraFramePool(int width, int height);
    std::unique_ptr<BgraFrame> makeFrame() const;
    std::unique_ptr<BgraFrame> popFree();
    std::shared_ptr<BgraFrame> lend(std::unique_ptr<BgraFrame>);
    void giveBack(BgraFrame*);

    int m_width;
    int m_height;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<BgraFrame>> m_free;
    int m_frameCount = 0;
    int m_preparedCount = 0;
};

}
