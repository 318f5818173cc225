#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// Why a preview card's image could not be made into clipboard data. Each reads "Couldn’t copy to
// clipboard"; a refused folder adds why, naming the folder.
class ScreenshotClipboardError : public Error {
public:
    enum class Kind { couldNotCreatePayload, writeFailed, folderRefused };

    // An image encoder gave no data.
    static ScreenshotClipboardError couldNotCreatePayload();
    // The clipboard file could not be written.
    static ScreenshotClipboardError writeFailed();
    // The folder the file goes in is not this user's alone (another user made it first, say); the
    // description is the refusal's own, which names the folder.
    static ScreenshotClipboardError folderRefused(const std::string& refusal);

    Kind kind() const noexcept { return m_kind; }

private:
    ScreenshotClipboardError(Kind, std::string code, const std::string& detail = {});

    Kind m_kind;
};

}
