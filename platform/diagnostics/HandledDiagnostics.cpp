#include "platform/diagnostics/HandledDiagnostics.h"

#include "platform/error/CancellationError.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/FailureDiagnostics.h"
#include "platform/text/GraphemeTruncation.h"

#include <nlohmann/json.hpp>

#include <array>

namespace kestrovane::HandledDiagnostics {

namespace {

constexpr std::size_t maximumTokenCharacters = 80;

// In the order of ScreenshotError's kinds.
constexpr std::array<std::string_view, 3> screenshotKinds { "screenshot.save_failed", "screenshot.capture_failed", "screenshot.cancelled" };
// In the order of LocalError's kinds.
constexpr std::array<std::string_view, 2> localKinds { "local.missing_preview_image", "local.pasteboard_write_failed" };
// In the order of the project bundle error's kinds.
constexpr std::array<std::string_view, 11> projectKinds {
    "project.unsupported_version",
    "project.unsupported_reader_version",
    "project.unsupported_format_version",
    "project.missing_media",
    "project.icloud_offloaded",
    "project.unsupported_top_level_entry",
    "project.save_outcome_unknown",
    "project.image_write_failed",
    "project.invalid_bundle",
    "project.invalid_save_destination",
    "project.destination_in_use",
};

template<std::size_t count>
std::optional<std::string_view> kindIn(const std::array<std::string_view, count>& kinds, const ErrorIdentity& identity,
    std::string_view domain)
{
    if (identity.domain != domain || identity.code < 0 || static_cast<std::size_t>(identity.code) >= count)
        return std::nullopt;
    return kinds[static_cast<std::size_t>(identity.code)];
}

bool isCancellation(const std::exception& error)
{
    return dynamic_cast<const CancellationError*>(&error) != nullptr;
}

bool isScreenshotCancellation(const std::exception& error)
{
    return isCancellation(error) || errorIdentity(error) == ErrorIdentity { std::string(screenshotErrorDomain), 2 };
}

// Whatever the pointer holds, as an exception to classify; what is no std::exception is "unknown".
template<typename Report>
void withException(const std::exception_ptr& failure, Report&& report)
{
    static const std::exception unknown;
    if (!failure)
        return report(unknown);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        report(error);
    } catch (...) {
        report(unknown);
    }
}

nlohmann::json jsonOf(const DiagnosticData& data)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : data)
        std::visit([&](const auto& held) { object[key] = held; }, value);
    return object;
}

// Reports one failure; the sinks decide whether reporting is on, and each call asks them afresh. A sink
// that throws never reaches the caller, whose own failure is already handled.
void report(std::string_view category, const DiagnosticData& data, std::string_view messagePrefix, std::string_view operation,
    bool capturesMessage) noexcept
{
    try {
        addBreadcrumb(category, "operation.failed", jsonOf(data));
        if (capturesMessage)
            captureMessage(std::string(messagePrefix) + std::string(operation), CrashReportLevel::warning);
    } catch (...) {
    }
}

}

LocalError::LocalError(Kind kind, std::string code)
    : Error(std::move(code), {})
    , m_kind(kind)
{
}

LocalError LocalError::missingPreviewImage()
{
    return { Kind::missingPreviewImage, "missingPreviewImage" };
}

LocalError LocalError::pasteboardWriteFailed()
{
    return { Kind::pasteboardWriteFailed, "pasteboardWriteFailed" };
}

std::string normalizedToken(std::string_view text)
{
    const std::string mapped = FailureDiagnostics::tokenCharacters(text);
    return std::string(prefixOfGraphemes(mapped, maximumTokenCharacters));
}

std::string errorKind(const std::exception& error)
{
    const ErrorIdentity identity = errorIdentity(error);
    if (auto kind = kindIn(screenshotKinds, identity, screenshotErrorDomain))
        return std::string(*kind);
    if (isCancellation(error))
        return "cancelled";
    if (auto kind = kindIn(localKinds, identity, LocalError::domain))
        return std::string(*kind);
    if (auto kind = kindIn(projectKinds, identity, projectBundleErrorDomain))
        return std::string(*kind);
    return "ns." + normalizedToken(identity.domain);
}

DiagnosticData diagnosticData(std::string_view operation, const std::exception& error)
{
    return {
        { "operation", std::string(operation) },
        { "error_kind", errorKind(error) },
        { "error_code", errorIdentity(error).code },
    };
}

void projectFailure(ProjectOperation operation, const std::exception_ptr& failure)
{
    withException(failure, [&](const std::exception& error) {
        const std::string_view token = rawValue(operation);
        report("project", diagnosticData(token, error), "Project operation failed: ", token, true);
    });
}

void screenshotFailure(ScreenshotOperation operation, const std::exception_ptr& failure)
{
    withException(failure, [&](const std::exception& error) {
        const std::string_view token = rawValue(operation);
        report("screenshot", diagnosticData(token, error), "Screenshot operation failed: ", token, !isScreenshotCancellation(error));
    });
}

void updaterFailure(UpdaterOperation operation, std::string_view checkType, const std::exception_ptr& failure, bool captureMessage)
{
    withException(failure, [&](const std::exception& error) {
        const std::string_view token = rawValue(operation);
        DiagnosticData data = diagnosticData(token, error);
        data["check_type"] = normalizedToken(checkType);
        const ErrorIdentity identity = errorIdentity(error);
        const bool foundNoUpdate = identity.domain == updaterErrorDomain && identity.code == updaterNoUpdateFoundCode;
        report("updater", data, "Updater operation failed: ", token, captureMessage && !foundNoUpdate);
    });
}

}
