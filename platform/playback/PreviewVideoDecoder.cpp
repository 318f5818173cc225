#include "platform/playback/PreviewVideoDecoder.h"

#include "platform/log/Log.h"
#include "platform/playback/PreviewPlayerLog.h"
#include "platform/media/core/FFmpegHandles.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/SourceMediaFile.h"
#include "platform/media/core/StoppableFileInput.h"
#include "platform/media/readers/VideoStreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kestrovane {

namespace {

// A decoder that keeps failing on consecutive packets is not going to produce a picture.
constexpr int maximumConsecutiveDecodeErrors = 64;
// How often, in pictures, the file is asked whether it was deleted or cut short.
constexpr int picturesBetweenLossChecks = 30;
// Times from stream ticks closer than this are the same time.
constexpr double sameTime = 1e-6;

// A preview needs one picture per display refresh. Every frame thread holds pictures and a context of
// its own, and every queued copy of a looping item keeps its decoder open: with a thread per processor
// (sixteen on a large machine) the decoders' memory peaked at about 264 MiB while the editor played a
// 1080p60 recording, for decoding many times faster than it plays; with four, about 100 MiB. As
// ffmpeg counts them, a thread per processor and one more, but at most four.
constexpr int maximumDecodeThreads = 4;

int decodeThreadCount()
{
    return std::min(av_cpu_count() + 1, maximumDecodeThreads);
}

// What is told of a packet whose picture the decoder lost without an error.
constexpr const char* lostPicture = "its picture never came";

}

struct PreviewVideoDecoder::State {
    std::string path;
    // Declared first: the demuxer reading through it is closed before it.
    std::unique_ptr<StoppableFileInput> input;
    FormatContextPointer format;
    CodecContextPointer decoder;
    PacketPointer packet { av_packet_alloc() };
    FramePointer decoded { av_frame_alloc() };
    // The frame before the one just decoded, kept while a seek looks for its landing.
    FramePointer previous { av_frame_alloc() };
    // A frame decoded past a seek's landing, handed out by the next call of next().
    FramePointer pending { av_frame_alloc() };
    bool hasPending = false;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    std::vector<std::shared_ptr<QImage>> pool;
    int streamIndex = -1;
    AVRational timeBase { 0, 1 };
    // A file's pictures are timed from its stream's start; a composition's sources on their own clock.
    std::int64_t originPts = 0;
    bool segmented = false;
    std::vector<CompositionSegment> segments;
    std::size_t segment = 0;
    bool segmentOpen = false;
    bool draining = false;
    bool gaveAPicture = false;
    double streamSpacing = 1.0 / 30;
    std::optional<double> measuredSpacing;
    std::optional<double> lastDecodedSeconds;
    std::int64_t lastDecodedPts = AV_NOPTS_VALUE;
    // A seek left pictures out, all of them before the latest picture read at or before its window.
    bool skippedInSeek = false;
    // While a seek decodes forward: where its window starts, in stream ticks, and the latest picture
    // read so far at or before it.
    std::optional<std::int64_t> seekWindowStart;
    std::int64_t latestPtsBeforeWindow = AV_NOPTS_VALUE;
    bool loggedRejectedPacket = false;
    int picturesSinceLossCheck = 0;
    // The presentation times of the packets sent and not yet given back as pictures, in order. A
    // decoder on threads of its own can lose a damaged packet's picture without telling of an error
    // (FFmpeg 5.1 does when the error comes while it drains), so a picture that never comes is told
    // of as a damaged packet too.
    std::vector<std::int64_t> awaitedPts;

