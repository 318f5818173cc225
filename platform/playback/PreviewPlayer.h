#pragma once

#include <functional>

namespace kestrovane {

// The player of an editor's preview, as the editor model drives it. Times are composition seconds.
// The playback backend implements it; the editor model only talks to this interface, so it runs
// headless. Main thread only.
class PreviewPlayer {
public:
    // Called once a seek has ended: true when it reached its time, false when it was interrupted
    // (by another seek, or because the item went away).
    using SeekCompletion = std::function<void(bool finished)>;

    virtual ~PreviewPlayer() = default;

    // Linear gain, 0 silent to 1 full.
    virtual float volume() const = 0;
    virtual void setVolume(float) = 0;

    // The playback speed; 0 while paused. Setting a non-zero rate plays at that speed.
    virtual float rate() const = 0;
    virtual void setRate(float) = 0;

    virtual void play() = 0;
    virtual void pause() = 0;

    // Moves to the time, allowing the position reached to lie up to toleranceBefore earlier and up to
    // toleranceAfter later; both 0 for an exact seek.
    virtual void seek(double time, double toleranceBefore, double toleranceAfter, SeekCompletion = {}) = 0;

    // The current position. Not finite (NaN) while no item is loaded or its position is not known yet,
    // so callers check before they compute with it.
    virtual double currentTime() const = 0;

    virtual bool hasItem() const = 0;
    // Stops and lets go of every queued item; hasItem() is false afterwards.
    virtual void removeAllItems() = 0;
};

}
