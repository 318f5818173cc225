#pragma once

#include "platform/media/MediaTime.h"

namespace kestrovane::RecordingVideoTiming {

// Audio that starts less than this before the end of the audio already written still counts as
// continuous.
inline MediaTime audioOverlapTolerance() { return MediaTime::make(1, 1000); }
// A gap in the audio longer than this is worth a line in the log.
inline MediaTime audioGapLogThreshold() { return MediaTime::make(250, 1000); }

// What becomes of an audio buffer offered to the writer; the first two carry the admitted timing.
enum class AudioAdmission { accept, acceptAfterGap, stale, overlap, invalid };

// Where a screen frame's capture time came from.
enum class CaptureTimestampSource { samplePTS, displayTime, callback };

// What becomes of a screen frame offered to the writer.
enum class CaptureAdmission { accept, stale, future, invalid };

}