    void openStream(int index, std::int64_t maximumPixels);
    bool receive(AVFrame*);
    void rejected(int result, int& consecutiveErrors);
    void tellOfDamagedPacket(const std::string& error);
    void awaitPicture(const AVPacket& sent);
    void noteArrival(std::int64_t pts);
    void chooseSkipping(const AVPacket&);
    void noteDecoded(const AVFrame&);
    void checkLoss() const;
    double sourceSeconds(const AVFrame&) const;
    std::int64_t ticks(double seconds) const;
    MediaTime streamTime(std::int64_t pts) const;
    AVFrame* seekInSource(const PreviewSeekTarget&);
    AVFrame* takePendingOrDecode();
    PreviewVideoOutput::Frame convert(AVFrame&, double itemTime);
    PreviewVideoOutput::Frame stamp(AVFrame&, const CompositionSegment&);
    std::shared_ptr<QImage> imageOf(int width, int height);
    std::optional<PreviewVideoOutput::Frame> nextInSegments();
    std::optional<PreviewVideoOutput::Frame> seekInSegments(const PreviewSeekTarget&);
};

void PreviewVideoDecoder::State::openStream(int index, std::int64_t maximumPixels)
{
    if (!packet || !decoded || !previous || !pending)
        throw MediaError(MediaError::Code::openFailed, "out of memory");
    const AVStream* stream = format->streams[index];
    streamIndex = index;
    timeBase = stream->time_base;
    // Only the picture stream is demuxed for decoding; the others are skipped at the source.
    for (unsigned other = 0; other < format->nb_streams; ++other) {
        if (static_cast<int>(other) != index)
            format->streams[other]->discard = AVDISCARD_ALL;
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        streamSpacing = av_q2d(av_inv_q(rate));
    decoder = openVideoStreamDecoder(*stream, maximumPixels, decodeThreadCount());
    awaitedPts.clear();
    // A thread's packet and the pictures a codec holds back for reordering, so that playing allocates
    // nothing more.
    awaitedPts.reserve(static_cast<std::size_t>(std::max(decoder->thread_count, 1)) + 32);
}

void PreviewVideoDecoder::State::chooseSkipping(const AVPacket& read)
{
    decoder->skip_frame = AVDISCARD_DEFAULT;
    if (!seekWindowStart || read.pts == AV_NOPTS_VALUE)
        return;
    // A picture that no other picture refers to cannot be the one a seek shows once a packet read
    // before it holds a later picture at or before the window's start: that one is nearer.
    if (latestPtsBeforeWindow != AV_NOPTS_VALUE && read.pts < latestPtsBeforeWindow) {
        decoder->skip_frame = AVDISCARD_NONREF;
        skippedInSeek = true;
    }
    if (read.pts <= *seekWindowStart && (latestPtsBeforeWindow == AV_NOPTS_VALUE || read.pts > latestPtsBeforeWindow))
        latestPtsBeforeWindow = read.pts;
}

void PreviewVideoDecoder::State::noteDecoded(const AVFrame& frame)
{
    gaveAPicture = true;
    const double seconds = sourceSeconds(frame);
    // Pictures a seek left out lie before the latest one it read at or before its window: from there
    // on the pictures decoded follow each other.
    const bool mayHaveGap = skippedInSeek && (lastDecodedPts == AV_NOPTS_VALUE || lastDecodedPts < latestPtsBeforeWindow);
    if (lastDecodedSeconds && seconds > *lastDecodedSeconds + sameTime && !mayHaveGap)
        measuredSpacing = seconds - *lastDecodedSeconds;
    lastDecodedSeconds = seconds;
    lastDecodedPts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (++picturesSinceLossCheck >= picturesBetweenLossChecks) {
        picturesSinceLossCheck = 0;
        checkLoss();
    }
}

void PreviewVideoDecoder::State::checkLoss() const
{
    if (const auto loss = input->lossSinceOpen())
        throw MediaError(MediaError::Code::decodeFailed, path + ": the file was " + *loss + " while it played");
}

bool PreviewVideoDecoder::State::receive(AVFrame* frame)
{
    int errors = 0;
    while (true) {
        const int result = avcodec_receive_frame(decoder.get(), frame);
        if (result == 0) {
            noteArrival(frame->pts);
            noteDecoded(*frame);
            return true;
        }
        if (result == AVERROR_EOF) {
            if (!awaitedPts.empty())
                tellOfDamagedPacket(lostPicture);
            awaitedPts.clear();
            checkLoss();
            return false;
        }
        if (result != AVERROR(EAGAIN)) {
            // A decoder on threads of its own tells of a damaged picture here rather than when its
            // packet went in.
            rejected(result, errors);
            continue;
        }
        if (draining) {
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) {
            chooseSkipping(*packet);
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            if (sent < 0) {
                rejected(sent, errors);
            } else {
                errors = 0;
                awaitPicture(*packet);
            }
        }
        av_packet_unref(packet.get());
    }
}

// A damaged packet is skipped, and told of once; a stream of nothing else gives up.
void PreviewVideoDecoder::State::rejected(int result, int& consecutiveErrors)
{
    tellOfDamagedPacket(ffmpegErrorText(result));
    if (++consecutiveErrors > maximumConsecutiveDecodeErrors)
        throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, "the stream's packets cannot be decoded", result);
}

