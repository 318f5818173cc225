#include "app/editor/export/clipboard/EditorClipboardPayload.h"

#include "platform/fs/FileError.h"
#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageFileReader.h"

#include <utility>

namespace kestrovane {

EditorClipboardPayload EditorClipboardPayloadBuilder::makePayload(const std::filesystem::path& pngFile)
{
    auto bytes = ImageFileReader::readFileBytes(pngFile);
    if (!bytes)
        throw FileError::aboutFile(FileError::Code::fileReadUnknown, pngFile);
    std::optional<std::string> tiff;
    if (auto image = decodedImage(*bytes))
        tiff = encodedTiff(*image);
    return { pngFile, std::move(*bytes), std::move(tiff) };
}

}
