#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Why an export could not be written where the user asked.
class ExportError : public Error {
public:
    enum class Kind { invalidOutputDestination, overwriteUnsupportedOnVolume, outputNotDownloaded, outputRecoveryRequired };

    static ExportError invalidOutputDestination();
    static ExportError overwriteUnsupportedOnVolume();
    static ExportError outputNotDownloaded();
    // The files kept instead of removing anything uncertain, and the output that was written but
    // could not be confirmed, when there is one.
    static ExportError outputRecoveryRequired(std::vector<std::string> paths, std::optional<std::string> unverifiedDestination);

    Kind kind() const noexcept { return m_kind; }
    const std::vector<std::string>& paths() const noexcept { return m_paths; }
    const std::optional<std::string>& unverifiedDestination() const noexcept { return m_unverifiedDestination; }
    // The token diagnostics report for this failure, where it has one.
    std::optional<std::string> diagnosticKind() const;

private:
    ExportError(Kind, std::string message, std::vector<std::string> paths = {}, std::optional<std::string> unverifiedDestination = {});

    Kind m_kind;
    std::vector<std::string> m_paths;
    std::optional<std::string> m_unverifiedDestination;
};

// Tells the user that the output was saved but recovery files were kept.
struct ExportRecoveryWarning {
    std::string code;
    std::string message;
    std::vector<std::string> recoveryPaths;
    std::string journalPath;

    // The paths without duplicates, in ascending order.
    static ExportRecoveryWarning make(std::vector<std::string> recoveryPaths, std::string journalPath);

    bool operator==(const ExportRecoveryWarning&) const = default;
};

// The result of a finished export.
struct ExportedFile {
    std::filesystem::path outputURL;
    std::optional<ExportRecoveryWarning> recoveryWarning; // absent when the save finished cleanly

    bool operator==(const ExportedFile&) const = default;
};

}
