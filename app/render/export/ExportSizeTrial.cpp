#include "app/render/export/ExportSizeTrial.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/project/Project.h"
#include "app/render/export/core/ExportFailurePolicy.h"
#include "app/render/export/writer/ExportVideoEncoderOptions.h"
#include "app/render/export/writer/VideoWriterPipeline.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/paths/Paths.h"
#include "platform/uuid/Uuid.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace kestrovane {

namespace {

// Short stretches at even steps across the timeline: an edited recording moves in bursts (a scroll,
// a window dragged, a zoom gliding in and out) between still seconds, and a few long stretches fall
// into the still ones as often as not. A movie's stretches are a few pictures every half second
// (the first of each, coding the jump, left out), at most a few seconds of pictures on a long
// timeline. A GIF's are pairs of pictures every fourth one: each pair weighs one change from a
// picture to the next, and the pairs follow the bursts closely.
constexpr int fewestSamples = 3;
constexpr double movieStepSeconds = 0.5;
constexpr double movieWindowSeconds = 0.1;
constexpr int mostMovieSamples = 60;
constexpr std::int64_t gifStepFrames = 4;
constexpr std::int64_t gifWindowFrames = 2;
constexpr std::int64_t mostGifSamples = 300;
constexpr double exportFrameRate = 60;

struct PictureBytes {
    std::int64_t keyBytes = 0;
    std::int64_t keyCount = 0;
    std::int64_t otherBytes = 0;
    std::int64_t otherCount = 0;
    // The sound's packets and the seconds they last.
    std::int64_t soundBytes = 0;
    double soundSeconds = 0;
};

// The video pictures of a movie file, key and others apart, and its sound. The picture coding the
// jump from one stretch to the next is left out: the jump is between two far apart moments of the
// timeline, which the export, showing them in order, never makes.
PictureBytes moviePictureBytes(const std::filesystem::path& path, const std::vector<double>& joins)
{
    struct Picture {
        std::int64_t shownAt = 0;
        std::int64_t size = 0;
        bool isKey = false;
    };
    std::vector<Picture> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0)
        return {};
    const int stream = avformat_find_stream_info(format, nullptr) >= 0 ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    const std::size_t reorderDepth = stream >= 0 ? static_cast<std::size_t>(std::max(format->streams[stream]->codecpar->video_delay, 0)) : 0;
    const int soundStream = stream >= 0 ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    PictureBytes bytes;
    AVPacket* packet = stream >= 0 ? av_packet_alloc() : nullptr;
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            const std::int64_t shownAt = packet->pts != AV_NOPTS_VALUE ? packet->pts : static_cast<std::int64_t>(pictures.size());
            pictures.push_back({ shownAt, packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0 });
        } else if (soundStream >= 0 && packet->stream_index == soundStream && packet->duration > 0) {
            bytes.soundBytes += packet->size;
            bytes.soundSeconds += static_cast<double>(packet->duration) * av_q2d(format->streams[soundStream]->time_base);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    std::stable_sort(pictures.begin(), pictures.end(), [](const Picture& a, const Picture& b) { return a.shownAt < b.shownAt; });
    // The jump is coded in the first picture after the join that others refer to: the join's own
    // picture, or with pictures coded out of order, the largest of those up to the coder's delay.
    std::vector<bool> beginsStretch(pictures.size(), false);
    for (double join : joins) {
        const auto first = static_cast<std::size_t>(std::llround(join * exportFrameRate));
        const std::size_t end = std::min(pictures.size(), first + 1 + std::clamp<std::size_t>(reorderDepth, 0, 16));
        if (first >= end)
            continue;
        const auto largest = std::max_element(pictures.begin() + static_cast<std::ptrdiff_t>(first), pictures.begin() + static_cast<std::ptrdiff_t>(end),
            [](const Picture& a, const Picture& b) { return a.size < b.size; });
        beginsStretch[static_cast<std::size_t>(largest - pictures.begin())] = true;
    }
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        if (beginsStretch[index])
            continue;
        if (pictures[index].isKey) {
            bytes.keyBytes += pictures[index].size;
            ++bytes.keyCount;
        } else {
            bytes.otherBytes += pictures[index].size;
            ++bytes.otherCount;
        }
    }
    return bytes;
}