void PreviewVideoDecoder::State::tellOfDamagedPacket(const std::string& error)
{
    if (loggedRejectedPacket)
        return;
    loggedRejectedPacket = true;
    previewPlayerLog().error("A damaged packet of a preview's video was skipped", { privateField("path", path), publicField("error", error) });
}

// Packets a seek lets the decoder drop are not awaited, nor those without a time to know them by.
void PreviewVideoDecoder::State::awaitPicture(const AVPacket& sent)
{
    if (sent.pts == AV_NOPTS_VALUE || decoder->skip_frame != AVDISCARD_DEFAULT)
        return;
    awaitedPts.insert(std::upper_bound(awaitedPts.begin(), awaitedPts.end(), sent.pts), sent.pts);
}

// Pictures come in presentation order, so the awaited ones before this one are lost.
void PreviewVideoDecoder::State::noteArrival(std::int64_t pts)
{
    if (pts == AV_NOPTS_VALUE)
        return;
    auto end = std::lower_bound(awaitedPts.begin(), awaitedPts.end(), pts);
    if (end != awaitedPts.begin())
        tellOfDamagedPacket(lostPicture);
    if (end != awaitedPts.end() && *end == pts)
        ++end;
    awaitedPts.erase(awaitedPts.begin(), end);
}

double PreviewVideoDecoder::State::sourceSeconds(const AVFrame& frame) const
{
    const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return static_cast<double>(pts - originPts) * av_q2d(timeBase);
}

std::int64_t PreviewVideoDecoder::State::ticks(double seconds) const
{
    return originPts + static_cast<std::int64_t>(std::floor((seconds + sameTime) / av_q2d(timeBase)));
}

MediaTime PreviewVideoDecoder::State::streamTime(std::int64_t pts) const
{
    if (timeBase.num == 1)
        return MediaTime::make(pts, timeBase.den);
    return MediaTime::make(av_rescale_q(pts, timeBase, AVRational { 1, 90000 }), 90000);
}

std::shared_ptr<QImage> PreviewVideoDecoder::State::imageOf(int width, int height)
{
    for (const auto& image : pool) {
        if (image.use_count() == 1 && image->width() == width && image->height() == height)
            return image;
    }
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull())
        throw MediaError(MediaError::Code::conversionFailed, "no memory for the picture");
    pool.push_back(image);
    return image;
}

PreviewVideoOutput::Frame PreviewVideoDecoder::State::convert(AVFrame& frame, double itemTime)
{
    auto image = imageOf(frame.width, frame.height);
    scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
        frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        throw MediaError(MediaError::Code::conversionFailed, "no converter for the picture's format");
    std::uint8_t* planes[] = { image->bits() };
    const int strides[] = { static_cast<int>(image->bytesPerLine()) };
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides);
    av_frame_unref(&frame);
    return { std::move(image), itemTime };
}

// A composition picture at its place in the segment; the one on screen at the segment's start (before
// its source range) shows from that start.
PreviewVideoOutput::Frame PreviewVideoDecoder::State::stamp(AVFrame& frame, const CompositionSegment& at)
{
    const std::int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    const double placed = pts == AV_NOPTS_VALUE ? at.target.start.seconds() : at.compositionTime(streamTime(pts)).seconds();
    return convert(frame, std::max(placed, at.target.start.seconds()));
}

