#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/fs/FileDescriptor.h"
#include "services/transcription/contract/TranscriptionCancellation.h"
#include "services/transcription/engine/WhisperModelRuntime.h"
#include "tests/support/GgmlModelWriter.h"

#include <fcntl.h>
#include <unistd.h>

using namespace kestrovane;
using WhisperModelRuntime::ModelInput;

namespace {

// The first byte chooses how the rest makes the model file: even, the bytes are the file's start and
// zeros fill it up to the smallest size a model may have; odd, the bytes are changes to a valid tiny.en
// model, each a 4-byte little-endian offset into its first 256 KiB, a length byte and that many bytes,
// so that the fuzzer reaches the checks past the header.
void writeModel(const std::filesystem::path& path, std::string_view input)
{
    if (input.empty() || (static_cast<unsigned char>(input.front()) & 1) == 0) {
        test::writeFile(path, input.empty() ? input : input.substr(1));
        fuzz::require(::truncate(path.c_str(), static_cast<off_t>(std::max<std::uint64_t>(ModelInput::minimumByteCount, input.size()))) == 0,
            "the file can be filled up");
        return;
    }
    static const auto tiny = test::GgmlModelFile::valid(4, 51864, 2);
    tiny.write(path);
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    for (std::size_t at = 1; at + 5 <= input.size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.data() + at);
        const off_t offset = static_cast<off_t>((bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24) % (256 * 1024));
        const std::size_t length = std::min<std::size_t>(bytes[4], input.size() - at - 5);
        fuzz::require(::pwrite(file.get(), input.data() + at + 5, length, offset) == static_cast<ssize_t>(length), "a change can be written");
        at += 5 + length;
    }
}

}

// A speech-model file the person downloaded or chose, which the transcription service opens and
// inspects before the engine's loader sees a byte of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto& folder = fuzz::freshScratchFolder();
    const auto path = folder / "model.bin";
    writeModel(path, fuzz::text(data, size));
    auto input = fuzz::readOrNothing([&] { return std::make_shared<ModelInput>(Url::fileUrl(path.string())); });
    if (!input)
        return 0;
    TranscriptionCancellation cancellation;
    const auto metadata = fuzz::readOrNothing([&] { return (*input)->inspect(cancellation); });
    if (!metadata)
        return 0;
    fuzz::require(metadata->vocabularyCount > 0 && metadata->width > 0 && metadata->textLayers > 0, "an accepted model has its sizes");
    fuzz::require(!metadata->architecture.empty() && !metadata->quantization.empty(), "an accepted model is named");
    // The loader is served exactly the bytes inspection read, from the start.
    std::uint64_t expectedOffset = 0;
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    for (const auto& chunk : (*input)->chunks()) {
        fuzz::require(chunk.offset >= expectedOffset, "the recorded metadata is in file order");
        std::vector<std::uint8_t> onDisk(chunk.data.size());
        fuzz::require(::pread(file.get(), onDisk.data(), onDisk.size(), static_cast<off_t>(chunk.offset)) == static_cast<ssize_t>(onDisk.size()),
            "the recorded metadata lies within the file");
        fuzz::require(onDisk == chunk.data, "the recorded metadata is the file's");
        expectedOffset = chunk.end();
    }
    return 0;
}
