#pragma once

#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>

namespace kestrovane {

class Clock;

// The presented numbers of the lane's items, each kept under its item's identity (a chip's first member,
// a pill's first chip, a dot's marker) and a channel, and moved to every new target along an animation
// on the clock's continuous time. The lane reads the values while it paints, so a test that turns a
// manual clock sees each frame exactly.
class VideoAnnotationLaneAnimator {
public:
    enum class Channel { x, y, opacity, hover };
    struct Key {
        Uuid id;
        int index = 0;
        Channel channel = Channel::x;

        bool operator==(const Key&) const = default;
    };

    explicit VideoAnnotationLaneAnimator(const Clock&);

    // A value seen for the first time is taken at once. A new target moves there along the animation
    // from where the value is now shown, or at once without one; the same target leaves it be.
    void setTarget(const Key&, double target, const std::optional<DSAnimation>&);
    // Starts from a given value whatever was shown, as an insertion or removal does.
    void start(const Key&, double from, double to, const std::optional<DSAnimation>&);
    double value(const Key&, double fallback) const;
    bool contains(const Key& key) const { return m_tracks.contains(key); }
    bool isRunning() const;
    bool isRunning(const Key&) const;
    // Forgets every value whose key the predicate rejects.
    void retain(const std::function<bool(const Key&)>&);

private:
    struct Track {
        double from = 0;
        double to = 0;
        double startedAt = 0;
        std::optional<DSAnimation> animation;
    };
    struct KeyHash {
        std::size_t operator()(const Key&) const;
    };
    double now() const;
    double valueOf(const Track&, double at) const;

    const Clock& m_clock;
    std::unordered_map<Key, Track, KeyHash> m_tracks;
};

}