struct GifBytes {
    // The header, the screen's colour table and the extensions before the first picture.
    std::int64_t headerBytes = 0;
    // Each picture with the extensions before it.
    std::vector<std::int64_t> frameBytes;
};

// Walks a GIF's blocks: no picture is decoded, only their lengths are read.
GifBytes gifBlockBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> data { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    GifBytes bytes;
    constexpr std::size_t screenEnd = 13;
    if (data.size() < screenEnd)
        return bytes;
    std::size_t at = screenEnd;
    if (data[10] & 0x80)
        at += 3u << ((data[10] & 0x07) + 1);
    const auto skipSubBlocks = [&] {
        while (at < data.size() && data[at] != 0)
            at += data[at] + 1u;
        ++at;
    };
    std::size_t blockStart = at;
    while (at < data.size() && data[at] != 0x3B) {
        if (data[at] == 0x21) {
            at += 2;
            skipSubBlocks();
        } else if (data[at] == 0x2C) {
            if (at + 10 > data.size())
                break;
            const unsigned char flags = data[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 0x07) + 1);
            ++at;
            skipSubBlocks();
            if (bytes.frameBytes.empty())
                bytes.headerBytes = static_cast<std::int64_t>(blockStart);
            bytes.frameBytes.push_back(static_cast<std::int64_t>(std::min(at, data.size()) - blockStart));
            blockStart = at;
        } else {
            break;
        }
    }
    return bytes;
}

std::int64_t average(std::int64_t total, std::int64_t count)
{
    return count > 0 ? total / count : 0;
}

int movieSampleCount(double timelineSeconds)
{
    const double steps = std::isfinite(timelineSeconds) ? std::round(timelineSeconds / movieStepSeconds) : 0;
    return static_cast<int>(std::clamp(steps, static_cast<double>(fewestSamples), static_cast<double>(mostMovieSamples)));
}

int gifSampleCount(std::int64_t frameCount)
{
    return static_cast<int>(std::clamp<std::int64_t>(frameCount / gifStepFrames, fewestSamples, mostGifSamples));
}

// The key interval the export's first encoder set-up at that quality keys at.
std::int64_t exportKeyFrameInterval(double qualityPercent, double exportDuration)
{
    const auto attempts = ExportFailurePolicy::encodeAttemptCandidatesFor(qualityPercent);
    const auto plan = VideoExporter::compressionPlan(attempts.front(), {}, {}, qualityPercent, std::nullopt, exportDuration);
    return ExportVideoEncoderOptions::fromPlan(plan, VideoWriterPixelBufferFormat::Case::bgra8).keyFrameInterval;
}

// A GIF trial encodes `count` stretches of `window` frames, centred at even steps across the
// schedule; every frame when the schedule is not much longer than that.
std::vector<std::int64_t> gifTrialFrames(std::int64_t frameCount, std::int64_t window, int count)
{
    std::vector<std::int64_t> frames;
    if (frameCount <= window * count * 3 / 2) {
        for (std::int64_t index = 0; index < frameCount; ++index)
            frames.push_back(index);
        return frames;
    }
    for (int stretch = 0; stretch < count; ++stretch) {
        const std::int64_t first = std::max<std::int64_t>(frameCount * (2 * stretch + 1) / (2 * count) - window / 2, 0);
        for (std::int64_t index = std::max(first, frames.empty() ? 0 : frames.back() + 1); index < std::min(first + window, frameCount); ++index)
            frames.push_back(index);
    }
    return frames;
}

// The places in the trial's pictures where a stretch follows another one.
std::vector<std::int64_t> gifTrialJoins(const std::vector<std::int64_t>& frames)
{
    std::vector<std::int64_t> joins;
    for (std::size_t index = 1; index < frames.size(); ++index) {
        if (frames[index] != frames[index - 1] + 1)
            joins.push_back(static_cast<std::int64_t>(index));
    }
    return joins;
}

void removeQuietly(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}

struct ExportSizeTrial::State {
    Services services;
    // Bumped by every measurement and cancel: a result of an older one is dropped.
    std::uint64_t generation = 0;
    std::shared_ptr<VideoExporter> exporter;
};

ExportSizeTrial::ExportSizeTrial()
    : ExportSizeTrial(Services {})
{
}

