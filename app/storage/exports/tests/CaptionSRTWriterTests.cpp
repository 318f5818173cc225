#include "app/storage/durable/ExportError.h"
#include "app/storage/exports/CaptionSRTWriter.h"
#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kestrovane::captionSRTWriterTests {
namespace {

CaptionSRTDocument subtitles()
{
    return { "1\n00:00:00,000 --> 00:00:01,000\nHello\n", 0, 1 };
}

std::vector<std::string> entriesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool canLease(ExportOutputPathRegistry& registry, const std::filesystem::path& path)
{
    return registry.withState([&](ExportOutputPathRegistry::State& state) {
        auto lease = state.acquire(Url::fileUrl(path.string()));
        if (lease)
            state.release(*lease);
        return lease.has_value();
    });
}

TEST(CaptionSRTWriterTest, WritesTheTextAndReleasesTheLease)
{
    test::TemporaryDirectory directory;
    ExportOutputPathRegistry registry;
    auto destination = directory / "Demo.srt";
    test::writeFile(destination, "old content");
    CaptionSRTWriter::write(subtitles(), destination, registry);
    EXPECT_EQ(test::readFile(destination), subtitles().text);
    EXPECT_EQ(entriesIn(directory.path()), std::vector<std::string> { "Demo.srt" });
    EXPECT_TRUE(canLease(registry, destination));
}

TEST(CaptionSRTWriterTest, APathLeasedByAnotherWriterIsRefusedBeforeWriting)
{
    test::TemporaryDirectory directory;
    ExportOutputPathRegistry registry;
    auto destination = directory / "Demo.srt";
    auto held = registry.withState([&](ExportOutputPathRegistry::State& state) { return state.acquire(Url::fileUrl(destination.string())); });
    ASSERT_TRUE(held);
    try {
        CaptionSRTWriter::write(subtitles(), destination, registry);
        ADD_FAILURE();
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::invalidOutputDestination);
    }
    EXPECT_TRUE(entriesIn(directory.path()).empty());
    // The other writer's lease is untouched.
    EXPECT_TRUE(registry.withState([&](ExportOutputPathRegistry::State& state) { return state.validates(*held, Url::fileUrl(destination.string())); }));
}

TEST(CaptionSRTWriterTest, AFailedWriteLeavesNoTemporaryFileAndReleasesTheLease)
{
    test::TemporaryDirectory directory;
    ExportOutputPathRegistry registry;
    // A folder with content cannot be replaced by a file.
    auto destination = directory / "Demo.srt";
    directory.write("Demo.srt/inside", "keep");
    try {
        CaptionSRTWriter::write(subtitles(), destination, registry);
        ADD_FAILURE();
    } catch (const CaptionSRTWriter::Failure& failure) {
        EXPECT_EQ(failure.kind(), CaptionSRTWriter::Failure::Kind::writeOutcomeUnknown);
    }
    EXPECT_EQ(entriesIn(directory.path()), std::vector<std::string> { "Demo.srt" });
    EXPECT_EQ(test::readFile(destination / "inside"), "keep");
    EXPECT_TRUE(canLease(registry, destination));
}

TEST(CaptionSRTWriterTest, AMissingFolderFailsTheWriteAndIsNotCreated)
{
    test::TemporaryDirectory directory;
    ExportOutputPathRegistry registry;
    auto destination = directory / "Subtitles" / "Demo.srt";
    try {
        CaptionSRTWriter::write(subtitles(), destination, registry);
        ADD_FAILURE() << "the write succeeded";
    } catch (const CaptionSRTWriter::Failure& failure) {
        EXPECT_EQ(failure.kind(), CaptionSRTWriter::Failure::Kind::writeOutcomeUnknown);
    }
    EXPECT_FALSE(std::filesystem::exists(directory / "Subtitles"));
    EXPECT_TRUE(entriesIn(directory.path()).empty());
    EXPECT_TRUE(canLease(registry, destination));
}

}
}
