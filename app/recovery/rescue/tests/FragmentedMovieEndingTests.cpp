#include "app/recovery/rescue/FragmentedMovieEnding.h"
#include "platform/fs/PosixError.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kestrovane;

namespace {

// The offsets where the top-level boxes of a movie start, with their types, read independently of
// the code under test: the four-byte sizes of a file this small.
std::vector<std::pair<std::uintmax_t, std::string>> topLevelBoxes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::pair<std::uintmax_t, std::string>> boxes;
    const auto size = std::filesystem::file_size(path);
    std::uintmax_t offset = 0;
    while (offset + 8 <= size) {
        unsigned char header[8];
        file.seekg(static_cast<std::streamoff>(offset));
        file.read(reinterpret_cast<char*>(header), 8);
        const std::uintmax_t length = std::uintmax_t(header[0]) << 24 | std::uintmax_t(header[1]) << 16 | std::uintmax_t(header[2]) << 8 | header[3];
        boxes.emplace_back(offset, std::string(reinterpret_cast<char*>(header) + 4, 4));
        if (length < 8)
            break;
        offset += length;
    }
    return boxes;
}

// A recording written as the recorder writes one, in fragments, of 3 s.
std::filesystem::path fragmentedRecording(const std::filesystem::path& folder)
{
    const auto path = folder / "recording.mov";
    test::writeFragmentedRecordingSegment(path, 64, 36, 1, { .frameCount = 90, .frameRate = 30 });
    return path;
}

}

TEST(FragmentedMovieEnding, AMovieCutInsideAFragmentEndsAtTheFragmentBeforeAndThenDecodesToItsEnd)
{
    test::TemporaryDirectory folder;
    const auto recording = fragmentedRecording(folder.path());
    const auto size = std::filesystem::file_size(recording);
    const auto boxes = topLevelBoxes(recording);
    std::vector<std::uintmax_t> fragmentStarts;
    // Where the last fragment's samples end: at the index the finished movie has after them, if any.
    std::uintmax_t samplesEnd = size;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        if (boxes[index].second == "moof")
            fragmentStarts.push_back(boxes[index].first);
        if (boxes[index].second == "mdat")
            samplesEnd = index + 1 < boxes.size() ? boxes[index + 1].first : size;
    }
    ASSERT_GE(fragmentStarts.size(), 3u) << "the recording should hold several fragments";
    const std::uintmax_t lastStart = fragmentStarts.back();
    const std::uintmax_t secondLastStart = fragmentStarts[fragmentStarts.size() - 2];
    ASSERT_TRUE(test::decodesToItsEnd(recording));

    struct Case {
        const char* name;
        std::uintmax_t cutAt;
        // Where the movie ends afterwards; the cut itself when it is left alone.
        std::uintmax_t endsAt;
        bool cut;
    };
    const std::vector<Case> cases {
        { "whole", size, size, false },
        { "in the last fragment's samples", samplesEnd - 10, lastStart, true },
        { "in what follows the last fragment", samplesEnd + (size - samplesEnd) / 2, samplesEnd, samplesEnd < size },
        { "in the last fragment's index", lastStart + 12, lastStart, true },
        { "in the box header after a whole fragment", lastStart + 4, lastStart, true },
        { "right after a whole fragment", lastStart, lastStart, false },
        { "in the fragment before the last", secondLastStart + 40, secondLastStart, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto movie = folder.path() / "cut.mov";
        std::filesystem::copy_file(recording, movie, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(movie, entry.cutAt);
        EXPECT_EQ(FragmentedMovieEnding::endAtLastWholeFragment(movie), entry.cut);
        EXPECT_EQ(std::filesystem::file_size(movie), entry.endsAt);
        EXPECT_TRUE(test::decodesToItsEnd(movie));
        EXPECT_EQ(FragmentedMovieEnding::wholeLength(movie), entry.endsAt);
    }
}

TEST(FragmentedMovieEnding, WhatIsNoFragmentedMovieWithAWholeFragmentIsLeftAsItIs)
{
    test::TemporaryDirectory folder;
    const auto plain = folder.path() / "plain.mov";
    test::writeRecordingSegment(plain, 64, 36, 0, { .frameCount = 30, .frameRate = 30 });
    const auto recording = fragmentedRecording(folder.path());
    const auto boxes = topLevelBoxes(recording);
    std::uintmax_t firstFragment = 0;
    for (const auto& [offset, type] : boxes) {
        if (type == "moof" && firstFragment == 0)
            firstFragment = offset;
    }
    ASSERT_GT(firstFragment, 0u);
    const auto headerOnly = folder.path() / "header-only.mov";
    std::filesystem::copy_file(recording, headerOnly);
    std::filesystem::resize_file(headerOnly, firstFragment + 20);
    const auto junk = folder.path() / "junk.mov";
    std::ofstream(junk, std::ios::binary) << std::string(5000, '\x7f');
    const auto empty = folder.path() / "empty.mov";
    std::ofstream(empty, std::ios::binary).close();

    for (const auto& path : { plain, headerOnly, junk, empty }) {
        SCOPED_TRACE(path.filename().string());
        const auto before = std::filesystem::file_size(path);
        EXPECT_EQ(FragmentedMovieEnding::wholeLength(path), std::nullopt);
        EXPECT_FALSE(FragmentedMovieEnding::endAtLastWholeFragment(path));
        EXPECT_EQ(std::filesystem::file_size(path), before);
    }

    const auto link = folder.path() / "link.mov";
    std::filesystem::create_symlink(recording, link);
    EXPECT_THROW(FragmentedMovieEnding::endAtLastWholeFragment(link), PosixError);
    EXPECT_THROW(FragmentedMovieEnding::wholeLength(folder.path() / "missing.mov"), PosixError);
}
