#pragma once

#include "app/model/timeline/Clip.h"
#include "app/render/export/VideoExporter.h"
#include "app/storage/exports/ExportSizeMeasuring.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace kestrovane {

// Weighs an export by making a short one: a few stretches sampled across the edited timeline are
// exported for real (the styled card at the chosen size, the chosen encoder and quality) into this
// user's scratch folder, and what the trial file holds is scaled to the whole timeline. A movie's
// key pictures and the pictures between them are counted apart, since the export keys at its own
// interval; a GIF's first picture is counted apart from the changes stored after it, and its
// stretches are coded with the palette of the whole export. A movie's sound is coded from the same
// stretches, and what it takes a second is scaled to the whole timeline: quiet seconds cost the
// coder fewer bytes than speech.
class ExportSizeTrial final : public ExportSizeMeasuring {
public:
    struct Services {
        // The trial's exporter; its main executor delivers the result.
        VideoExporter::Services exporter;
        // Where trial files live while they are weighed; this user's scratch folder when empty.
        std::filesystem::path scratchFolder;
    };

    ExportSizeTrial();
    explicit ExportSizeTrial(Services);
    ~ExportSizeTrial() override;
    ExportSizeTrial(const ExportSizeTrial&) = delete;
    ExportSizeTrial& operator=(const ExportSizeTrial&) = delete;

    void measure(const Project&, ExportPreset, ExportFormat, double resolutionScale, double qualityPercent, double exportDuration,
        Completion) override;
    void cancel() override;

    // The clips of the trial: `count` stretches of `windowSeconds` of the timeline each, centred at
    // even steps across it and cut at the clip they fall in, laid end to end; the clips as they are
    // when the timeline is not much longer than the stretches together.
    static std::vector<Clip> sampleClips(const std::vector<Clip>&, int count, double windowSeconds);

    // What a trial file holds, as the export's whole length would: a movie's pictures at 60 a second
    // with a key picture every `keyFrameInterval` and its sound over their seconds, or a GIF's
    // `frameCount` pictures. `joins` are
    // where a sampled stretch follows another: the movie's seconds, the GIF's picture indices.
    static std::int64_t scaledMovieBytes(
        const std::filesystem::path& trial, std::int64_t frameCount, std::int64_t keyFrameInterval, const std::vector<double>& joins = {});
    static std::int64_t scaledGifBytes(const std::filesystem::path& trial, std::int64_t frameCount, const std::vector<std::int64_t>& joins = {});

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}
