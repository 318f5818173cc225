#pragma once

#include "platform/error/Error.h"

namespace kestrovane {

// Why a screenshot did not come to be: the capture failed, its file could not be saved, or the user
// cancelled an interactive selection. Cancelling has no description: a caller that meets it ends
// quietly rather than reporting a failure.
class ScreenshotError : public Error {
public:
    enum class Kind { saveFailed, captureFailed, cancelled };

    // "The screenshot couldn’t be saved": also what a history file that cannot be changed safely gives.
    static ScreenshotError saveFailed();
    // "The screenshot couldn’t be captured".
    static ScreenshotError captureFailed();
    static ScreenshotError cancelled();

    Kind kind() const noexcept { return m_kind; }
    bool operator==(const ScreenshotError& other) const noexcept { return m_kind == other.m_kind; }

private:
    ScreenshotError(Kind, std::string code, std::string message);

    Kind m_kind;
};

}
