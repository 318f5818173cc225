#include "tests/support/EnvironmentPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corpusReplayTests {

// The entry point of the fuzz target this program is built with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::filesystem::path corpusFolder()
{
    return kestrovane::test::environmentPath("KV_FUZZ_CORPUS_DIR");
}

std::vector<std::filesystem::path> seedFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFolder())) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>() };
}

}

// Every seed, including each input that once made the target fail, runs through the target as the
// fuzzer would run it. A broken promise or a sanitizer report ends the program, which fails the test.
TEST(FuzzCorpus, EverySeedRunsThroughTheTarget)
{
    const auto files = seedFiles();
    ASSERT_FALSE(files.empty()) << "no seeds in " << corpusFolder();
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string bytes = bytesOf(file);
        // A fresh copy of exactly the seed's size, so that a read past its end is reported.
        std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
    }
}

}
