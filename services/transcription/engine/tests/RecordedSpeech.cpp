#include "services/transcription/engine/tests/RecordedSpeech.h"

#include "services/transcription/contract/TranscriptionPCMLayout.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace kestrovane::test {

namespace {

std::uint32_t littleEndian(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int index = 3; index >= 0; --index)
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(index)]);
    return value;
}

// The sample bytes of a WAV file: the payload of its "data" chunk.
std::optional<std::string_view> waveData(std::string_view file)
{
    if (file.size() < 12 || file.substr(0, 4) != "RIFF" || file.substr(8, 4) != "WAVE")
        return std::nullopt;
    for (std::size_t offset = 12; offset + 8 <= file.size();) {
        const auto size = littleEndian(file, offset + 4);
        if (file.substr(offset, 4) == "data")
            return file.substr(offset + 8, std::min<std::size_t>(size, file.size() - offset - 8));
        offset += 8 + size + (size % 2);
    }
    return std::nullopt;
}

}

std::filesystem::path recordedSpeechPath(const std::string& name)
{
    return std::filesystem::path(KV_SPEECH_TEST_DATA_DIR) / name;
}

std::optional<std::vector<float>> recordedSpeech(const std::string& name)
{
    const auto path = recordedSpeechPath(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const auto bytes = readFile(path);
    std::string_view samples = bytes;
    if (path.extension() == ".wav") {
        auto data = waveData(bytes);
        if (!data)
            return std::nullopt;
        samples = *data;
    }
    std::vector<float> converted(samples.size() / 2);
    for (std::size_t index = 0; index < converted.size(); ++index) {
        std::int16_t sample = 0;
        std::memcpy(&sample, samples.data() + 2 * index, 2);
        converted[index] = static_cast<float>(sample) / 32768.0f;
    }
    return converted;
}

std::string recordedSpeechMissing(const std::string& name)
{
    return "the recorded speech " + recordedSpeechPath(name).string() + " is not installed (pocketsphinx-testdata)";
}

std::filesystem::path writeCanonicalPCM(const std::filesystem::path& path, const std::vector<float>& samples)
{
    const auto header = TranscriptionPCMLayout::header(static_cast<std::int64_t>(samples.size()));
    std::string bytes(header.begin(), header.end());
    bytes.resize(header.size() + samples.size() * 4);
    std::memcpy(bytes.data() + header.size(), samples.data(), samples.size() * 4);
    writeFile(path, bytes);
    return path;
}

}
