#include "platform/media/readers/CompositionVideoReader.h"

#include "platform/media/core/BgraFramePool.h"
#include "platform/media/core/FFmpegHandles.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/scalers/PlaneBilinearScaler.h"
#include "platform/media/core/ScalerColorDetails.h"

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kestrovane {

namespace {

// Where a stream ends on its own clock: its start and length as the header gives them, else the
// file's length; none when neither is known.
std::optional<std::int64_t> streamEndOf(const AVFormatContext& format, const AVStream& stream)
{
    const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return start + stream.duration;
    if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        return av_rescale_q(format.duration, AV_TIME_BASE_Q, stream.time_base);
    return std::nullopt;
}

}

struct CompositionVideoReader::State {
    CompositionTrack track;
    FormatContextPointer format;
    CodecContextPointer decoder;
    AVStream* stream = nullptr;
    // The decoder's output; with a look ahead, `held` keeps the frame whose picture is converted next
    // while `frame` takes the one after it.
    FramePointer frame { av_frame_alloc() };
    FramePointer held { av_frame_alloc() };
    PacketPointer packet { av_packet_alloc() };
    bool looksAhead = false;
    // The frame in `held`, stamped; and the failure to decode the one after it, for the next read.
    std::optional<CompositionVideoFrame> heldFrame;
    std::exception_ptr lookAheadError;
    std::size_t segment = 0;
    bool segmentOpen = false;
    // A segment that starts between two frames of its source starts with the earlier one on screen, as a
    // player shows it: a screen recording writes a frame only when the screen changes, so the frame
    // at or after a trim point may come long after it. The last frame decoded before the open
    // segment's start waits in `beforeStart`; when it is handed out, stamped at the segment's start,
    // the frame decoded after it waits there in its place, stamped in `afterStart`.
    FramePointer beforeStart { av_frame_alloc() };
    bool holdsBeforeStart = false;
    std::optional<CompositionVideoFrame> afterStart;
    bool draining = false;
    std::int64_t sourceStart = 0;
    std::int64_t sourceEnd = 0;
    // Where the source stream ends, on its own clock; none when the file does not say.
    std::optional<std::int64_t> streamEnd;
    bool decodesPictures = false;
    int picturesHeld = 0;
    int planesHeld = 0;
    std::shared_ptr<BgraFramePool> pictures;
    // Misses of the pools given up for a picture of another size.
    std::size_t earlierMisses = 0;
    // A conversion to BGRA of the whole picture or of one part around a planar area, each with the
    // sizes, format, colour space and range it was made and told of, so that a frame's parts reuse
    // their contexts.
    struct Converter {
        SwsContext* context = nullptr;
        std::array<int, 7> setting { -1, -1, -1, -1, -1, -1, -1 };
    };
    enum ConverterPart { whole, above, leftOf, rightOf, below, partCount };
    Converter converters[partCount];
    // A picture asked for at another size is resized in its own format first, into memory kept for
    // the next frame: resizing the planes and then converting at one size costs about half what
    // resizing while converting to BGRA does.
    SwsContext* resizer = nullptr;
    FramePointer resized { av_frame_alloc() };
    // A 4:2:0 picture's planes within twice its size either way are resized by our own scalers, one
    // for the luma and one for both chroma planes, in about two fifths of the scaler's time.
    PlaneBilinearScaler lumaScaler;
    PlaneBilinearScaler chromaScaler;
    // Resized pictures handed out with their planes, back here when their last holder lets go.
    struct PlanarFrames {
        std::mutex lock;
        std::vector<FramePointer> free;
        // Frames made, and planes allocated, when none was free of the size asked.
        std::size_t made = 0;
    };
    std::shared_ptr<PlanarFrames> planarFrames = std::make_shared<PlanarFrames>();
    // Frames that hold a decoded picture's planes handed out, back here (and let go of them) when their
    // last holder lets go.
    std::shared_ptr<PlanarFrames> decodedReferences = std::make_shared<PlanarFrames>();

    ~State()
    {
        for (Converter& converter : converters)
            sws_freeContext(converter.context);
        sws_freeContext(resizer);
    }

    // A frame of `frames` taken out, or a new one when none is free, back there once its holders let
    // go. One `forReference` holds another frame's buffers: it lets go of them on its way back, and a
    // new one counts as made (a frame for resized planes counts when its planes are allocated).
    static std::shared_ptr<AVFrame> takeFrame(const std::shared_ptr<PlanarFrames>& frames, bool forReference)
    {
        FramePointer taken;
        {
            std::lock_guard guard(frames->lock);
            if (!frames->free.empty()) {
                taken = std::move(frames->free.back());
                frames->free.pop_back();
            } else if (forReference) {
                ++frames->made;
            }
        }
        if (!taken)
            taken.reset(av_frame_alloc());
        if (!taken)
            throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
        return std::shared_ptr<AVFrame>(taken.release(), [frames, forReference](AVFrame* frame) {
            if (forReference)
                av_frame_unref(frame);
            std::lock_guard guard(frames->lock);
            frames->free.emplace_back(frame);
        });
    }

    // A frame for a resized picture whose planes are handed out, reused once its holders let go.
    std::shared_ptr<AVFrame> takePlanarFrame() { return takeFrame(planarFrames, false); }

    // The planes of `decoded` handed out in `planes`, where the encoder codes them as they are: 8-bit
    // 4:2:0 tagged BT.709 limited range, even in width and height.
    void keepDecodedPlanes(const AVFrame& decoded, Yuv420Inset& planes)
    {
        if (decoded.format != AV_PIX_FMT_YUV420P || decoded.colorspace != AVCOL_SPC_BT709 || decoded.color_range != AVCOL_RANGE_MPEG
            || ((decoded.width | decoded.height) & 1) != 0 || !decoded.buf[0])
            return;
        std::shared_ptr<AVFrame> reference = takeFrame(decodedReferences, true);
        if (av_frame_ref(reference.get(), &decoded) < 0)
            throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
        for (std::size_t plane = 0; plane < 3; ++plane) {
            planes.planes[plane] = reference->data[plane];
            planes.strides[plane] = reference->linesize[plane];
        }
        planes.left = 0;
        planes.top = 0;
        planes.width = reference->width;
        planes.height = reference->height;
        planes.owner = std::move(reference);
    }

    // The frame whose picture is converted: the one decoded last, or the one held while the next was.
    AVFrame& converted() const { return looksAhead ? *held : *frame; }

    // Resizes an 8-bit 4:2:0 picture into `target`, of its format, plane by plane; false for another
    // format or a size our scalers do not take.
    bool resizePlanes(const AVFrame& decoded, AVFrame& target)
    {
        if (decoded.format != AV_PIX_FMT_YUV420P && decoded.format != AV_PIX_FMT_YUVJ420P)
            return false;
        const auto chroma = [](int side) { return (side + 1) / 2; };
        if (!PlaneBilinearScaler::scales(decoded.width, target.width) || !PlaneBilinearScaler::scales(decoded.height, target.height)
            || !PlaneBilinearScaler::scales(chroma(decoded.width), chroma(target.width))
            || !PlaneBilinearScaler::scales(chroma(decoded.height), chroma(target.height)))
            return false;
        lumaScaler.scale(decoded.data[0], decoded.linesize[0], decoded.width, decoded.height, target.data[0], target.linesize[0], target.width,
            target.height);
        for (int plane = 1; plane < 3; ++plane)
            chromaScaler.scale(decoded.data[plane], decoded.linesize[plane], chroma(decoded.width), chroma(decoded.height), target.data[plane],
                target.linesize[plane], chroma(target.width), chroma(target.height));
        return true;
    }

    // The decoded frame resized to `size` in its own pixel format into `target`, with its colour
    // tags. Throws MediaError (decodeFailed) when it cannot be resized.
    const AVFrame& resizedFrame(PictureSize size, AVFrame& target)
    {
        const AVFrame& decoded = converted();
        if (target.width != size.width || target.height != size.height || target.format != decoded.format) {
            if (&target != resized.get()) {
                std::lock_guard guard(planarFrames->lock);
                ++planarFrames->made;
            }
            av_frame_unref(&target);
            target.width = size.width;
            target.height = size.height;
            target.format = decoded.format;
            if (av_frame_get_buffer(&target, 0) < 0) {
                av_frame_unref(&target);
                throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
            }
        }
        if (!resizePlanes(decoded, target)) {
            resizer = sws_getCachedContext(resizer, decoded.width, decoded.height, static_cast<AVPixelFormat>(decoded.format), size.width,
                size.height, static_cast<AVPixelFormat>(decoded.format), SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!resizer || sws_scale(resizer, decoded.data, decoded.linesize, 0, decoded.height, target.data, target.linesize) != size.height)
                throw MediaError(MediaError::Code::decodeFailed, "picture not resized");
        }
        target.colorspace = decoded.colorspace;
        target.color_range = decoded.color_range;
        return target;
    }

    // Converts the rectangle `part` of `source` into the same pixels of `target`, which has the
    // source's size; a part other than the whole is of a planar 8-bit picture, its corner even where
    // the chroma is subsampled. With `resampled` the whole source, of another size, is resampled into
    // the whole of `target` (`part`) as it is converted. Throws MediaError (decodeFailed).
    void convertPart(Converter& converter, const AVFrame& source, PictureRect part, BgraFrame& target, bool resampled = false)
    {
        if (part.width <= 0 || part.height <= 0)
            return;
        const int sourceWidth = resampled ? source.width : part.width;
        const int sourceHeight = resampled ? source.height : part.height;
        // The matrix and range are set again whenever the context is made again or the frames' colour
        // tags change. A context made again can have the address of the one it replaces, so what it
        // was made for is compared, not the pointer: else a picture after a change of size would be
        // converted with the scaler's default BT.601 matrix, or not, as the allocator happens to place it.
        const std::array<int, 7> setting { sourceWidth, sourceHeight, source.format, part.width, part.height, static_cast<int>(source.colorspace),
            static_cast<int>(source.color_range) };
        if (!converter.context || setting != converter.setting) {
            converter.setting = {};
            converter.context = sws_getCachedContext(converter.context, sourceWidth, sourceHeight, static_cast<AVPixelFormat>(source.format),
                part.width, part.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!converter.context)
                throw MediaError(MediaError::Code::decodeFailed, "picture not converted");
            applySourceColorDetails(converter.context, source);
            converter.setting = setting;
        }
        SwsContext* cached = converter.context;
        // Only planar 8-bit pictures are converted in parts; the whole picture starts at every plane's
        // first sample.
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source.format));
        const std::uint8_t* planes[4] = {};
        for (int plane = 0; plane < 4 && source.data[plane]; ++plane) {
            const bool chroma = descriptor && (plane == 1 || plane == 2);
            const int column = chroma ? part.left >> descriptor->log2_chroma_w : part.left;
            const int row = chroma ? part.top >> descriptor->log2_chroma_h : part.top;
            planes[plane] = source.data[plane] + static_cast<std::ptrdiff_t>(row) * source.linesize[plane] + column;
        }
        std::uint8_t* targetPlanes[1] = { target.row(part.top) + static_cast<std::size_t>(part.left) * 4 };
        const int targetStride[1] = { static_cast<int>(target.bytesPerRow) };
        if (sws_scale(cached, planes, source.linesize, 0, sourceHeight, targetPlanes, targetStride) != part.height)
            throw MediaError(MediaError::Code::decodeFailed, "picture not converted");
    }

    // Whether `area` of a picture resized to `size` can be handed out in its planes: 8-bit 4:2:0 tagged
    // BT.709 limited range, as the encoder codes it, even in width and height, and within the picture.
    // (An area on an odd column or row then also has the chroma column or row past it that its shifted
    // samples read.)
    bool keepsPlanar(PictureSize size, const PictureRect& area) const
    {
        const AVFrame* frame = &converted();
        return frame->format == AV_PIX_FMT_YUV420P && frame->colorspace == AVCOL_SPC_BT709 && frame->color_range == AVCOL_RANGE_MPEG
            && area.width > 0 && area.height > 0 && ((area.width | area.height) & 1) == 0 && area.left >= 0 && area.top >= 0
            && area.left <= size.width - area.width && area.top <= size.height - area.height;
    }

    // The decoded frame in BGRA at `size`, from a pool of that size, with the planar area the request
    // asks for where it can be had (`inset`, else left empty). Throws MediaError (decodeFailed) when it
    // cannot be converted.
    std::shared_ptr<const BgraFrame> picture(PictureSize size, Yuv420Inset& inset, Yuv420Inset& decodedPlanes)
    {
        const AVFrame* frame = &converted();
        // An RGB picture has no planes of its own to resize more cheaply.
        const bool resizes = (size.width != frame->width || size.height != frame->height) && !isRgbFormat(frame->format);
        const bool planar = resizes && size.planarArea && keepsPlanar(size, *size.planarArea);
        std::shared_ptr<AVFrame> planarFrame = planar ? takePlanarFrame() : nullptr;
        const AVFrame& decoded = planar ? resizedFrame(size, *planarFrame) : resizes ? resizedFrame(size, *resized) : *frame;
        const auto pixels = [](int width, int height) { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); };
        if (!pictures || pixels(size.width, size.height) > pictures->roomPixels()) {
            if (pictures)
                earlierMisses += static_cast<std::size_t>(pictures->misses());
            // A caller that asks for resized pictures may ask for the decoded size too.
            auto creation = BgraFramePool::create(size.width, size.height, picturesHeld, pixels(frame->width, frame->height));
            if (!creation.pool)
                throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
            pictures = std::move(creation.pool);
        }
        auto allocation = pictures->allocateFrame(size.width, size.height);
        if (!allocation.frame)
            throw MediaError(MediaError::Code::decodeFailed, "picture not converted");
        BgraFrame& target = *allocation.frame;
        if (!planar) {
            // An RGB picture of another size is resampled in its conversion.
            const bool resampled = decoded.width != size.width || decoded.height != size.height;
            convertPart(converters[whole], decoded, { 0, 0, size.width, size.height }, target, resampled);
            if (!resizes && !resampled && size.keepsDecodedPlanes)
                keepDecodedPlanes(decoded, decodedPlanes);
            return allocation.frame;
        }
        const PictureRect& area = *size.planarArea;
        const int right = area.left + area.width;
        const int bottom = area.top + area.height;
        // Each part starts on an even row and column, where the chroma samples are its own, reaching
        // into the area (whose pixels nobody reads) where the area's corner is odd. The conversion gets
        // the last pixels of a narrow or ragged row wrong (it works in blocks of 16 pixels), so the parts
        // beside the area reach into it to a multiple of 16 pixels wide.
        const int innerTop = (area.top + 1) & ~1;
        const int innerBottom = bottom & ~1;
        const auto blocks = [&](int width) { return std::min(size.width, (width + 15) & ~15); };
        const int rightStart = (size.width - blocks(size.width - right)) & ~1;
        convertPart(converters[above], decoded, { 0, 0, size.width, innerTop }, target);
        if (area.left > 0)
            convertPart(converters[leftOf], decoded, { 0, innerTop, blocks((area.left + 1) & ~1), innerBottom - innerTop }, target);
        if (right < size.width)
            convertPart(converters[rightOf], decoded, { rightStart, innerTop, size.width - rightStart, innerBottom - innerTop }, target);
        convertPart(converters[below], decoded, { 0, innerBottom, size.width, size.height - innerBottom }, target);
        inset.left = area.left;
        inset.top = area.top;
        inset.width = area.width;
        inset.height = area.height;
        inset.shiftedColumns = (area.left & 1) != 0;
        inset.shiftedRows = (area.top & 1) != 0;
        for (std::size_t plane = 0; plane < 3; ++plane) {
            const int shift = plane == 0 ? 0 : 1;
            inset.strides[plane] = decoded.linesize[plane];
            inset.planes[plane] = decoded.data[plane] + static_cast<std::ptrdiff_t>(area.top >> shift) * decoded.linesize[plane] + (area.left >> shift);
        }
        inset.owner = std::move(planarFrame);
        return allocation.frame;
    }

    // The next frame of the track, stamped, its picture left in `frame` (which is empty on entry); none
    // after the last segment.
    std::optional<CompositionVideoFrame> decodeKeptFrame()
    {
        if (afterStart) {
            std::swap(frame, beforeStart);
            return std::exchange(afterStart, std::nullopt);
        }
        while (segment < track.segments.size()) {
            if (!segmentOpen)
                openSegment();
            if (!decodeFrame()) {
                // The source's last frame shows until the source's end, which may lie before the start.
                if (!streamEnd || sourceStart >= *streamEnd)
                    dropFrameBeforeStart();
                auto onScreen = frameOnScreenAtStart();
                nextSegment();
                if (onScreen)
                    return onScreen;
                continue;
            }
            const std::int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                av_frame_unref(frame.get());
                continue;
            }
            if (pts < sourceStart) {
                av_frame_unref(beforeStart.get());
                av_frame_move_ref(beforeStart.get(), frame.get());
                holdsBeforeStart = true;
                continue;
            }
            if (pts >= sourceEnd) {
                av_frame_unref(frame.get());
                // A segment shorter than the picture on screen at its start shows that picture alone.
                auto onScreen = frameOnScreenAtStart();
                nextSegment();
                if (onScreen)
                    return onScreen;
                continue;
            }
            const MediaTime source = streamTime(pts);
            CompositionVideoFrame kept = stamped(source, track.segments[segment].compositionTime(source));
            if (pts > sourceStart && holdsBeforeStart) {
                afterStart = kept;
                return frameOnScreenAtStart();
            }
            dropFrameBeforeStart();
            return kept;
        }
        return std::nullopt;
    }

    CompositionVideoFrame stamped(MediaTime source, MediaTime presentation) const
    {
        CompositionVideoFrame kept;
        kept.sourceTime = source;
        kept.presentationTime = presentation;
        kept.width = decoder->width;
        kept.height = decoder->height;
        return kept;
    }

    // The frame before the open segment's start handed out into `frame`, stamped with its own source
    // time and shown from the segment's start; `beforeStart` takes what `frame` held. None when no
    // frame came before the start.
    std::optional<CompositionVideoFrame> frameOnScreenAtStart()
    {
        if (!holdsBeforeStart)
            return std::nullopt;
        holdsBeforeStart = false;
        std::swap(frame, beforeStart);
        const auto& current = track.segments[segment];
        return stamped(streamTime(frame->best_effort_timestamp), current.compositionTime(current.source.start));
    }

    void dropFrameBeforeStart()
    {
        av_frame_unref(beforeStart.get());
        holdsBeforeStart = false;
    }

    std::int64_t streamTimestamp(const MediaTime& time) const
    {
        return av_rescale_q(time.convertScale(AV_TIME_BASE).value, AV_TIME_BASE_Q, stream->time_base);
    }

    MediaTime streamTime(std::int64_t timestamp) const
    {
        if (stream->time_base.num == 1)
            return MediaTime::make(timestamp, stream->time_base.den);
        return MediaTime::make(av_rescale_q(timestamp, stream->time_base, AVRational { 1, 90000 }), 90000);
    }

    void openSegment()
    {
        const auto& current = track.segments[segment];
        sourceStart = streamTimestamp(current.source.start);
        sourceEnd = streamTimestamp(current.source.end());
        int result = av_seek_frame(format.get(), stream->index, sourceStart, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            throw MediaError::fromFFmpeg(MediaError::Code::seekFailed, {}, result);
        avcodec_flush_buffers(decoder.get());
        dropFrameBeforeStart();
        segmentOpen = true;
        draining = false;
    }

    void nextSegment()
    {
        ++segment;
        segmentOpen = false;
    }

    // The next decoded frame of the open segment's source, or false when the source has no more.
    bool decodeFrame()
    {
        while (true) {
            int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result >= 0)
                return true;
            if (result == AVERROR_EOF)
                return false;
            if (result != AVERROR(EAGAIN))
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
            if (draining)
                return false;
            result = av_read_frame(format.get(), packet.get());
            if (result == AVERROR_EOF) {
                draining = true;
                result = avcodec_send_packet(decoder.get(), nullptr);
                if (result < 0 && result != AVERROR_EOF)
                    throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
                continue;
            }
            if (result < 0)
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
            if (packet->stream_index == stream->index)
                result = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (result < 0 && result != AVERROR(EAGAIN))
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
        }
    }
};

