#include "services/transcription/engine/WhisperModelRuntime.h"

#include "platform/error/CancellationError.h"
#include "services/transcription/contract/TranscriptionModelFailure.h"
#include "tests/support/GgmlModelWriter.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace whisperModelRuntimeTests {

using namespace kestrovane;
using namespace kestrovane::WhisperModelRuntime;
using Kind = TranscriptionModelFailure::Kind;
using test::GgmlModelFile;

namespace {

std::size_t openDescriptorCount()
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

Url urlOf(const std::filesystem::path& path)
{
    return Url::fileUrl(path.string());
}

using Outcome = std::variant<Metadata, Kind>;

Outcome inspected(const std::filesystem::path& path)
{
    TranscriptionCancellation cancellation;
    try {
        ModelInput input(urlOf(path));
        return input.inspect(cancellation);
    } catch (const TranscriptionModelFailure& failure) {
        return failure.kind();
    }
}

test::GgmlLoaderCallbacks callbacksFor(ModelInput& input)
{
    return { &input, readModelInput, modelInputAtEnd };
}

std::string readRange(const std::filesystem::path& path, std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    FileDescriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(::pread(descriptor.get(), bytes.data(), count, static_cast<off_t>(offset)), static_cast<ssize_t>(count));
    return bytes;
}

// A generated tiny.en model in q4_0 (about 11 MB, nearly all of it holes), opened and, unless told
// otherwise, inspected.
struct TinyModel {
    explicit TinyModel(bool inspected = true)
    {
        GgmlModelFile::valid(4, 51864, 2).write(path);
        input = std::make_unique<ModelInput>(urlOf(path));
        if (inspected)
            input->inspect(TranscriptionCancellation());
    }

    test::TemporaryDirectory folder;
    std::filesystem::path path = folder / "model.bin";
    std::unique_ptr<ModelInput> input;
};

}

