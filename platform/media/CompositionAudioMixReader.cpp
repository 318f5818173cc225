#include "platform/media/CompositionAudioMixReader.h"

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaError.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace kestrovane {

namespace {

struct FilterGraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct FifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

// atempo keeps the pitch for factors of 0.5 to 2 in one stage; other speeds take a chain of stages.
std::string tempoChain(double speed)
{
    std::string chain;
    auto add = [&](double factor) {
        if (!chain.empty())
            chain += ",";
        chain += "atempo=" + std::to_string(factor);
    };
    while (speed > 2) {
        add(2);
        speed /= 2;
    }
    while (speed < 0.5) {
        add(0.5);
        speed /= 0.5;
    }
    add(speed);
    return chain;
}

[[noreturn]] void fail(MediaError::Code code, const std::string& what, int result)
{
    throw MediaError::fromFFmpeg(code, what, result);
}

}

struct CompositionAudioMixReader::TrackStream {
    CompositionTrack track;
    FormatContextPointer format;
    CodecContextPointer decoder;
    AVStream* stream = nullptr;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::unique_ptr<AVFilterGraph, FilterGraphFreer> tempo;
    AVFilterContext* tempoSource = nullptr;
    AVFilterContext* tempoSink = nullptr;
    std::unique_ptr<AVAudioFifo, FifoFreer> fifo;
    FramePointer frame { av_frame_alloc() };
    // Converted source audio on its way into the tempo stages: allocated once and handed over by
    // reference, so that it is written again once the stages have taken its samples.
    FramePointer tempoInput { av_frame_alloc() };
    int tempoInputCapacity = 0;
    FramePointer tempoOutput { av_frame_alloc() };
    PacketPointer packet { av_packet_alloc() };
    std::vector<float> converted;
    std::vector<float> scratch;

    int rate = 0;
    AVChannelLayout layout {};
    std::size_t nextSegment = 0;
    std::size_t openSegment = SIZE_MAX;
    std::int64_t sourceStart = 0;
    std::int64_t sourceEnd = 0;
    std::optional<std::int64_t> sourceCursor;
    bool sourceDone = false;
    bool exhausted = false;

    ~TrackStream() { av_channel_layout_uninit(&layout); }

    std::int64_t samplesAt(const MediaTime& time) const { return time.convertScale(rate).value; }

    void makeResampler()
    {
        SwrContext* context = nullptr;
        int result = swr_alloc_set_opts2(&context, &layout, AV_SAMPLE_FMT_FLT, rate, &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        resampler.reset(context);
        if (result < 0 || (result = swr_init(context)) < 0)
            fail(MediaError::Code::conversionFailed, "audio resampler", result);
    }

    void makeTempo(double speed)
    {
        tempo.reset();
        tempoSource = tempoSink = nullptr;
        if (speed == 1)
            return;
        tempo.reset(avfilter_graph_alloc());
        char layoutName[64] = {};
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        const std::string arguments = "time_base=1/" + std::to_string(rate) + ":sample_rate=" + std::to_string(rate) + ":sample_fmt=flt:channel_layout=" + layoutName;
        int result = avfilter_graph_create_filter(&tempoSource, avfilter_get_by_name("abuffer"), "in", arguments.c_str(), nullptr, tempo.get());
        if (result >= 0)
            result = avfilter_graph_create_filter(&tempoSink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, tempo.get());
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        if (result >= 0) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = tempoSource;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = tempoSink;
            result = avfilter_graph_parse_ptr(tempo.get(), tempoChain(speed).c_str(), &inputs, &outputs, nullptr);
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        if (result >= 0)
            result = avfilter_graph_config(tempo.get(), nullptr);
        if (result < 0)
            fail(MediaError::Code::conversionFailed, "audio tempo stages", result);
    }

    void open(std::size_t index)
    {
        const auto& segment = track.segments[index];
        openSegment = index;
        sourceStart = samplesAt(segment.source.start);
        sourceEnd = samplesAt(segment.source.end());
        sourceCursor.reset();
        sourceDone = exhausted = false;
        const std::int64_t target = av_rescale_q(segment.source.start.convertScale(AV_TIME_BASE).value, AV_TIME_BASE_Q, stream->time_base);
        int result = av_seek_frame(format.get(), stream->index, target, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            fail(MediaError::Code::seekFailed, "audio seek", result);
        avcodec_flush_buffers(decoder.get());
        makeResampler();
        makeTempo(segment.speed());
        av_audio_fifo_reset(fifo.get());
    }

    void push(const float* samples, std::int64_t count)
    {
        if (count <= 0)
            return;
        void* planes[] = { const_cast<float*>(samples) };
        if (av_audio_fifo_write(fifo.get(), planes, static_cast<int>(count)) < count)
            throw MediaError(MediaError::Code::conversionFailed, "audio buffer");
    }

    // Where the resampler writes `capacity` frames: straight into the tempo stages' input frame when
    // the segment has a speed, else into the conversion buffer.
    float* conversionTarget(int capacity)
    {
        const std::size_t values = std::size_t(capacity) * layout.nb_channels;
        if (!tempo) {
            if (converted.size() < values)
                converted.resize(values);
            return converted.data();
        }
        // The stages let go of the samples once they have taken them; a frame still held is replaced.
        if (capacity > tempoInputCapacity || !tempoInput->buf[0] || !av_frame_is_writable(tempoInput.get())) {
            av_frame_unref(tempoInput.get());
            tempoInput->format = AV_SAMPLE_FMT_FLT;
            tempoInput->sample_rate = rate;
            tempoInput->nb_samples = std::max({ capacity, tempoInputCapacity, int(framesPerBuffer) });
            av_channel_layout_copy(&tempoInput->ch_layout, &layout);
            if (av_frame_get_buffer(tempoInput.get(), 0) < 0)
                throw MediaError(MediaError::Code::conversionFailed, "audio tempo frame");
            tempoInputCapacity = tempoInput->nb_samples;
        }
        return reinterpret_cast<float*>(tempoInput->data[0]);
    }

    // Hands `count` frames from `samples` (inside the tempo input frame) to the tempo stages.
    void pushToTempo(float* samples, std::int64_t count)
    {
        if (count <= 0)
            return;
        auto* start = reinterpret_cast<float*>(tempoInput->data[0]);
        if (samples != start)
            std::memmove(start, samples, std::size_t(count) * layout.nb_channels * sizeof(float));
        tempoInput->nb_samples = static_cast<int>(count);
        tempoInput->pts = AV_NOPTS_VALUE;
        int result = av_buffersrc_add_frame_flags(tempoSource, tempoInput.get(), AV_BUFFERSRC_FLAG_KEEP_REF);
        tempoInput->nb_samples = tempoInputCapacity;
        if (result < 0)
            fail(MediaError::Code::conversionFailed, "audio tempo input", result);
        drainTempo();
    }

    void drainTempo()
    {
        while (av_buffersink_get_frame(tempoSink, tempoOutput.get()) >= 0) {
            const int written = av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(tempoOutput->data), tempoOutput->nb_samples);
            const int expected = tempoOutput->nb_samples;
            av_frame_unref(tempoOutput.get());
            if (written < expected)
                throw MediaError(MediaError::Code::conversionFailed, "audio buffer");
        }
    }

    // Keeps the part of converted source audio that lies in the segment's source range.
    void keepInSourceRange(float* samples, std::int64_t count)
    {
        const std::int64_t first = *sourceCursor;
        const std::int64_t from = std::max(first, sourceStart);
        const std::int64_t to = std::min(first + count, sourceEnd);
        if (to > from) {
            float* kept = samples + (from - first) * layout.nb_channels;
            if (tempo)
                pushToTempo(kept, to - from);
            else
                push(kept, to - from);
        }
        *sourceCursor += count;
        if (*sourceCursor >= sourceEnd)
            finishSource();
    }

    void convert(const AVFrame* input)
    {
        const int inputSamples = input ? input->nb_samples : 0;
        const int capacity = swr_get_out_samples(resampler.get(), inputSamples);
        if (capacity <= 0)
            return;
        float* samples = conversionTarget(capacity);
        auto* output = reinterpret_cast<std::uint8_t*>(samples);
        int count = swr_convert(resampler.get(), &output, capacity, input ? const_cast<const std::uint8_t**>(input->extended_data) : nullptr, inputSamples);
        if (count < 0)
            fail(MediaError::Code::decodeFailed, "audio resampling", count);
        if (!sourceCursor) {
            const std::int64_t pts = input && input->best_effort_timestamp != AV_NOPTS_VALUE ? input->best_effort_timestamp : 0;
            sourceCursor = av_rescale_q(pts, stream->time_base, AVRational { 1, rate });
        }
        keepInSourceRange(samples, count);
    }

    void receiveFrames()
    {
        while (!sourceDone) {
            int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result < 0)
                fail(MediaError::Code::decodeFailed, "audio decoding", result);
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    }

    void finishSource()
    {
        if (sourceDone)
            return;
        sourceDone = true;
        if (tempo) {
            // Ends the tempo stages' input so that they give out what they still hold.
            int result = av_buffersrc_add_frame(tempoSource, nullptr);
            if (result < 0)
                fail(MediaError::Code::conversionFailed, "audio tempo end", result);
            drainTempo();
        }
        exhausted = true;
    }

    // Decodes until the FIFO holds `wanted` frames or the segment's source has nothing more.
    void fill(std::int64_t wanted)
    {
        while (av_audio_fifo_size(fifo.get()) < wanted && !exhausted) {
            int result = av_read_frame(format.get(), packet.get());
            if (result == AVERROR_EOF) {
                // Draining: what the decoder still holds comes out below whatever this answers.
                (void)avcodec_send_packet(decoder.get(), nullptr);
                receiveFrames();
                if (!sourceDone && sourceCursor)
                    convert(nullptr);
                finishSource();
                return;
            }
            if (result < 0)
                fail(MediaError::Code::decodeFailed, "audio reading", result);
            if (packet->stream_index == stream->index) {
                result = avcodec_send_packet(decoder.get(), packet.get());
                if (result < 0 && result != AVERROR(EAGAIN)) {
                    av_packet_unref(packet.get());
                    fail(MediaError::Code::decodeFailed, "audio decoding", result);
                }
                receiveFrames();
            }
            av_packet_unref(packet.get());
        }
    }

    // Adds this track's audio for [position, position + frames) of the composition into `out`.
    void mixInto(float* out, std::int64_t position, std::int64_t frames)
    {
        const int channels = layout.nb_channels;
        std::int64_t done = 0;
        while (done < frames) {
            const std::int64_t at = position + done;
            while (nextSegment < track.segments.size() && samplesAt(track.segments[nextSegment].target.end()) <= at)
                ++nextSegment;
            if (nextSegment == track.segments.size())
                return;
            const auto& segment = track.segments[nextSegment];
            const std::int64_t segmentStart = samplesAt(segment.target.start);
            if (at < segmentStart) {
                done += std::min(frames - done, segmentStart - at);
                continue;
            }
            if (openSegment != nextSegment)
                open(nextSegment);
            const std::int64_t wanted = std::min(frames - done, samplesAt(segment.target.end()) - at);
            fill(wanted);
            const int got = av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(std::array<float*, 1> { scratch.data() }.data()),
                static_cast<int>(std::min<std::int64_t>(wanted, av_audio_fifo_size(fifo.get()))));
            float* target = out + done * channels;
            for (std::int64_t sample = 0; sample < std::int64_t(got) * channels; ++sample)
                target[sample] += scratch[sample];
            done += wanted;
        }
    }
};

CompositionAudioMixReader::~CompositionAudioMixReader() = default;

std::unique_ptr<CompositionAudioMixReader> CompositionAudioMixReader::open(const MediaComposition& composition)
{
    std::unique_ptr<CompositionAudioMixReader> reader(new CompositionAudioMixReader());
    for (const auto& track : composition.tracks) {
        auto stream = std::make_unique<TrackStream>();
        stream->track = track;
        stream->format = openLocalMediaFile(track.sourcePath);
        if (track.sourceStreamIndex < 0 || unsigned(track.sourceStreamIndex) >= stream->format->nb_streams
            || stream->format->streams[track.sourceStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            throw MediaError(MediaError::Code::noVideoStream, "not an audio stream: " + track.sourcePath);
        stream->stream = stream->format->streams[track.sourceStreamIndex];
        const AVCodec* codec = avcodec_find_decoder(stream->stream->codecpar->codec_id);
        if (!codec)
            throw MediaError(MediaError::Code::unsupportedCodec, track.sourcePath);
        stream->decoder.reset(avcodec_alloc_context3(codec));
        int result = avcodec_parameters_to_context(stream->decoder.get(), stream->stream->codecpar);
        if (result >= 0)
            result = avcodec_open2(stream->decoder.get(), codec, nullptr);
        if (result < 0)
            fail(MediaError::Code::unsupportedCodec, track.sourcePath, result);
        // Every track follows the first one's rate and channels.
        const TrackStream* first = reader->m_tracks.empty() ? stream.get() : reader->m_tracks.front().get();
        stream->rate = first == stream.get() ? stream->decoder->sample_rate : first->rate;
        if (first == stream.get())
            av_channel_layout_default(&stream->layout, stream->decoder->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&stream->layout, &first->layout);
        if (stream->rate <= 0 || stream->layout.nb_channels <= 0)
            throw MediaError(MediaError::Code::conversionFailed, "audio without rate or channels: " + track.sourcePath);
        stream->fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, stream->layout.nb_channels, static_cast<int>(framesPerBuffer)));
        stream->scratch.resize(std::size_t(framesPerBuffer) * stream->layout.nb_channels);
        reader->m_tracks.push_back(std::move(stream));
    }
    if (!reader->m_tracks.empty()) {
        const auto& first = *reader->m_tracks.front();
        reader->m_description = AudioStreamDescription::floatPCM(first.rate, static_cast<std::uint32_t>(first.layout.nb_channels), false);
        reader->m_totalFrames = std::max<std::int64_t>(0, composition.duration().convertScale(first.rate).value);
    }
    return reader;
}

std::shared_ptr<std::vector<std::uint8_t>> CompositionAudioMixReader::reusableBytes(std::size_t size)
{
    // A buffer the writer still holds is not reused; a few in flight are kept for later.
    constexpr std::size_t keptBuffers = 8;
    for (auto& bytes : m_bytePool) {
        if (bytes.use_count() == 1) {
            bytes->assign(size, 0);
            return bytes;
        }
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(size, 0);
    if (m_bytePool.size() < keptBuffers)
        m_bytePool.push_back(bytes);
    return bytes;
}

std::optional<PcmAudioBuffer> CompositionAudioMixReader::copyNextSampleBuffer()
{
    if (m_position >= m_totalFrames)
        return std::nullopt;
    const std::int64_t frames = std::min(framesPerBuffer, m_totalFrames - m_position);
    PcmAudioBuffer buffer;
    buffer.description = m_description;
    buffer.frameCount = frames;
    buffer.presentationTimeStamp = MediaTime::make(m_position, static_cast<std::int32_t>(m_description.sampleRate));
    buffer.bytes = reusableBytes(std::size_t(frames) * m_description.channelsPerFrame * sizeof(float));
    auto* samples = reinterpret_cast<float*>(buffer.bytes->data());
    for (auto& track : m_tracks)
        track->mixInto(samples, m_position, frames);
    m_position += frames;
    return buffer;
}

}
