#include "tests/support/GgmlModelWriter.h"

#include "platform/fs/FileDescriptor.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrovane::test {

namespace {

struct Row {
    std::int32_t layers, width, heads;
};

constexpr Row rows[] = { { 4, 384, 6 }, { 6, 512, 8 }, { 12, 768, 12 }, { 24, 1024, 16 }, { 32, 1280, 20 } };

// ftype % 1000 and the type of the weight matrices.
std::int32_t weightTypeOf(std::int32_t fileType)
{
    switch (fileType % 1000) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 7: return 8;
    case 8: return 6;
    case 9: return 7;
    }
    throw std::invalid_argument("no such ftype");
}

void appendInteger(std::string& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void pwriteAll(int descriptor, const std::string& bytes, std::uint64_t offset)
{
    if (::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write the model file");
}

}

GgmlModelFile GgmlModelFile::valid(std::int32_t audioLayers, std::int32_t vocabulary, std::int32_t fileType, std::optional<std::int32_t> textLayers)
{
    const Row* row = nullptr;
    for (const auto& candidate : rows) {
        if (candidate.layers == audioLayers)
            row = &candidate;
    }
    if (!row)
        throw std::invalid_argument("no such model size");
    GgmlModelFile file;
    const std::int32_t text = textLayers.value_or(audioLayers);
    const std::int32_t mels = vocabulary == 51866 ? 128 : 80;
    const std::int32_t W = row->width;
    file.header = { vocabulary, 1500, W, row->heads, audioLayers, 448, W, row->heads, text, mels, fileType };
    file.melCount = mels;
    // As many tokens as the multilingual tokenizer has before its special tokens, each a few bytes.
    for (int index = 0; index < 50257; ++index)
        file.tokens.push_back("tok" + std::to_string(index));

    const std::int32_t weight = weightTypeOf(fileType);
    const std::int32_t conv = fileType % 1000 == 0 ? 0 : 1;
    auto add = [&file](std::string name, std::int32_t type, std::vector<std::int32_t> dimensions) {
        file.tensors.push_back({ std::move(name), type, std::move(dimensions) });
    };
    auto blockTensors = [&](const std::string& prefix, bool decoder) {
        std::vector<std::string> kinds { "attn" };
        if (decoder)
            kinds.push_back("cross_attn");
        add(prefix + "mlp_ln.weight", 0, { W });
        add(prefix + "mlp_ln.bias", 0, { W });
        add(prefix + "mlp.0.weight", weight, { W, 4 * W });
        add(prefix + "mlp.0.bias", 0, { 4 * W });
        add(prefix + "mlp.2.weight", weight, { 4 * W, W });
        add(prefix + "mlp.2.bias", 0, { W });
        for (const auto& kind : kinds) {
            add(prefix + kind + "_ln.weight", 0, { W });
            add(prefix + kind + "_ln.bias", 0, { W });
            for (const char* projection : { "query", "key", "value", "out" })
                add(prefix + kind + "." + projection + ".weight", weight, { W, W });
            for (const char* projection : { "query", "value", "out" })
                add(prefix + kind + "." + projection + ".bias", 0, { W });
        }
    };
    add("encoder.positional_embedding", 0, { W, 1500 });
    add("encoder.conv1.weight", conv, { 3, mels, W });
    add("encoder.conv1.bias", 0, { 1, W });
    add("encoder.conv2.weight", conv, { 3, W, W });
    add("encoder.conv2.bias", 0, { 1, W });
    for (std::int32_t index = 0; index < audioLayers; ++index)
        blockTensors("encoder.blocks." + std::to_string(index) + ".", false);
    add("encoder.ln_post.weight", 0, { W });
    add("encoder.ln_post.bias", 0, { W });
    add("decoder.positional_embedding", 0, { W, 448 });
    add("decoder.token_embedding.weight", weight, { W, vocabulary });
    for (std::int32_t index = 0; index < text; ++index)
        blockTensors("decoder.blocks." + std::to_string(index) + ".", true);
    add("decoder.ln.weight", 0, { W });
    add("decoder.ln.bias", 0, { W });
    return file;
}

std::uint64_t GgmlModelFile::dataSize(const Tensor& tensor)
{
    std::uint64_t elements = 1;
    for (auto extent : tensor.dimensions)
        elements *= static_cast<std::uint64_t>(extent);
    switch (tensor.type) {
    case 0: return elements * 4;
    case 1: return elements * 2;
    case 2: return elements / 32 * 18;
    case 3: return elements / 32 * 20;
    case 6: return elements / 32 * 22;
    case 7: return elements / 32 * 24;
    case 8: return elements / 32 * 34;
    }
    return elements * 4;
}

GgmlModelFile::Tensor& GgmlModelFile::tensor(const std::string& name)
{
    for (auto& candidate : tensors) {
        if (candidate.name == name)
            return candidate;
    }
    throw std::invalid_argument("no tensor " + name);
}

namespace {

std::string metadataBytes(const GgmlModelFile& file)
{
    std::string bytes;
    appendInteger(bytes, file.magic);
    for (auto value : file.header)
        appendInteger(bytes, static_cast<std::uint32_t>(value));
    appendInteger(bytes, static_cast<std::uint32_t>(file.melCount));
    appendInteger(bytes, static_cast<std::uint32_t>(file.fftCount));
    bytes.append(static_cast<std::size_t>(file.melCount) * 201 * 4, '\0');
    appendInteger(bytes, static_cast<std::uint32_t>(file.tokens.size()));
    for (const auto& token : file.tokens) {
        appendInteger(bytes, static_cast<std::uint32_t>(token.size()));
        bytes += token;
    }
    return bytes;
}

std::string tensorHeader(const GgmlModelFile::Tensor& tensor)
{
    std::string bytes;
    appendInteger(bytes, static_cast<std::uint32_t>(tensor.dimensions.size()));
    appendInteger(bytes, static_cast<std::uint32_t>(tensor.name.size()));
    appendInteger(bytes, static_cast<std::uint32_t>(tensor.type));
    for (auto extent : tensor.dimensions)
        appendInteger(bytes, static_cast<std::uint32_t>(extent));
    return bytes + tensor.name;
}

}

std::uint64_t GgmlModelFile::byteCount() const
{
    std::uint64_t size = metadataBytes(*this).size();
    for (const auto& entry : tensors)
        size += tensorHeader(entry).size() + dataSize(entry);
    return size - truncation + trailing.size();
}

void GgmlModelFile::write(const std::filesystem::path& path) const
{
    // A fresh file rather than a truncated one: ext4 flushes a file truncated and written again when it
    // is closed, which for the scattered tensor headers of a large model costs seconds.
    ::unlink(path.c_str());
    FileDescriptor descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!descriptor)
        throw std::runtime_error("cannot create the model file");
    auto metadata = metadataBytes(*this);
    pwriteAll(descriptor.get(), metadata, 0);
    std::uint64_t offset = metadata.size();
    for (const auto& entry : tensors) {
        auto header = tensorHeader(entry);
        pwriteAll(descriptor.get(), header, offset);
        offset += header.size() + dataSize(entry);
    }
    offset -= truncation;
    if (::ftruncate(descriptor.get(), static_cast<off_t>(offset)) != 0)
        throw std::runtime_error("cannot size the model file");
    pwriteAll(descriptor.get(), trailing, offset);
}

