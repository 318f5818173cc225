#include "services/transcription/contract/MappedPCM.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace mappedPCMTests {

using namespace kestrovane;

namespace {

std::string canonical(const std::vector<float>& samples)
{
    auto header = TranscriptionPCMLayout::header(static_cast<std::int64_t>(samples.size()));
    std::string bytes(header.begin(), header.end());
    bytes.resize(header.size() + samples.size() * 4);
    std::memcpy(bytes.data() + header.size(), samples.data(), samples.size() * 4);
    return bytes;
}

}

TEST(MappedPCMTests, MapsOnlyACanonicalFileOfTheFrameCount)
{
    test::TemporaryDirectory folder;
    const auto valid = folder.write("audio.wav", canonical({ 0.25f, -0.5f, 0.75f }));
    std::filesystem::create_symlink(valid, folder / "link.wav");
    ASSERT_EQ(::mkfifo((folder / "pipe.wav").c_str(), 0600), 0);
    auto zeroHeader = canonical({ 0.25f, -0.5f, 0.75f });
    std::fill_n(zeroHeader.begin(), 44, '\0');
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::int64_t frameCount;
    };
    const Case refused[] = {
        { "no frames", valid, 0 },
        { "more than an hour", valid, 57'600'001 },
        { "another frame count", valid, 2 },
        { "a file of the wrong size", folder.write("long.wav", canonical({ 0.25f, -0.5f, 0.75f }) + "xxxx"), 3 },
        { "a header that is not the canonical one", folder.write("zero.wav", zeroHeader), 3 },
        { "a symbolic link", folder / "link.wav", 3 },
        // Without a writer a blocking open would never return.
        { "a FIFO", folder / "pipe.wav", 3 },
        { "missing", folder / "missing.wav", 3 },
    };
    for (const auto& entry : refused) {
        SCOPED_TRACE(entry.name);
        std::optional<TranscriptionEngineFailure::Kind> failure;
        try {
            MappedPCM mapped(Url::fileUrl(entry.path.string()), entry.frameCount);
        } catch (const TranscriptionEngineFailure& error) {
            failure = error.kind();
        }
        EXPECT_EQ(failure, TranscriptionEngineFailure::Kind::invalidAudio);
    }
    EXPECT_THROW(MappedPCM(*Url::fromString("https://example.com/audio.wav"), 3), TranscriptionEngineFailure);

    MappedPCM mapped(Url::fileUrl(valid.string()), 3);
    EXPECT_EQ(mapped.frameCount(), 3);
    EXPECT_EQ(mapped.byteCount(), 56u);
    EXPECT_EQ(std::vector<float>(mapped.samples().begin(), mapped.samples().end()), (std::vector<float> { 0.25f, -0.5f, 0.75f }));
    // The mapping outlives the descriptor and the name.
    std::filesystem::remove(valid);
    std::filesystem::remove(folder / "link.wav");
    EXPECT_EQ(mapped.samples()[2], 0.75f);
}

}