// Seeks the source to the key frame before the target and decodes forward to the picture the target
// takes; that picture's frame, none when the source has none.
AVFrame* PreviewVideoDecoder::State::seekInSource(const PreviewSeekTarget& target)
{
    int result = av_seek_frame(format.get(), streamIndex, ticks(target.time()), AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = av_seek_frame(format.get(), streamIndex, originPts, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        throw MediaError::fromFFmpeg(MediaError::Code::seekFailed, "seek", result);
    avcodec_flush_buffers(decoder.get());
    awaitedPts.clear();
    draining = false;
    hasPending = false;
    av_frame_unref(pending.get());
    av_frame_unref(previous.get());
    lastDecodedSeconds.reset();
    lastDecodedPts = AV_NOPTS_VALUE;
    skippedInSeek = false;
    seekWindowStart = ticks(target.time() - target.toleranceBefore());
    latestPtsBeforeWindow = AV_NOPTS_VALUE;
    struct EndOfSkipping {
        State& state;
        ~EndOfSkipping()
        {
            state.seekWindowStart.reset();
            state.skippedInSeek = false;
            state.decoder->skip_frame = AVDISCARD_DEFAULT;
        }
    } endOfSkipping { *this };
    bool hasPrevious = false;
    while (receive(decoded.get())) {
        switch (target.judge(sourceSeconds(*decoded), hasPrevious)) {
        case PreviewSeekTarget::Verdict::takeThis:
            return decoded.get();
        case PreviewSeekTarget::Verdict::takePrevious:
            av_frame_move_ref(pending.get(), decoded.get());
            hasPending = true;
            return previous.get();
        case PreviewSeekTarget::Verdict::keepDecoding:
            av_frame_unref(previous.get());
            av_frame_move_ref(previous.get(), decoded.get());
            hasPrevious = true;
            break;
        }
    }
    return hasPrevious ? previous.get() : nullptr;
}

AVFrame* PreviewVideoDecoder::State::takePendingOrDecode()
{
    if (hasPending) {
        hasPending = false;
        av_frame_unref(decoded.get());
        av_frame_move_ref(decoded.get(), pending.get());
        return decoded.get();
    }
    return receive(decoded.get()) ? decoded.get() : nullptr;
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::State::nextInSegments()
{
    while (segment < segments.size()) {
        const CompositionSegment& current = segments[segment];
        if (!segmentOpen) {
            segmentOpen = true;
            if (AVFrame* landed = seekInSource(*PreviewSeekTarget::make(current.source.start.seconds(), 0, 0)))
                return stamp(*landed, current);
            ++segment;
            segmentOpen = false;
            continue;
        }
        AVFrame* frame = takePendingOrDecode();
        if (!frame) {
            ++segment;
            segmentOpen = false;
            continue;
        }
        const double seconds = sourceSeconds(*frame);
        if (seconds >= current.source.end().seconds() - sameTime) {
            // The next segment going on where this one's source range ends starts with this picture,
            // without a seek (a clip split in two plays through).
            if (segment + 1 < segments.size()) {
                const CompositionSegment& following = segments[segment + 1];
                if (std::abs(following.source.start.seconds() - current.source.end().seconds()) <= sameTime
                    && seconds < following.source.end().seconds() - sameTime) {
                    ++segment;
                    return stamp(*frame, following);
                }
            }
            av_frame_unref(frame);
            ++segment;
            segmentOpen = false;
            continue;
        }
        if (seconds < current.source.start.seconds() - sameTime) {
            av_frame_unref(frame);
            continue;
        }
        return stamp(*frame, current);
    }
    return std::nullopt;
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::State::seekInSegments(const PreviewSeekTarget& target)
{
    if (segments.empty())
        return std::nullopt;
    // The segment that plays at the time: the last one starting at or before it (the first for a time
    // before them all), whose last picture shows past its end.
    std::size_t index = 0;
    for (std::size_t candidate = 0; candidate < segments.size(); ++candidate) {
        if (segments[candidate].target.start.seconds() <= target.time() + sameTime)
            index = candidate;
    }
    const CompositionSegment& at = segments[index];
    const double sourceEnd = at.source.end().seconds();
    const double sourceStart = at.source.start.seconds();
    const double sourceTime = std::clamp(at.sourceSeconds(target.time()), sourceStart, std::max(sourceStart, sourceEnd - 2 * sameTime));
    const double speed = at.speed();
    const auto sourceTarget = PreviewSeekTarget::make(sourceTime, target.toleranceBefore() * speed,
        std::min(target.toleranceAfter() * speed, std::max(0.0, sourceEnd - sourceTime - 2 * sameTime)));
    segment = index;
    segmentOpen = true;
    AVFrame* landed = sourceTarget ? seekInSource(*sourceTarget) : nullptr;
    if (!landed)
        return std::nullopt;
    return stamp(*landed, at);
}

PreviewVideoDecoder::PreviewVideoDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PreviewVideoDecoder::~PreviewVideoDecoder() = default;

std::unique_ptr<PreviewVideoDecoder> PreviewVideoDecoder::open(const std::string& path, std::int64_t maximumPixels)
{
    auto state = std::make_unique<State>();
    state->path = path;
    auto opened = openSourceMediaForDecoding(path);
    state->input = std::move(opened.input);
    state->format = std::move(opened.format);
    AVFormatContext* format = state->format.get();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        throw MediaError(MediaError::Code::noVideoStream);
    const AVStream* stream = format->streams[index];
    state->originPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    state->openStream(index, maximumPixels);
    return std::unique_ptr<PreviewVideoDecoder>(new PreviewVideoDecoder(std::move(state)));
}

std::unique_ptr<PreviewVideoDecoder> PreviewVideoDecoder::open(const CompositionTrack& track, std::int64_t maximumPixels)
{
    auto state = std::make_unique<State>();
    state->path = track.sourcePath;
    auto opened = openSourceMediaForDecoding(track.sourcePath);
    state->input = std::move(opened.input);
    state->format = std::move(opened.format);
    const AVFormatContext* format = state->format.get();
    if (track.sourceStreamIndex < 0 || static_cast<unsigned>(track.sourceStreamIndex) >= format->nb_streams
        || format->streams[track.sourceStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        throw MediaError(MediaError::Code::noVideoStream, track.sourcePath);
    state->segmented = true;
    for (const auto& segment : track.segments) {
        if (segment.source.isNumeric() && segment.target.isNumeric() && segment.source.duration.seconds() > 0 && segment.target.duration.seconds() > 0)
            state->segments.push_back(segment);
    }
    state->openStream(track.sourceStreamIndex, maximumPixels);
    return std::unique_ptr<PreviewVideoDecoder>(new PreviewVideoDecoder(std::move(state)));
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::next()
{
    auto& state = *m_state;
    if (state.segmented)
        return state.nextInSegments();
    AVFrame* frame = state.takePendingOrDecode();
    if (!frame) {
        if (!state.gaveAPicture)
            throw MediaError(MediaError::Code::decodeFailed, "the stream has no picture");
        return std::nullopt;
    }
    return state.convert(*frame, state.sourceSeconds(*frame));
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::seek(const PreviewSeekTarget& target)
{
    auto& state = *m_state;
    if (state.segmented)
        return state.seekInSegments(target);
    AVFrame* landed = state.seekInSource(target);
    if (!landed)
        return std::nullopt;
    return state.convert(*landed, state.sourceSeconds(*landed));
}

double PreviewVideoDecoder::frameSpacing() const
{
    return m_state->measuredSpacing.value_or(m_state->streamSpacing);
}

std::size_t PreviewVideoDecoder::pooledImageCount() const
{
    return m_state->pool.size();
}

}
