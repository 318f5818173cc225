#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <limits>
#include <string_view>

namespace kestrovane {

namespace {

class HeaderWriter {
public:
    explicit HeaderWriter(TranscriptionPCMLayout::Header& header)
        : m_header(header)
    {
    }

    void text(std::string_view fourCharacters)
    {
        for (char character : fourCharacters)
            m_header[m_offset++] = static_cast<std::uint8_t>(character);
    }

    void littleEndian(std::uint32_t value, int width)
    {
        for (int byte = 0; byte < width; ++byte)
            m_header[m_offset++] = static_cast<std::uint8_t>(value >> (8 * byte));
    }

private:
    TranscriptionPCMLayout::Header& m_header;
    std::size_t m_offset = 0;
};

}

TranscriptionPCMLayout::Header TranscriptionPCMLayout::header(std::int64_t frameCount)
{
    constexpr std::int64_t largest = (std::numeric_limits<std::uint32_t>::max() - 36) / 4;
    if (frameCount < 0 || frameCount > largest)
        throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidAudio);
    const auto dataSize = static_cast<std::uint32_t>(frameCount * bytesPerFrame);
    Header header {};
    HeaderWriter writer(header);
    writer.text("RIFF");
    writer.littleEndian(36 + dataSize, 4);
    writer.text("WAVE");
    writer.text("fmt ");
    writer.littleEndian(16, 4);
    writer.littleEndian(3, 2); // IEEE floating point
    writer.littleEndian(1, 2); // one channel
    writer.littleEndian(sampleRate, 4);
    writer.littleEndian(sampleRate * bytesPerFrame, 4);
    writer.littleEndian(bytesPerFrame, 2);
    writer.littleEndian(32, 2);
    writer.text("data");
    writer.littleEndian(dataSize, 4);
    return header;
}

}