ExportSizeTrial::ExportSizeTrial(Services services)
    : m_state(std::make_shared<State>())
{
    if (!services.exporter.main)
        services.exporter.main = &MainExecutor::shared();
    if (!services.exporter.pool)
        services.exporter.pool = &WorkerPool::shared();
    if (services.scratchFolder.empty())
        services.scratchFolder = Paths::scratchDirectory();
    m_state->services = std::move(services);
}

ExportSizeTrial::~ExportSizeTrial()
{
    cancel();
}

std::vector<Clip> ExportSizeTrial::sampleClips(const std::vector<Clip>& clips, int count, double windowSeconds)
{
    double total = 0;
    for (const Clip& clip : clips)
        total += clip.displayLength();
    if (!(total > 1.5 * count * windowSeconds))
        return clips;
    std::vector<Clip> samples;
    double placed = 0;
    for (int index = 0; index < count; ++index) {
        const double centre = total * (index + 0.5) / count;
        double clipStart = 0;
        for (const Clip& clip : clips) {
            const double length = clip.displayLength();
            if (centre < clipStart + length) {
                const double from = std::max(clipStart, centre - windowSeconds / 2) - clipStart;
                const double to = std::min(clipStart + length, centre + windowSeconds / 2) - clipStart;
                Clip sample = clip;
                sample.id = Uuid::random();
                sample.sourceStart = clip.sourceStart + from * clip.effectiveSpeed();
                sample.sourceEnd = clip.sourceStart + to * clip.effectiveSpeed();
                sample.availableStart = sample.sourceStart;
                sample.availableEnd = sample.sourceEnd;
                sample.startTime = placed;
                sample.endTime = placed + (to - from);
                placed = sample.endTime;
                samples.push_back(sample);
                break;
            }
            clipStart += length;
        }
    }
    return samples;
}

std::int64_t ExportSizeTrial::scaledMovieBytes(
    const std::filesystem::path& trial, std::int64_t frameCount, std::int64_t keyFrameInterval, const std::vector<double>& joins)
{
    const PictureBytes bytes = moviePictureBytes(trial, joins);
    const std::int64_t interval = keyFrameInterval > 0 ? keyFrameInterval : frameCount;
    const std::int64_t keys = std::max<std::int64_t>(1, (frameCount + interval - 1) / std::max<std::int64_t>(interval, 1));
    const std::int64_t others = std::max<std::int64_t>(frameCount - keys, 0);
    const double seconds = static_cast<double>(frameCount) / exportFrameRate;
    const auto sound = bytes.soundSeconds > 0 ? static_cast<std::int64_t>(std::llround(static_cast<double>(bytes.soundBytes) * seconds / bytes.soundSeconds)) : 0;
    return average(bytes.keyBytes, bytes.keyCount) * keys + average(bytes.otherBytes, bytes.otherCount) * others + sound;
}

std::int64_t ExportSizeTrial::scaledGifBytes(const std::filesystem::path& trial, std::int64_t frameCount, const std::vector<std::int64_t>& joins)
{
    const GifBytes bytes = gifBlockBytes(trial);
    if (bytes.frameBytes.empty())
        return 0;
    // A picture after a join stores the change between two far apart moments, which the export,
    // showing them in order, never stores.
    std::int64_t changes = 0;
    std::int64_t changeCount = 0;
    for (std::size_t index = 1; index < bytes.frameBytes.size(); ++index) {
        if (std::ranges::binary_search(joins, static_cast<std::int64_t>(index)))
            continue;
        changes += bytes.frameBytes[index];
        ++changeCount;
    }
    return bytes.headerBytes + bytes.frameBytes.front() + average(changes, changeCount) * std::max<std::int64_t>(frameCount - 1, 0);
}

