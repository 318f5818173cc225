#include "services/transcription/engine/WhisperModelRuntime.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/RegularFileOpening.h"
#include "platform/text/UnicodeScalars.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

namespace kestrovane::WhisperModelRuntime {

namespace {

using Failure = TranscriptionModelFailure;
using Kind = TranscriptionModelFailure::Kind;

constexpr std::uint32_t magic = 0x67676D6C;
constexpr std::int32_t audioContext = 1500;
constexpr std::int32_t textContext = 448;
constexpr std::int32_t englishVocabulary = 51864;
constexpr std::int32_t multilingualV3Vocabulary = 51866;
constexpr std::int32_t fftBins = 201;
constexpr std::int32_t minimumTokenCount = 50257;
constexpr std::uint32_t maximumTokenBytes = 4096;
constexpr std::size_t maximumTensorCount = 2000;
constexpr std::int32_t maximumDimension = 51866;
constexpr std::int64_t elementLimit = std::int64_t(1) << 31;
constexpr std::size_t vocabularyCancellationStride = 256;
constexpr std::uint64_t readAheadLimit = 4096;

struct ModelSize {
    std::int32_t layers;
    std::int32_t width;
    std::int32_t heads;
    std::string_view family;
};

constexpr ModelSize modelSizes[] = {
    { 4, 384, 6, "tiny" },
    { 6, 512, 8, "base" },
    { 12, 768, 12, "small" },
    { 24, 1024, 16, "medium" },
    { 32, 1280, 20, "large" },
};
constexpr std::int32_t largeLayers = 32;
constexpr std::int32_t turboTextLayers = 4;

struct Quantisation {
    std::int32_t fileType;
    std::string_view name;
    std::int32_t weightType;
};

constexpr Quantisation quantisations[] = {
    { 0, "f32", 0 },
    { 1, "f16", 1 },
    { 2, "q4_0", 2 },
    { 3, "q4_1", 3 },
    { 7, "q8_0", 8 },
    { 8, "q5_0", 6 },
    { 9, "q5_1", 7 },
};

// ggml's type traits for the seven types a model may hold.
struct GgmlType {
    std::int32_t id;
    std::int32_t blockElements;
    std::int32_t blockBytes;
};

constexpr GgmlType ggmlTypes[] = {
    { 0, 1, 4 },
    { 1, 1, 2 },
    { 2, 32, 18 },
    { 3, 32, 20 },
    { 6, 32, 22 },
    { 7, 32, 24 },
    { 8, 32, 34 },
};

constexpr std::int32_t f32Type = 0;
constexpr std::int32_t f16Type = 1;

template<typename Row, std::size_t count, typename Key>
const Row* findRow(const Row (&table)[count], Key Row::*key, std::int32_t value)
{
    for (const auto& row : table) {
        if (row.*key == value)
            return &row;
    }
    return nullptr;
}

[[noreturn]] void refuse()
{
    throw Failure(Kind::unsupportedFormat);
}

void require(bool condition)
{
    if (!condition)
        refuse();
}

struct Header {
    std::int32_t vocabulary, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads, textLayers, mels, fileType;
};

std::string architectureName(const Header& header, const ModelSize& size)
{
    if (header.audioLayers == largeLayers && header.textLayers == turboTextLayers)
        return "large-v3-turbo";
    if (header.vocabulary == multilingualV3Vocabulary)
        return "large-v3";
    return std::string(size.family) + (header.vocabulary == englishVocabulary ? ".en" : "");
}

}

ModelInput::ModelInput(const Url& url)
{
    auto path = url.localFilePath();
    if (!path)
        refuse();
    try {
        auto opened = openRegularFile(*path, O_RDONLY);
        m_descriptor = std::move(opened.descriptor);
        m_identity = opened.status;
    } catch (const RegularFileOpeningError& error) {
        throw Failure(error.kind() == RegularFileOpeningError::Kind::cannotOpen ? Kind::missingFile : Kind::unsupportedFormat);
    }
    if (m_identity.st_size < 0)
        refuse();
    m_byteCount = static_cast<std::uint64_t>(m_identity.st_size);
    require(m_byteCount >= minimumByteCount && m_byteCount <= maximumByteCount);
}

bool ModelInput::readFromFile(std::uint8_t* destination, std::uint64_t offset, std::size_t count) const noexcept
{
    try {
        std::span<char> buffer(reinterpret_cast<char*>(destination), count);
        return FileSystem::real().readAt(m_descriptor.get(), buffer, static_cast<off_t>(offset)) == count;
    } catch (...) {
        return false;
    }
}

bool ModelInput::buffered(std::uint64_t count) const
{
    return m_offset >= m_readAheadOffset && m_offset + count <= m_readAheadOffset + m_readAhead.size();
}

void ModelInput::fill(std::uint64_t wanted)
{
    wanted = std::min(wanted, m_byteCount - m_offset);
    m_readAhead.resize(wanted);
    std::size_t got = 0;
    try {
        got = FileSystem::real().readAt(m_descriptor.get(), { reinterpret_cast<char*>(m_readAhead.data()), m_readAhead.size() },
            static_cast<off_t>(m_offset));
    } catch (const PosixError&) {
        throw Failure(Kind::verificationFailed);
    }
    m_readAhead.resize(got);
    m_readAheadOffset = m_offset;
}

void ModelInput::prefetch(std::uint64_t count)
{
    if (!buffered(std::min(count, m_byteCount - m_offset)))
        fill(count);
}

std::span<const std::uint8_t> ModelInput::take(std::int64_t count)
{
    require(count >= 0 && static_cast<std::uint64_t>(count) <= m_byteCount - m_offset);
    if (count == 0)
        return {};
    const auto size = static_cast<std::uint64_t>(count);
    require(size <= maximumMetadataBytes - m_metadataBytes);
    if (!buffered(size)) {
        fill(std::max(size, m_readAheadBytes));
        if (!buffered(size))
            throw Failure(Kind::verificationFailed);
    }
    std::span<const std::uint8_t> read(m_readAhead.data() + (m_offset - m_readAheadOffset), size);
    if (!m_chunks.empty() && m_chunks.back().end() == m_offset)
        m_chunks.back().data.insert(m_chunks.back().data.end(), read.begin(), read.end());
    else
        m_chunks.push_back({ m_offset, { read.begin(), read.end() } });
    m_offset += size;
    m_metadataBytes += size;
    return read;
}

std::vector<std::uint8_t> ModelInput::bytes(std::int64_t count)
{
    auto read = take(count);
    return { read.begin(), read.end() };
}

std::int32_t ModelInput::integer()
{
    auto read = take(4);
    const std::uint32_t value = std::uint32_t(read[0]) | std::uint32_t(read[1]) << 8 | std::uint32_t(read[2]) << 16 | std::uint32_t(read[3]) << 24;
    return static_cast<std::int32_t>(value);
}

Metadata ModelInput::inspect(const TranscriptionCancellation& cancellation)
{
    require(static_cast<std::uint32_t>(integer()) == magic);
    Header header {};
    for (auto* field : { &header.vocabulary, &header.audioContext, &header.audioState, &header.audioHeads, &header.audioLayers, &header.textContext,
             &header.textState, &header.textHeads, &header.textLayers, &header.mels, &header.fileType })
        *field = integer();

    const auto* size = findRow(modelSizes, &ModelSize::layers, header.audioLayers);
    require(size && header.audioState == size->width && header.audioHeads == size->heads && header.textState == header.audioState
        && header.textHeads == header.audioHeads);
    const bool turbo = header.audioLayers == largeLayers && header.textLayers == turboTextLayers && header.vocabulary == multilingualV3Vocabulary;
    require(header.textLayers == header.audioLayers || turbo);
    require(header.audioContext == audioContext && header.textContext == textContext && header.vocabulary >= englishVocabulary
        && header.vocabulary <= multilingualV3Vocabulary);
    if (header.vocabulary == multilingualV3Vocabulary)
        require(header.mels == 128 && header.audioLayers == largeLayers);
    else
        require(header.mels == 80);
    require(header.fileType >= 0 && (header.fileType / 1000 == 0 || header.fileType / 1000 == 2));
    const auto* quantisation = findRow(quantisations, &Quantisation::fileType, header.fileType % 1000);
    require(quantisation);

    require(integer() == header.mels);
    require(integer() == fftBins);
    take(std::int64_t(header.mels) * fftBins * 4);

    // The read-ahead never passes the end of the vocabulary: every token still to come takes at least
    // the four bytes of its length.
    m_readAheadBytes = 0;
    const std::int32_t tokenCount = integer();
    require(tokenCount >= minimumTokenCount && tokenCount <= header.vocabulary);
    for (std::int32_t token = 0; token < tokenCount; ++token) {
        if (static_cast<std::size_t>(token) % vocabularyCancellationStride == 0)
            cancellation.throwIfCancelled();
        const auto lengthsLeft = 4 * static_cast<std::uint64_t>(tokenCount - token);
        m_readAheadBytes = std::min(readAheadLimit, lengthsLeft);
        const auto length = static_cast<std::uint32_t>(integer());
        require(length <= maximumTokenBytes);
        m_readAheadBytes = std::min(readAheadLimit, length + lengthsLeft - 4);
        take(length);
    }

    auto expected = expectedTensors(header.audioState, header.mels, header.vocabulary, header.audioLayers, header.textLayers, quantisation->fileType);
    require(m_offset < m_byteCount);
    // From here on only each tensor's header is read, in two exact reads: its data is skipped unread.
    m_readAheadBytes = 0;
    std::size_t accepted = 0;
    while (m_offset < m_byteCount) {
        cancellation.throwIfCancelled();
        prefetch(12);
        const std::int32_t dimensionCount = integer();
        const std::int32_t nameLength = integer();
        const std::int32_t type = integer();
        require(dimensionCount >= 1 && dimensionCount <= 3 && nameLength >= 1 && nameLength <= 256);
        prefetch(4 * static_cast<std::uint64_t>(dimensionCount) + static_cast<std::uint64_t>(nameLength));
        const auto* ggmlType = findRow(ggmlTypes, &GgmlType::id, type);
        require(ggmlType && accepted < maximumTensorCount);

        std::array<std::int32_t, 3> shape { 1, 1, 1 };
        std::int64_t elements = 1;
        for (std::int32_t dimension = 0; dimension < dimensionCount; ++dimension) {
            const std::int32_t extent = integer();
            require(extent >= 1 && extent <= maximumDimension);
            if (dimension == 0)
                require(extent % ggmlType->blockElements == 0);
            elements *= extent;
            require(elements < elementLimit);
            shape[static_cast<std::size_t>(dimension)] = extent;
        }
        auto nameBytes = take(nameLength);
        std::string name(nameBytes.begin(), nameBytes.end());
        require(UnicodeScalars::isValidUtf8(name));
        // Taking the name out of the set refuses unexpected and repeated tensors alike.
        auto found = expected.find(name);
        require(found != expected.end());
        const auto wanted = found->second;
        expected.erase(found);
        require(wanted.type == type && wanted.dimensions == shape);

        const auto dataSize = static_cast<std::uint64_t>(elements / ggmlType->blockElements) * static_cast<std::uint64_t>(ggmlType->blockBytes);
        require(dataSize <= m_byteCount - m_offset);
        m_offset += dataSize;
        ++accepted;
    }
    require(expected.empty());
    checkIdentity();
    // The read-ahead buffer is no longer needed once the walk is over.
    m_readAhead = {};
    return { header.vocabulary, header.audioState, header.textLayers, architectureName(header, *size), std::string(quantisation->name) };
}

void ModelInput::checkIdentity() const
{
    struct stat now {};
    if (::fstat(m_descriptor.get(), &now) != 0)
        throw Failure(Kind::verificationFailed);
    const bool same = now.st_size == m_identity.st_size && now.st_mtim.tv_sec == m_identity.st_mtim.tv_sec
        && now.st_mtim.tv_nsec == m_identity.st_mtim.tv_nsec && now.st_ctim.tv_sec == m_identity.st_ctim.tv_sec
        && now.st_ctim.tv_nsec == m_identity.st_ctim.tv_nsec;
    if (!same)
        throw Failure(Kind::verificationFailed);
}

std::size_t ModelInput::readForNative(void* destination, std::size_t count) noexcept
{
    auto* target = static_cast<std::uint8_t*>(destination);
    std::memset(target, 0, count);
    if (m_readFailed || count > m_byteCount - m_nativeOffset) {
        // The loader reads past the last tensor once to find the end: that read fails nothing.
        if (m_nativeOffset != m_byteCount)
            m_readFailed = true;
        return 0;
    }
    const std::uint64_t end = m_nativeOffset + count;
    while (m_nativeChunkIndex < m_chunks.size() && m_chunks[m_nativeChunkIndex].end() <= m_nativeOffset)
        ++m_nativeChunkIndex;
    bool served = false;
    if (m_nativeChunkIndex < m_chunks.size() && m_chunks[m_nativeChunkIndex].offset <= m_nativeOffset) {
        const auto& chunk = m_chunks[m_nativeChunkIndex];
        // Metadata comes only from what inspection read; a request running on past it fails the load.
        if (end <= chunk.end()) {
            std::memcpy(target, chunk.data.data() + (m_nativeOffset - chunk.offset), count);
            served = true;
        }
    } else if (m_nativeChunkIndex >= m_chunks.size() || end <= m_chunks[m_nativeChunkIndex].offset) {
        served = readFromFile(target, m_nativeOffset, count);
    }
    if (!served) {
        std::memset(target, 0, count);
        m_readFailed = true;
        return 0;
    }
    m_nativeOffset = end;
    return count;
}

std::map<std::string, ModelInput::ExpectedTensor> ModelInput::expectedTensors(std::int32_t width, std::int32_t mels,
    std::int32_t vocabulary, std::int32_t audioLayers, std::int32_t textLayers, std::int32_t fileType)
{
    const auto* quantisation = findRow(quantisations, &Quantisation::fileType, fileType);
    const std::int32_t weightType = quantisation ? quantisation->weightType : f32Type;
    const std::int32_t convType = fileType != 0 ? f16Type : f32Type;
    const std::int32_t W = width;
    std::map<std::string, ExpectedTensor> tensors;
    auto add = [&tensors](std::string name, std::int32_t type, std::int32_t first, std::int32_t second = 1, std::int32_t third = 1) {
        tensors.emplace(std::move(name), ExpectedTensor { type, { first, second, third } });
    };
    auto norm = [&](const std::string& prefix) {
        add(prefix + ".weight", f32Type, W);
        add(prefix + ".bias", f32Type, W);
    };
    auto attention = [&](const std::string& prefix, const std::string& kind) {
        norm(prefix + kind + "_ln");
        for (const char* name : { "query", "key", "value", "out" }) {
            add(prefix + kind + "." + name + ".weight", weightType, W, W);
            // Whisper's key projection has no bias.
            if (std::string_view(name) != "key")
                add(prefix + kind + "." + name + ".bias", f32Type, W);
        }
    };
    auto block = [&](const std::string& prefix) {
        norm(prefix + "mlp_ln");
        add(prefix + "mlp.0.weight", weightType, W, 4 * W);
        add(prefix + "mlp.0.bias", f32Type, 4 * W);
        add(prefix + "mlp.2.weight", weightType, 4 * W, W);
        add(prefix + "mlp.2.bias", f32Type, W);
        attention(prefix, "attn");
    };

    add("encoder.positional_embedding", f32Type, W, audioContext);
    add("encoder.conv1.weight", convType, 3, mels, W);
    add("encoder.conv1.bias", f32Type, 1, W);
    add("encoder.conv2.weight", convType, 3, W, W);
    add("encoder.conv2.bias", f32Type, 1, W);
    norm("encoder.ln_post");
    add("decoder.positional_embedding", f32Type, W, textContext);
    add("decoder.token_embedding.weight", weightType, W, vocabulary);
    norm("decoder.ln");
    for (std::int32_t index = 0; index < audioLayers; ++index)
        block("encoder.blocks." + std::to_string(index) + ".");
    for (std::int32_t index = 0; index < textLayers; ++index) {
        const auto prefix = "decoder.blocks." + std::to_string(index) + ".";
        block(prefix);
        attention(prefix, "cross_attn");
    }
    return tensors;
}

std::size_t readModelInput(void* context, void* destination, std::size_t count)
{
    if (!context || !destination)
        return 0;
    return static_cast<ModelInput*>(context)->readForNative(destination, count);
}

bool modelInputAtEnd(void* context)
{
    if (!context)
        return true;
    const auto& input = *static_cast<const ModelInput*>(context);
    if (input.nativeOffset() < input.byteCount())
        return input.readFailed();
    return true;
}

void closeModelInput(void*)
{
}

}
