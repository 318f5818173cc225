#pragma once

#include "services/transcription/contract/TranscriptionCancellation.h"

#include <span>
#include <vector>

namespace kestrovane {

// The loudness of prepared 16 kHz audio as one energy per 20 ms frame (320 samples; the last frame
// may be shorter) and a noise floor, computed once per transcription from all samples. It tells where
// the stretch with the most speech-like frames begins, how loud a time range peaks, and how far a long
// phrase's quiet lead-in and tail can be cut. Times are seconds from the start of the audio; frame i
// covers 0.02 i up to 0.02 (i + 1).
class TranscriptionSpeechBounds {
public:
    // A half-open stretch of time, lower ..< upper.
    struct Range {
        double lower = 0;
        double upper = 0;

        bool operator==(const Range&) const = default;
    };

    static constexpr std::size_t samplesPerFrame = 320;
    static constexpr double frameDuration = 0.02;

    // One RMS per frame, reading the flag before each. Throws TranscriptionEngineFailure::invalidAudio
    // for no samples, more than one hour of them, or a NaN or infinite sample; CancellationError.
    TranscriptionSpeechBounds(std::span<const float> samples, const TranscriptionCancellation&);

    const std::vector<double>& frameEnergies() const { return m_frameEnergies; }
    double duration() const { return m_duration; }
    // The energy at index (count - 1) / 5 of the sorted energies: the 20th percentile, rounded down.
    double noiseFloor() const { return m_noiseFloor; }

    // The start, on a whole second, of the window of the given length that holds the most frames above
    // max(4 × noise floor, 1e-6); the earlier one on a tie; 0 when the audio is no longer than the window.
    double mostSpeechDenseWindowStart(double seconds) const;
    // The largest energy of the frames that overlap the range; -1 when none does.
    double peakEnergy(Range) const;
    // The range with a long quiet lead-in and tail cut to the speech inside it plus a 0.5 s margin;
    // the range itself when it is shorter than 2 s, its audio has too little dynamic range, it holds no
    // speech, or an edge would move by less than 1 s.
    Range trimmingLongQuietEdges(Range) const;

private:
    std::vector<double> m_frameEnergies;
    double m_duration = 0;
    double m_noiseFloor = 0;
};

}
