#pragma once

#include "app/transcription/audio/TranscriptionAudioSignal.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"
#include "services/transcription/contract/TranscriptionCancellation.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <variant>

namespace kestrovane {

// What the application does with a canonical PCM file once audio preparation has written it: check it,
// measure it, and restore the level that mixing lowered. Nothing here deletes or renames the file.
namespace TranscriptionPCM {

// A peak at or below this is silence.
inline constexpr float silencePeak = 0.000001f;

// A checked canonical file as it was when scanned; the file must not change afterwards.
struct RecognitionInput {
    Url url;
    // Derived from the file's size.
    std::int64_t frameCount = 0;
    TranscriptionAudioSignal signal;

    bool operator==(const RecognitionInput&) const = default;
};

// Opens and checks the file, then reads its samples in blocks of at most 1 MiB through one buffer,
// reading the flag before each block; a read that a signal interrupts is repeated. Throws
// TranscriptionEngineFailure::invalidAudio (the file is not a canonical one, cannot be read, or holds a
// NaN or infinite sample) or CancellationError. The file system is a seam for tests.
RecognitionInput scan(const Url&, const TranscriptionCancellation&, FileSystem& = FileSystem::real());

// The scan, with silence refused as TranscriptionEngineFailure::noSpeech. A stop of the token reaches
// the scan through its cancellation flag, and wins before, during and after it: the result is then
// CancellationError. Runs on the calling thread, which must not be the main thread.
RecognitionInput readRecognitionInput(const Url&, std::stop_token, FileSystem& = FileSystem::real());

using RecognitionInputResult = std::variant<RecognitionInput, std::exception_ptr>;

// readRecognitionInput on the shared worker pool, never on the caller's thread. The completion is
// called exactly once, on a worker, or at once when the token is already stopped.
void prepareRecognitionInput(const Url&, std::stop_token, std::function<void(RecognitionInputResult)> completion);

// Raises the samples of a canonical file that mixed trackCount tracks at 1/trackCount each back
// towards their plain sum, by min(1 / peakAmplitude, trackCount), without letting a sample pass full
// scale. The file is open read-write; its header may still be zeros. Rewrites it in place in blocks of
// 1 MiB, checking the token before each; a gain of exactly 1 or a zero peak leaves it untouched.
// Throws TranscriptionEngineFailure::invalidAudio for a track count outside 1...64, a frame count
// outside 0...57,600,000, or a peak that is negative or not finite; storageUnavailable when a read
// comes up short or a read or write fails; CancellationError, leaving the file partly rewritten.
void restoreMixGain(int file, std::int64_t frameCount, int trackCount, double peakAmplitude, std::stop_token,
    FileSystem& = FileSystem::real());

}

}
