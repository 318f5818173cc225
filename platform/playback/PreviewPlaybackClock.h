#pragma once

#include <optional>

namespace kestrovane {

// Where a preview player stands in its item at a host time. It is anchored (item time, host time,
// rate) at each start, seek and rate change. While sound plays it follows the sound actually heard:
// the output stream's played position, counted from the anchor, mapped back through the rate. The
// sound is trusted only while its position advances: once it has stood still for `audioStallSeconds`
// (a suspended or stalled sink, an unplugged device) the clock runs on the host clock from where it
// stood, and when the sound moves again it rejoins it from the time shown then, so it never jumps
// back. Without sound it runs on the host clock throughout. Not thread-safe: one owner drives it.
class PreviewPlaybackClock {
public:
    static constexpr double audioStallSeconds = 0.25;

    enum class Source { host, audio };
    // What an audio observation changed.
    enum class AudioChange { none, stalled, rejoined };

    // Starts counting from `itemTime` at `hostTime`; a rate not above 0 stands still. With `followsAudio`
    // the clock waits for the sound, whose played position starts at 0 here (a flushed stream).
    void anchor(double itemTime, double hostTime, double rate, bool followsAudio);

    // The stream's played position in seconds since the anchor, read at `hostTime`.
    AudioChange observeAudio(double playedSeconds, double hostTime);

    double itemTime(double hostTime) const;
    double rate() const { return m_rate; }
    Source source() const { return m_source; }

private:
    double m_anchorItemTime = 0;
    double m_anchorHostTime = 0;
    double m_rate = 0;
    Source m_source = Source::host;
    bool m_followsAudio = false;
    // Item time = m_audioBase + played × rate while the sound leads.
    double m_audioBase = 0;
    std::optional<double> m_lastPlayed;
    double m_lastAdvanceHostTime = 0;
};

}