TEST(WhisperModelRuntimeTests, InspectionDescribesEveryAcceptedModelAndRefusesTheRest)
{
    test::TemporaryDirectory folder;
    struct Case {
        const char* name;
        GgmlModelFile file;
        std::function<void(GgmlModelFile&)> change;
        Outcome outcome;
    };
    auto metadata = [](std::int32_t vocabulary, std::int32_t width, std::int32_t textLayers, const char* architecture, const char* quantization) {
        return Outcome(Metadata { vocabulary, width, textLayers, architecture, quantization });
    };
    const Outcome refused = Kind::unsupportedFormat;
    auto tiny = GgmlModelFile::valid(4, 51864, 2);
    const Case cases[] = {
        { "tiny.en", GgmlModelFile::valid(4, 51864), {}, metadata(51864, 384, 4, "tiny.en", "f16") },
        { "tiny", GgmlModelFile::valid(4, 51865, 0), {}, metadata(51865, 384, 4, "tiny", "f32") },
        { "base.en", GgmlModelFile::valid(6, 51864, 9), {}, metadata(51864, 512, 6, "base.en", "q5_1") },
        { "small", GgmlModelFile::valid(12, 51865, 8), {}, metadata(51865, 768, 12, "small", "q5_0") },
        { "medium.en", GgmlModelFile::valid(24, 51864, 7), {}, metadata(51864, 1024, 24, "medium.en", "q8_0") },
        { "large", GgmlModelFile::valid(32, 51865), {}, metadata(51865, 1280, 32, "large", "f16") },
        { "large-v3", GgmlModelFile::valid(32, 51866), {}, metadata(51866, 1280, 32, "large-v3", "f16") },
        { "large-v3-turbo", GgmlModelFile::valid(32, 51866, 3, 4), {}, metadata(51866, 1280, 4, "large-v3-turbo", "q4_1") },
        { "turbo layers without the v3 vocabulary", GgmlModelFile::valid(32, 51865, 1, 4), {}, refused },
        { "the v3 vocabulary in a medium model", GgmlModelFile::valid(24, 51866), {}, refused },
        { "quantisation version 2", GgmlModelFile::valid(4, 51864, 2002), {}, metadata(51864, 384, 4, "tiny.en", "q4_0") },
        { "quantisation version 0", tiny, {}, metadata(51864, 384, 4, "tiny.en", "q4_0") },
        { "quantisation version 1", tiny, [](auto& file) { file.header[10] = 1002; }, refused },
        { "unknown quantisation", tiny, [](auto& file) { file.header[10] = 4; }, refused },
        { "negative ftype", tiny, [](auto& file) { file.header[10] = -1; }, refused },
        { "unknown tensor type", tiny, [](auto& file) { file.tensor("decoder.ln.bias").type = 5; }, refused },
        { "wrong tensor type", tiny, [](auto& file) { file.tensor("decoder.ln.bias").type = 1; }, refused },
        { "wrong magic", tiny, [](auto& file) { file.magic = 0x67676D6D; }, refused },
        { "wrong audio context", tiny, [](auto& file) { file.header[1] = 1499; }, refused },
        { "wrong width", tiny, [](auto& file) { file.header[2] = 512; }, refused },
        { "text layers differ", tiny, [](auto& file) { file.header[8] = 6; }, refused },
        { "80 mels in the filters header disagree", tiny, [](auto& file) { file.melCount = 128; }, refused },
        { "wrong fft size", tiny, [](auto& file) { file.fftCount = 200; }, refused },
        { "a token of 4096 bytes", tiny, [](auto& file) { file.tokens[7] = std::string(4096, 'k'); }, metadata(51864, 384, 4, "tiny.en", "q4_0") },
        { "a token of 4097 bytes", tiny, [](auto& file) { file.tokens[7] = std::string(4097, 'k'); }, refused },
        { "50256 tokens", tiny, [](auto& file) { file.tokens.pop_back(); }, refused },
        { "more tokens than the vocabulary", tiny, [](auto& file) { file.tokens.resize(51865, "x"); }, refused },
        { "a two-dimensional tensor stored with a third dimension of 1", tiny,
            [](auto& file) { file.tensor("encoder.positional_embedding").dimensions.push_back(1); }, metadata(51864, 384, 4, "tiny.en", "q4_0") },
        { "a wrong shape", tiny, [](auto& file) { file.tensor("encoder.conv1.bias").dimensions = { 384 }; }, refused },
        { "a duplicate tensor", tiny, [](auto& file) { file.tensors.push_back(file.tensor("decoder.ln.bias")); }, refused },
        { "an unexpected tensor", tiny, [](auto& file) { file.tensors.push_back({ "decoder.extra", 0, { 384 } }); }, refused },
        { "a missing tensor", tiny, [](auto& file) { std::erase_if(file.tensors, [](auto& tensor) { return tensor.name == "decoder.ln.weight"; }); }, refused },
        // Long tokens keep the file above the smallest size with no tensor in it.
        { "no tensor at all", tiny,
            [](auto& file) {
                file.tensors.clear();
                for (auto& token : file.tokens)
                    token.resize(20, 'x');
            },
            refused },
        { "a name that is not UTF-8", tiny, [](auto& file) { file.tensors.push_back({ "decoder.\xff", 0, { 384 } }); }, refused },
        { "data past the end", tiny, [](auto& file) { file.truncation = 1; }, refused },
        { "trailing bytes that are no tensor", tiny, [](auto& file) { file.trailing = "junk"; }, refused },
        { "four dimensions", tiny, [](auto& file) { file.tensor("decoder.ln.bias").dimensions = { 384, 1, 1, 1 }; }, refused },
        { "a block-size misfit", tiny, [](auto& file) { file.tensor("decoder.token_embedding.weight").dimensions = { 385, 51864 }; }, refused },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto file = entry.file;
        if (entry.change)
            entry.change(file);
        auto path = folder / "model.bin";
        file.write(path);
        const auto descriptors = openDescriptorCount();
        EXPECT_EQ(inspected(path), entry.outcome);
        EXPECT_EQ(openDescriptorCount(), descriptors);
    }
}