void ExportSizeTrial::measure(const Project& project, ExportPreset preset, ExportFormat format, double resolutionScale, double qualityPercent,
    double exportDuration, Completion completion)
{
    cancel();
    const std::uint64_t generation = m_state->generation;
    const bool isGif = format == ExportFormat::gif;
    Project trial = project;
    // A GIF has no sound.
    if (isGif)
        trial.isMuted = true;
    // A movie's trial is a movie of the sampled stretches. A GIF's shares one palette over every
    // picture, and its dithering turns small palette changes into changes all over each picture, so
    // its trial runs over the whole timeline for the export's own palette and encodes only the
    // stretches.
    VideoExporter::Services exporterServices = m_state->services.exporter;
    std::vector<double> joins;
    // What the GIF's export schedules and where its stretches join: set as the export picks its
    // frames, read once it has ended.
    struct GifSchedule {
        std::int64_t frameCount = 0;
        std::vector<std::int64_t> joins;
    };
    auto gifSchedule = std::make_shared<GifSchedule>();
    const std::int64_t frameCount = isGif ? ExportEncoding::gifEstimatedFrameCount(exportDuration, qualityPercent)
                                          : VideoWriterPipeline::totalFrames(exportDuration, exportFrameRate);
    if (isGif) {
        exporterServices.gif.encodedFrames = [gifSchedule](std::int64_t scheduled) {
            auto frames = gifTrialFrames(scheduled, gifWindowFrames, gifSampleCount(scheduled));
            *gifSchedule = { scheduled, gifTrialJoins(frames) };
            return frames;
        };
    } else {
        trial.clips = sampleClips(project.clips, movieSampleCount(exportDuration), movieWindowSeconds);
        if (trial.clips != project.clips) {
            for (std::size_t index = 1; index < trial.clips.size(); ++index)
                joins.push_back(trial.clips[index].startTime);
        }
    }
    const std::int64_t keyInterval = isGif ? 0 : exportKeyFrameInterval(qualityPercent, exportDuration);
    const std::weak_ptr<State> weak = m_state;
    const std::string name = "kestrovane-size-trial-" + Uuid::random().string() + (isGif ? ".gif" : ".mp4");

    // Every step checks that no later measurement or cancel has come since.
    auto current = [weak, generation]() -> std::shared_ptr<State> {
        auto state = weak.lock();
        return state && state->generation == generation ? state : nullptr;
    };
    auto deliver = [current, completion](std::optional<std::int64_t> bytes) {
        if (auto state = current()) {
            state->exporter.reset();
            completion(bytes);
        }
    };
    auto weigh = [deliver, isGif, frameCount, keyInterval, joins, gifSchedule](const std::filesystem::path& path) {
        const std::int64_t bytes = isGif ? scaledGifBytes(path, gifSchedule->frameCount > 0 ? gifSchedule->frameCount : frameCount, gifSchedule->joins)
                                         : scaledMovieBytes(path, frameCount, keyInterval, joins);
        removeQuietly(path);
        return bytes > 0 ? std::optional(bytes) : std::nullopt;
    };
    auto start = [current, deliver, weigh, trial = std::move(trial), exporterServices, preset, format, resolutionScale, qualityPercent](
                     const std::filesystem::path& path) {
        auto state = current();
        if (!state)
            return;
        state->exporter = std::make_shared<VideoExporter>(exporterServices);
        WorkerPool* pool = state->services.exporter.pool;
        MainExecutor* main = state->services.exporter.main;
        state->exporter->exportProject(trial, preset, format, resolutionScale, qualityPercent, qualityPercent, 0, Url::fileUrl(path.string()),
            std::nullopt, nullptr, {}, {}, [current, deliver, weigh, pool, main, path](std::optional<ExportedFile> file, std::exception_ptr failure) {
                if (!current() || failure || !file) {
                    removeQuietly(path);
                    if (current())
                        deliver(std::nullopt);
                    return;
                }
                pool->submit([deliver, weigh, main, path] {
                    const auto bytes = weigh(path);
                    main->post([deliver, bytes] { deliver(bytes); });
                });
            });
    };
    State& state = *m_state;
    state.services.exporter.pool->submit([main = state.services.exporter.main, folder = state.services.scratchFolder, name, start, deliver] {
        std::optional<std::filesystem::path> path;
        try {
            path = ScratchDirectory::open(FileSystem::real(), folder).path / name;
        } catch (const std::exception&) {
        }
        main->post([path, start, deliver] {
            if (path)
                start(*path);
            else
                deliver(std::nullopt);
        });
    });
}

void ExportSizeTrial::cancel()
{
    ++m_state->generation;
    if (auto exporter = std::move(m_state->exporter))
        exporter->cancel();
}

}
