#include "app/model/captions/TranscriptionModelRegistry.h"
#include "app/transcription/models/TranscriptionModelFileIO.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ScratchFolder.h"
#include "platform/fs/Url.h"

using namespace kestrovane;

// The speech-model store's files: its registry, and a model file that anyone could have put in its
// folder or handed to the import.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const auto& folder = fuzz::freshScratchFolder();
    const auto registryFile = fuzz::writePrivateFile(folder / "registry.json", input);
    const Url registryUrl = Url::fileUrl(registryFile.string());
    if (auto registry = fuzz::readOrNothing([&] { return TranscriptionModelFileIO::readRegistry(registryUrl); })) {
        const Url copy = Url::fileUrl((folder / "written.json").string());
        TranscriptionModelFileIO::saveRegistry(*registry, copy);
        fuzz::require(TranscriptionModelFileIO::readRegistry(copy) == *registry, "a registry reads back as saved");
    } else {
        fuzz::require(test::readFile(registryFile) == input, "a refused registry is left as it is");
    }

    const auto modelFile = fuzz::writePrivateFile(folder / "model.bin", input);
    if (auto print = fuzz::readOrNothing([&] { return TranscriptionModelFileIO::fingerprint(Url::fileUrl(modelFile.string())); })) {
        fuzz::require(print->byteCount == static_cast<std::int64_t>(size), "the fingerprint counts every byte");
        fuzz::require(print->sha256.size() == 64, "the digest is 64 hexadecimal digits");
    }
    return 0;
}
