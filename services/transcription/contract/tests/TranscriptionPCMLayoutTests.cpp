#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace transcriptionPCMLayoutTests {

using namespace kestrovane;

namespace {

std::string bytes(const TranscriptionPCMLayout::Header& header)
{
    return { header.begin(), header.end() };
}

}

TEST(TranscriptionPCMLayoutTests, HeaderIsTheCanonicalFloatWaveHeaderForTheFrameCount)
{
    using namespace std::string_literals;
    // RIFF size 40 and data size 4 for one frame.
    EXPECT_EQ(bytes(TranscriptionPCMLayout::header(1)),
        "RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x03\x00\x01\x00\x80\x3e\x00\x00\x00\xfa\x00\x00\x04\x00\x20\x00"
        "data\x04\x00\x00\x00"s);
    // One hour: RIFF size 230,400,036 (0x0DBBA024) and data size 230,400,000 (0x0DBBA000).
    EXPECT_EQ(bytes(TranscriptionPCMLayout::header(57'600'000)),
        "RIFF\x24\xa0\xbb\x0dWAVEfmt \x10\x00\x00\x00\x03\x00\x01\x00\x80\x3e\x00\x00\x00\xfa\x00\x00\x04\x00\x20\x00"
        "data\x00\xa0\xbb\x0d"s);
    EXPECT_EQ(TranscriptionPCMLayout::maximumFileByteCount, 230'400'044);
}

TEST(TranscriptionPCMLayoutTests, RefusesFrameCountsTheSizeFieldsCannotHold)
{
    EXPECT_NO_THROW(TranscriptionPCMLayout::header(0));
    EXPECT_NO_THROW(TranscriptionPCMLayout::header(1'073'741'814));
    EXPECT_THROW(TranscriptionPCMLayout::header(1'073'741'815), TranscriptionEngineFailure);
    EXPECT_THROW(TranscriptionPCMLayout::header(-1), TranscriptionEngineFailure);
}

}
