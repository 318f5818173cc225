#include "app/transcription/audio/TranscriptionPCM.h"

#include "platform/error/CancellationError.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/RegularFileOpening.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <span>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrovane {

// Samples are little-endian floats, read and written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

using Kind = TranscriptionEngineFailure::Kind;

constexpr std::size_t scanBlockFrames = 262'144;
constexpr std::size_t gainBlockBytes = 1'048'576;
constexpr int maximumTrackCount = 64;

struct CanonicalFile {
    FileDescriptor descriptor;
    std::int64_t frameCount = 0;
};

[[noreturn]] void fail(Kind kind)
{
    throw TranscriptionEngineFailure(kind);
}

// One read of the header, repeated only when a signal interrupts it; leaves the descriptor at the
// first sample.
bool readHeader(int descriptor, TranscriptionPCMLayout::Header& header)
{
    ssize_t count;
    do {
        count = ::read(descriptor, header.data(), header.size());
    } while (count < 0 && errno == EINTR);
    return count == static_cast<ssize_t>(header.size());
}

// Opens a finished canonical file read-only and checks its type, size and header. Every refusal is
// invalidAudio, and the descriptor is closed with it.
CanonicalFile openCanonical(const Url& url)
{
    auto path = url.localFilePath();
    if (!path)
        fail(Kind::invalidAudio);
    OpenedRegularFile opened;
    try {
        opened = openRegularFile(*path, O_RDONLY);
    } catch (const RegularFileOpeningError&) {
        fail(Kind::invalidAudio);
    }
    const std::int64_t size = opened.status.st_size;
    constexpr auto headerBytes = static_cast<std::int64_t>(TranscriptionPCMLayout::headerByteCount);
    if (size < headerBytes + 1 || size > TranscriptionPCMLayout::maximumFileByteCount || size % 4 != 0)
        fail(Kind::invalidAudio);
    TranscriptionPCMLayout::Header header;
    if (!readHeader(opened.descriptor.get(), header))
        fail(Kind::invalidAudio);
    const std::int64_t frameCount = (size - headerBytes) / 4;
    if (header != TranscriptionPCMLayout::header(frameCount))
        fail(Kind::invalidAudio);
    return { std::move(opened.descriptor), frameCount };
}

std::span<char> bytesOf(std::span<float> samples)
{
    return { reinterpret_cast<char*>(samples.data()), samples.size_bytes() };
}

off_t sampleOffset(std::int64_t frame)
{
    return static_cast<off_t>(TranscriptionPCMLayout::headerByteCount + static_cast<std::size_t>(frame) * 4);
}

}

TranscriptionPCM::RecognitionInput TranscriptionPCM::scan(const Url& url, const TranscriptionCancellation& cancellation, FileSystem& fileSystem)
{
    auto file = openCanonical(url);
    const auto frameCount = file.frameCount;
    std::vector<float> buffer(std::min<std::size_t>(static_cast<std::size_t>(frameCount), scanBlockFrames));
    float peak = 0;
    double sumOfSquares = 0;
    for (std::int64_t frame = 0; frame < frameCount;) {
        cancellation.throwIfCancelled();
        auto block = std::span(buffer).first(std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(frameCount - frame)));
        std::size_t read = 0;
        try {
            read = fileSystem.readAt(file.descriptor.get(), bytesOf(block), sampleOffset(frame));
        } catch (const PosixError&) {
            fail(Kind::invalidAudio);
        }
        if (read != block.size_bytes())
            fail(Kind::invalidAudio);
        for (float sample : block) {
            if (!std::isfinite(sample))
                fail(Kind::invalidAudio);
            peak = std::max(peak, std::fabs(sample));
            sumOfSquares += static_cast<double>(sample) * static_cast<double>(sample);
        }
        frame += static_cast<std::int64_t>(block.size());
    }
    return { url, frameCount, { peak, std::sqrt(sumOfSquares / static_cast<double>(frameCount)) } };
}

TranscriptionPCM::RecognitionInput TranscriptionPCM::readRecognitionInput(const Url& url, std::stop_token stop, FileSystem& fileSystem)
{
    TranscriptionCancellation cancellation;
    std::stop_callback markOnStop(stop, [&cancellation] { cancellation.markCancelled(); });
    CancellationError::throwIfRequested(stop);
    auto input = scan(url, cancellation, fileSystem);
    cancellation.throwIfCancelled();
    if (!(input.signal.peakAmplitude > silencePeak))
        fail(Kind::noSpeech);
    // A stop that came after the last check still wins: the caller no longer wants the result.
    CancellationError::throwIfRequested(stop);
    return input;
}

void TranscriptionPCM::prepareRecognitionInput(const Url& url, std::stop_token stop, std::function<void(RecognitionInputResult)> completion)
{
    if (stop.stop_requested())
        return completion(std::make_exception_ptr(CancellationError()));
    WorkerPool::shared().submit([url, stop = std::move(stop), completion = std::move(completion)] {
        RecognitionInputResult result = std::exception_ptr();
        try {
            result = readRecognitionInput(url, stop);
        } catch (...) {
            result = std::current_exception();
        }
        completion(std::move(result));
    });
}

void TranscriptionPCM::restoreMixGain(int file, std::int64_t frameCount, int trackCount, double peakAmplitude, std::stop_token stop,
    FileSystem& fileSystem)
{
    if (trackCount < 1 || trackCount > maximumTrackCount || frameCount < 0 || frameCount > TranscriptionPCMLayout::maximumFrameCount)
        fail(Kind::invalidAudio);
    if (!std::isfinite(peakAmplitude) || peakAmplitude < 0)
        fail(Kind::invalidAudio);
    if (peakAmplitude == 0)
        return;
    const double gain = std::min(1.0 / peakAmplitude, static_cast<double>(trackCount));
    if (gain == 1.0)
        return;
    std::vector<float> buffer(std::min<std::size_t>(static_cast<std::size_t>(frameCount), gainBlockBytes / 4));
    for (std::int64_t frame = 0; frame < frameCount;) {
        CancellationError::throwIfRequested(stop);
        auto block = std::span(buffer).first(std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(frameCount - frame)));
        try {
            if (fileSystem.readAt(file, bytesOf(block), sampleOffset(frame)) != block.size_bytes())
                fail(Kind::storageUnavailable);
            for (float& sample : block)
                sample = static_cast<float>(std::clamp(static_cast<double>(sample) * gain, -1.0, 1.0));
            fileSystem.writeAllAt(file, { reinterpret_cast<const char*>(block.data()), block.size_bytes() }, sampleOffset(frame));
        } catch (const PosixError&) {
            fail(Kind::storageUnavailable);
        }
        frame += static_cast<std::int64_t>(block.size());
    }
}

}