namespace {

class LoaderStream {
public:
    LoaderStream(const GgmlLoaderCallbacks& callbacks, const std::function<void(std::span<const std::uint8_t>)>& served)
        : m_callbacks(callbacks)
        , m_served(served)
    {
    }

    bool read(void* destination, std::size_t count)
    {
        if (m_callbacks.read(m_callbacks.context, destination, count) != count)
            return false;
        m_bytesServed += count;
        if (m_served)
            m_served({ static_cast<const std::uint8_t*>(destination), count });
        return true;
    }

    bool integer(std::int32_t& value) { return read(&value, sizeof value); }
    bool atEnd() { return m_callbacks.endOfFile(m_callbacks.context); }
    std::uint64_t bytesServed() const { return m_bytesServed; }

private:
    const GgmlLoaderCallbacks& m_callbacks;
    const std::function<void(std::span<const std::uint8_t>)>& m_served;
    std::uint64_t m_bytesServed = 0;
};

bool loadVocabularyAndFilters(LoaderStream& stream)
{
    std::int32_t value = 0;
    std::int32_t mels = 0;
    for (int field = 0; field < 12; ++field) {
        if (!stream.integer(value))
            return false;
        if (field == 10)
            mels = value;
    }
    std::int32_t filterMels = 0;
    std::int32_t fft = 0;
    if (!stream.integer(filterMels) || !stream.integer(fft) || filterMels != mels || mels < 0 || fft < 0)
        return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(filterMels) * static_cast<std::size_t>(fft) * 4);
    std::int32_t tokenCount = 0;
    if (!stream.read(buffer.data(), buffer.size()) || !stream.integer(tokenCount))
        return false;
    for (std::int32_t token = 0; token < tokenCount; ++token) {
        std::int32_t length = 0;
        if (!stream.integer(length) || length < 0)
            return false;
        buffer.resize(static_cast<std::size_t>(length));
        if (length > 0 && !stream.read(buffer.data(), buffer.size()))
            return false;
    }
    return true;
}

}

GgmlLoad loadLikeWhisper(const GgmlLoaderCallbacks& callbacks, const std::function<void(std::span<const std::uint8_t>)>& served)
{
    LoaderStream stream(callbacks, served);
    if (!loadVocabularyAndFilters(stream))
        return { false, stream.bytesServed() };
    std::vector<std::uint8_t> data;
    while (true) {
        std::int32_t dimensions = 0;
        std::int32_t nameLength = 0;
        std::int32_t type = 0;
        // Unchecked, as whisper.cpp reads them: the end-of-file check that follows decides.
        stream.integer(dimensions);
        stream.integer(nameLength);
        stream.integer(type);
        if (stream.atEnd())
            return { true, stream.bytesServed() };
        if (dimensions < 1 || dimensions > 3 || nameLength < 1)
            return { false, stream.bytesServed() };
        GgmlModelFile::Tensor tensor { std::string(static_cast<std::size_t>(nameLength), '\0'), type, {} };
        for (std::int32_t index = 0; index < dimensions; ++index) {
            std::int32_t extent = 0;
            if (!stream.integer(extent) || extent < 1)
                return { false, stream.bytesServed() };
            tensor.dimensions.push_back(extent);
        }
        data.resize(static_cast<std::size_t>(GgmlModelFile::dataSize(tensor)));
        if (!stream.read(tensor.name.data(), tensor.name.size()) || !stream.read(data.data(), data.size()))
            return { false, stream.bytesServed() };
    }
}

}