TEST(WhisperModelRuntimeTests, OnlyARegularFileOfAcceptedSizeOpens)
{
    test::TemporaryDirectory folder;
    auto sized = [&folder](const char* name, std::uint64_t size) {
        auto path = folder / name;
        test::writeFile(path, "");
        std::filesystem::resize_file(path, size);
        return path;
    };
    std::filesystem::create_symlink(sized("target.bin", 1 << 20), folder / "link.bin");
    ASSERT_EQ(::mkfifo((folder / "pipe.bin").c_str(), 0600), 0);
    struct Case {
        const char* name;
        Url url;
        std::optional<Kind> failure;
    };
    const Case cases[] = {
        { "1 MiB", urlOf(sized("smallest.bin", 1'048'576)), std::nullopt },
        { "4 GiB", urlOf(sized("largest.bin", 4'294'967'296)), std::nullopt },
        { "1 MiB less a byte", urlOf(sized("small.bin", 1'048'575)), Kind::unsupportedFormat },
        { "4 GiB and a byte", urlOf(sized("large.bin", 4'294'967'297)), Kind::unsupportedFormat },
        { "a symbolic link", urlOf(folder / "link.bin"), Kind::missingFile },
        { "missing", urlOf(folder / "missing.bin"), Kind::missingFile },
        // Without a writer a blocking open would never return.
        { "a FIFO", urlOf(folder / "pipe.bin"), Kind::unsupportedFormat },
        { "a folder", urlOf(folder.path()), Kind::unsupportedFormat },
        { "not a file URL", *Url::fromString("https://example.com/model.bin"), Kind::unsupportedFormat },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto descriptors = openDescriptorCount();
        std::optional<Kind> failure;
        try {
            ModelInput input(entry.url);
            EXPECT_EQ(input.byteCount(), std::filesystem::file_size(entry.url.path()));
        } catch (const TranscriptionModelFailure& error) {
            failure = error.kind();
        }
        EXPECT_EQ(failure, entry.failure);
        EXPECT_EQ(openDescriptorCount(), descriptors);
    }
}

TEST(WhisperModelRuntimeTests, ExpectedTensorsFollowTheModelsShape)
{
    EXPECT_EQ(ModelInput::expectedTensors(1280, 128, 51866, 32, 32, 1).size(), 1259u);
    EXPECT_EQ(ModelInput::expectedTensors(1280, 128, 51866, 32, 4, 1).size(), 11u + 32 * 15 + 4 * 24);
    auto tiny = ModelInput::expectedTensors(384, 80, 51864, 4, 4, 2);
    using Expected = ModelInput::ExpectedTensor;
    EXPECT_EQ(tiny.at("encoder.conv1.weight"), (Expected { 1, { 3, 80, 384 } }));
    EXPECT_EQ(tiny.at("decoder.token_embedding.weight"), (Expected { 2, { 384, 51864, 1 } }));
    EXPECT_EQ(tiny.at("decoder.blocks.3.cross_attn.out.weight"), (Expected { 2, { 384, 384, 1 } }));
    EXPECT_EQ(tiny.at("encoder.blocks.0.mlp.2.weight"), (Expected { 2, { 1536, 384, 1 } }));
    EXPECT_FALSE(tiny.contains("encoder.blocks.0.attn.key.bias"));
    EXPECT_FALSE(tiny.contains("encoder.blocks.0.cross_attn.query.weight"));
    EXPECT_EQ(ModelInput::expectedTensors(384, 80, 51864, 4, 4, 0).at("encoder.conv2.weight").type, 0);
}

TEST(WhisperModelRuntimeTests, TheLoaderIsServedTheWholeFileFromChunksAndTheDescriptor)
{
    TinyModel model;
    auto& input = *model.input;
    const auto& path = model.path;
    EXPECT_EQ(input.offset(), input.byteCount());
    EXPECT_FALSE(modelInputAtEnd(&input));

    std::uint64_t compared = 0;
    bool same = true;
    auto load = test::loadLikeWhisper(callbacksFor(input), [&](std::span<const std::uint8_t> served) {
        same = same && readRange(path, compared, served.size()) == std::string(served.begin(), served.end());
        compared += served.size();
    });
    EXPECT_TRUE(load.ended);
    EXPECT_TRUE(same);
    EXPECT_EQ(load.bytesServed, input.byteCount());
    // The loader's last look past the end fails nothing.
    EXPECT_FALSE(input.readFailed());
    EXPECT_EQ(input.nativeOffset(), input.byteCount());
    EXPECT_TRUE(modelInputAtEnd(&input));
    std::uint32_t beyond = 7;
    EXPECT_EQ(readModelInput(&input, &beyond, 4), 0u);
    EXPECT_EQ(beyond, 0u);
    EXPECT_FALSE(input.readFailed());
}

TEST(WhisperModelRuntimeTests, AReadAcrossAChunkEdgeFailsTheLoadForGood)
{
    TinyModel model;
    auto& input = *model.input;
    // The first chunk runs from the magic to the first tensor's name; its data follows.
    const auto& first = input.chunks().at(0);
    EXPECT_EQ(first.offset, 0u);
    std::vector<std::uint8_t> buffer(first.data.size());
    ASSERT_EQ(readModelInput(&input, buffer.data(), first.data.size() - 2), first.data.size() - 2);
    std::uint32_t straddling = 0xFFFFFFFF;
    EXPECT_EQ(readModelInput(&input, &straddling, 4), 0u);
    EXPECT_EQ(straddling, 0u);
    EXPECT_TRUE(input.readFailed());
    EXPECT_TRUE(modelInputAtEnd(&input));
    EXPECT_EQ(readModelInput(&input, buffer.data(), 2), 0u);
}

TEST(WhisperModelRuntimeTests, NullContextsGetTheirAnswers)
{
    std::uint32_t destination = 0;
    EXPECT_EQ(readModelInput(nullptr, &destination, 4), 0u);
    EXPECT_TRUE(modelInputAtEnd(nullptr));
    closeModelInput(nullptr);

    TinyModel model(false);
    auto& input = *model.input;
    EXPECT_EQ(readModelInput(&input, nullptr, 4), 0u);
    EXPECT_FALSE(input.readFailed());
    closeModelInput(&input);
    EXPECT_EQ(input.integer(), 0x67676D6C);
}

TEST(WhisperModelRuntimeTests, ATouchedFileFailsItsIdentity)
{
    TinyModel model;
    auto& input = *model.input;
    const auto& path = model.path;
    EXPECT_NO_THROW(input.checkIdentity());
    const timespec times[2] = { { 0, UTIME_OMIT }, { 1'000'000'000, 5 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    try {
        input.checkIdentity();
        ADD_FAILURE() << "the changed file passed";
    } catch (const TranscriptionModelFailure& failure) {
        EXPECT_EQ(failure.kind(), Kind::verificationFailed);
    }
}

TEST(WhisperModelRuntimeTests, CancellationStopsInspectionAtItsFirstCheck)
{
    test::TemporaryDirectory folder;
    auto path = folder / "model.bin";
    GgmlModelFile::valid(4, 51864, 2).write(path);
    const auto descriptors = openDescriptorCount();
    {
        ModelInput input(urlOf(path));
        TranscriptionCancellation cancellation;
        cancellation.markCancelled();
        EXPECT_THROW(input.inspect(cancellation), CancellationError);
        // The header and the filters were read; the first check is at the vocabulary's first token.
        EXPECT_EQ(input.offset(), 4u + 11 * 4 + 8 + 80 * 201 * 4 + 4);
    }
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST(WhisperModelRuntimeTests, MetadataReadsStayWithinTheFileAndTheCap)
{
    TinyModel model(false);
    auto& input = *model.input;
    auto refusal = [&input](std::int64_t count) -> std::optional<Kind> {
        try {
            input.bytes(count);
        } catch (const TranscriptionModelFailure& failure) {
            return failure.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(refusal(-1), Kind::unsupportedFormat);
    EXPECT_EQ(refusal(static_cast<std::int64_t>(input.byteCount()) + 1), Kind::unsupportedFormat);
    EXPECT_EQ(refusal(8'388'609), Kind::unsupportedFormat);
    EXPECT_EQ(refusal(0), std::nullopt);
    EXPECT_TRUE(input.chunks().empty());
    EXPECT_EQ(refusal(8), std::nullopt);
    EXPECT_EQ(refusal(8'388'608 - 8), std::nullopt);
    EXPECT_EQ(refusal(1), Kind::unsupportedFormat);
    // Contiguous reads make one chunk.
    ASSERT_EQ(input.chunks().size(), 1u);
    EXPECT_EQ(input.chunks()[0].data.size(), 8'388'608u);
    EXPECT_EQ(std::string(input.chunks()[0].data.begin(), input.chunks()[0].data.begin() + 4), std::string("lmgg"));
}

}