CompositionVideoReader::CompositionVideoReader(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

CompositionVideoReader::~CompositionVideoReader() = default;

std::unique_ptr<CompositionVideoReader> CompositionVideoReader::open(const CompositionTrack& track, bool decodesPictures)
{
    auto state = std::make_unique<State>();
    state->track = track;
    state->decodesPictures = decodesPictures;
    state->format = openLocalMediaFile(track.sourcePath);
    if (track.sourceStreamIndex < 0 || unsigned(track.sourceStreamIndex) >= state->format->nb_streams
        || state->format->streams[track.sourceStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        throw MediaError(MediaError::Code::noVideoStream, track.sourcePath);
    state->stream = state->format->streams[track.sourceStreamIndex];
    state->streamEnd = streamEndOf(*state->format, *state->stream);
    // Only the composition's stream is demuxed for decoding; the others are skipped at the source.
    for (unsigned index = 0; index < state->format->nb_streams; ++index) {
        if (int(index) != track.sourceStreamIndex)
            state->format->streams[index]->discard = AVDISCARD_ALL;
    }
    const AVCodec* codec = avcodec_find_decoder(state->stream->codecpar->codec_id);
    if (!codec)
        throw MediaError(MediaError::Code::unsupportedCodec, track.sourcePath);
    state->decoder.reset(avcodec_alloc_context3(codec));
    int result = avcodec_parameters_to_context(state->decoder.get(), state->stream->codecpar);
    if (result >= 0) {
        state->decoder->thread_count = 0;
        result = avcodec_open2(state->decoder.get(), codec, nullptr);
    }
    if (result < 0)
        throw MediaError::fromFFmpeg(MediaError::Code::unsupportedCodec, {}, result);
    return std::unique_ptr<CompositionVideoReader>(new CompositionVideoReader(std::move(state)));
}

void CompositionVideoReader::looksAhead()
{
    m_state->looksAhead = true;
}

void CompositionVideoReader::holdsAtOnce(int pictures, int planes)
{
    m_state->picturesHeld = std::max(pictures, 0);
    m_state->planesHeld = std::max(planes, 0);
}

std::size_t CompositionVideoReader::poolMisses() const
{
    const State& state = *m_state;
    // Frames of planes, resized or of decoded pictures, made beyond those the caller holds at once.
    const auto beyondHeld = [&](State::PlanarFrames& frames) {
        std::lock_guard guard(frames.lock);
        return frames.made - std::min(frames.made, static_cast<std::size_t>(state.planesHeld));
    };
    const std::size_t pictures = state.pictures ? static_cast<std::size_t>(state.pictures->misses()) : 0;
    return state.earlierMisses + pictures + beyondHeld(*state.planarFrames) + beyondHeld(*state.decodedReferences);
}

std::optional<CompositionVideoFrame> CompositionVideoReader::readNextFrame()
{
    return readNextFrame({});
}

std::optional<CompositionVideoFrame> CompositionVideoReader::readNextFrame(const PictureRequest& request)
{
    auto& state = *m_state;
    std::optional<CompositionVideoFrame> frame;
    if (!state.looksAhead) {
        frame = state.decodeKeptFrame();
    } else {
        if (state.lookAheadError)
            std::rethrow_exception(std::exchange(state.lookAheadError, nullptr));
        if (!state.heldFrame) {
            state.heldFrame = state.decodeKeptFrame();
            std::swap(state.frame, state.held);
        }
        if (!state.heldFrame)
            return std::nullopt;
        frame = std::move(state.heldFrame);
        state.heldFrame.reset();
        // The next frame is decoded before this one's picture is converted; a failure there is the
        // next read's.
        try {
            state.heldFrame = state.decodeKeptFrame();
        } catch (...) {
            state.lookAheadError = std::current_exception();
        }
        if (state.heldFrame)
            frame->nextPresentationTime = state.heldFrame->presentationTime;
    }
    if (!frame)
        return std::nullopt;
    AVFrame& decoded = state.converted();
    if (state.decodesPictures) {
        const std::optional<PictureSize> size = request ? request(*frame) : PictureSize { frame->width, frame->height };
        if (size) {
            frame->picture = state.picture(*size, frame->planarInset, frame->decodedPlanes);
            const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(decoded.format));
            frame->opaque = descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
        }
    }
    av_frame_unref(&decoded);
    // The frame decoded ahead is converted next.
    if (state.looksAhead && state.heldFrame)
        std::swap(state.frame, state.held);
    return frame;
}

}
