#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrovane::test {

// A whisper.cpp GGML model file, generated: its header, mel filters, vocabulary and tensor list are
// plain members a test may change before writing it, to make any corruption it needs. Tensor data is
// written as holes, so even a large model costs almost no disk.
struct GgmlModelFile {
    struct Tensor {
        std::string name;
        std::int32_t type = 0;
        // ne[0] first; one to three entries as the file stores them.
        std::vector<std::int32_t> dimensions;
    };

    // A valid file of the size-table row with that many audio layers (4, 6, 12, 24 or 32), with the
    // vocabulary size n_vocab (51864 for English only, 51865, or 51866 for large-v3 with 128 mels), the
    // given ftype, and as many text layers as audio layers unless told otherwise.
    static GgmlModelFile valid(std::int32_t audioLayers, std::int32_t vocabulary = 51865, std::int32_t fileType = 1,
        std::optional<std::int32_t> textLayers = std::nullopt);

    std::uint32_t magic = 0x67676D6C;
    // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
    // n_text_head, n_text_layer, n_mels, ftype.
    std::vector<std::int32_t> header;
    std::int32_t melCount = 80;
    std::int32_t fftCount = 201;
    std::vector<std::string> tokens;
    std::vector<Tensor> tensors;
    // Bytes after the last tensor's data.
    std::string trailing;
    // Bytes cut from the end of the last tensor's data.
    std::uint64_t truncation = 0;

    // Bytes per tensor as the file's type implies, from ggml's type traits.
    static std::uint64_t dataSize(const Tensor&);
    // The size the written file has.
    std::uint64_t byteCount() const;

    Tensor& tensor(const std::string& name);
    void write(const std::filesystem::path&) const;
};

// Reads a model through loader callbacks as whisper.cpp's loader does: every header field, the
// filters, each token's length and bytes, then for each tensor its header and its data, in file
// order, asking for the end of the file after each tensor header (at the end that header's reads come
// back empty). Every read that is served is handed to `served` when given.
struct GgmlLoaderCallbacks {
    void* context = nullptr;
    std::size_t (*read)(void* context, void* destination, std::size_t count) = nullptr;
    bool (*endOfFile)(void* context) = nullptr;
};
struct GgmlLoad {
    // The loop stopped at an end-of-file check, every read before that tensor header having been served.
    bool ended = false;
    std::uint64_t bytesServed = 0;
};
GgmlLoad loadLikeWhisper(const GgmlLoaderCallbacks&, const std::function<void(std::span<const std::uint8_t>)>& served = {});
}
