#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/Url.h"
#include "services/transcription/contract/RecognitionModelInfo.h"
#include "services/transcription/contract/TranscriptionCancellation.h"
#include "services/transcription/engine/SpeechEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrovane {

// How the transcription service reads a whisper.cpp model file: it opens the file itself, walks the
// whole GGML layout with strict checks, keeping every metadata byte it read, and later serves those
// bytes from memory, and the tensor data from the same descriptor, to the engine's loader. The engine
// is never given a path.
namespace WhisperModelRuntime {

// What inspection found: the header's sizes, the architecture's name and the weight format's.
struct Metadata {
    std::int32_t vocabularyCount = 0;
    std::int32_t width = 0;
    std::int32_t textLayers = 0;
    std::string architecture;
    std::string quantization;

    bool operator==(const Metadata&) const = default;
};

// One opened model file, used by one thread for one load: inspected once, then read by the loader
// from its start to its end. Closes its descriptor when it goes away.
class ModelInput {
public:
    // A maximal run of contiguously read metadata.
    struct Chunk {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> data;

        std::uint64_t end() const { return offset + data.size(); }
    };

    // A tensor's GGML type id and its three dimensions as the file stores them (ne[0] first), the ones it
    // does not have being 1.
    struct ExpectedTensor {
        std::int32_t type = 0;
        std::array<std::int32_t, 3> dimensions {};

        bool operator==(const ExpectedTensor&) const = default;
    };

    static constexpr std::uint64_t minimumByteCount = 1'048'576;
    static constexpr std::uint64_t maximumByteCount = 4'294'967'296;
    static constexpr std::size_t maximumMetadataBytes = 8'388'608;

    // Opens the file read-only without following a final symbolic link (and without waiting on a FIFO
    // or a device). Throws TranscriptionModelFailure: unsupportedFormat for a URL that names no local
    // file, something that is not a regular file, or a size outside 1 MiB...4 GiB; missingFile when the
    // open fails.
    explicit ModelInput(const Url&);
    ModelInput(const ModelInput&) = delete;
    ModelInput& operator=(const ModelInput&) = delete;

    // Walks the whole file from its start and checks it is a whisper.cpp model this service accepts.
    // Throws TranscriptionModelFailure (unsupportedFormat; verificationFailed for a short read or a file
    // that changed) or CancellationError. Call once, before any loader read.
    Metadata inspect(const TranscriptionCancellation&);

    // Reads at the inspection cursor and records the bytes. Throws unsupportedFormat for a negative
    // count, one past the end of the file, or past the metadata limit; verificationFailed for a short read.
    std::vector<std::uint8_t> bytes(std::int64_t count);
    // Four bytes, little-endian.
    std::int32_t integer();

    // Throws verificationFailed when the open file's size, modification or status-change time is no
    // longer what it was at open.
    void checkIdentity() const;

    // Serves one read of the engine's loader at the loader cursor: metadata from the recorded chunks,
    // tensor data from the file. Answers count, or 0 when the read cannot be served; then readFailed()
    // holds for good, except for a read that starts exactly at the end. Zeroes the destination first;
    // never throws.
    std::size_t readForNative(void* destination, std::size_t count) noexcept;

    std::uint64_t byteCount() const { return m_byteCount; }
    std::uint64_t offset() const { return m_offset; }
    std::uint64_t nativeOffset() const { return m_nativeOffset; }
    bool readFailed() const { return m_readFailed; }
    const std::vector<Chunk>& chunks() const { return m_chunks; }

    // The tensors a model of these sizes holds, by name. fileType is ftype % 1000 and must be a
    // quantisation this service knows.
    static std::map<std::string, ExpectedTensor> expectedTensors(std::int32_t width, std::int32_t mels, std::int32_t vocabulary,
        std::int32_t audioLayers, std::int32_t textLayers, std::int32_t fileType);

private:
    // As bytes(), without a copy: the view lasts until the next read.
    std::span<const std::uint8_t> take(std::int64_t count);
    // Reads ahead of the cursor, so that the many small reads of the header and the vocabulary cost few
    // system calls; only what bytes() hands out is recorded.
    bool buffered(std::uint64_t count) const;
    void fill(std::uint64_t wanted);
    // Buffers the next count bytes (fewer at the end of the file) unless they already are.
    void prefetch(std::uint64_t count);
    bool readFromFile(std::uint8_t* destination, std::uint64_t offset, std::size_t count) const noexcept;

    FileDescriptor m_descriptor;
    struct stat m_identity {};
    std::uint64_t m_byteCount = 0;
    std::uint64_t m_offset = 0;
    std::vector<Chunk> m_chunks;
    std::size_t m_metadataBytes = 0;
    std::size_t m_nativeChunkIndex = 0;
    std::uint64_t m_nativeOffset = 0;
    bool m_readFailed = false;
    std::vector<std::uint8_t> m_readAhead;
    std::uint64_t m_readAheadOffset = 0;
    // Only within the header, the filters and the vocabulary is read ahead, so tensor data is never
    // read during inspection.
    std::uint64_t m_readAheadBytes = 4096;
};

using ModelOperation = std::function<void(SpeechModel&, const RecognitionModelInfo&)>;

// Loads the model for one operation and frees it again: checks that the engine is ready, opens and
// inspects the model file, loads it through the loader from what inspection read, checks that the load
// consumed the file exactly into a model of the inspected sizes and that the file is still the one
// opened, runs the operation, then checks the file and the cancellation again, so that a changed file
// or a late cancel discards what the operation made. An engine with a model of its own takes only that
// model's path and opens nothing. Throws TranscriptionModelFailure, the operation's errors, or
// CancellationError.
void withLoadedModel(SpeechEngine&, const Url& model, bool useGPU, const TranscriptionCancellation&, const ModelOperation&);

template<typename Operation>
auto withModel(SpeechEngine& engine, const Url& model, bool useGPU, const TranscriptionCancellation& cancellation, Operation&& operation)
{
    using Result = std::invoke_result_t<Operation&, SpeechModel&, const RecognitionModelInfo&>;
    std::optional<Result> result;
    withLoadedModel(engine, model, useGPU, cancellation,
        [&](SpeechModel& loaded, const RecognitionModelInfo& info) { result.emplace(operation(loaded, info)); });
    return std::move(*result);
}

// The engine's loader callbacks, their context being a ModelInput. read answers 0 for a null context or
// destination; endOfFile is true for a null context, false before the end unless a read failed, and
// true at the end; close does nothing, since the descriptor belongs to the ModelInput.
std::size_t readModelInput(void* context, void* destination, std::size_t count);
bool modelInputAtEnd(void* context);
void closeModelInput(void* context);

}

}
