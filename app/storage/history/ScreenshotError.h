#pragma once

#include "platform/error/Error.h"
#include "platform/error/ErrorIdentity.h"

#include <cstdint>
#include <string_view>

namespace kestrovane {

// Why a screenshot did not come to be: the capture failed, its file could not be saved, or the user
// cancelled an interactive selection. Cancelling has no description: a caller that meets it ends
// quietly rather than reporting a failure.
class ScreenshotError : public Error, public IdentifiedError {
public:
    enum class Kind { saveFailed, captureFailed, cancelled };
    // The domain of the identity; each kind's number is its place in Kind.
    static constexpr std::string_view domain = "ScreenshotError";

    // "The screenshot couldn’t be saved": also what a history file that cannot be changed safely gives.
    static ScreenshotError saveFailed();
    // "The screenshot couldn’t be captured".
    static ScreenshotError captureFailed();
    static ScreenshotError cancelled();

    Kind kind() const noexcept { return m_kind; }
    ErrorIdentity identity() const override { return { std::string(domain), static_cast<std::int64_t>(m_kind) }; }
    bool operator==(const ScreenshotError& other) const noexcept { return m_kind == other.m_kind; }

private:
    ScreenshotError(Kind, std::string code, std::string message);

    Kind m_kind;
};

}
