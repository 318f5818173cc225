#pragma once

#include "platform/error/Error.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class Localizer;

// Why an export failed, in the words its callers show unchanged. Every case has a stable snake-case
// diagnostic kind for logs and crash reports; the English message is also the key of its translation.
class ExportError : public Error {
public:
    enum class Kind {
        outputRecoveryRequired,
        underlying,
        compositionFailed,
        noVideoTrack,
        imageNotLoaded,
        exportSessionCreationFailed,
        readerOutputUnavailable,
        writerInputUnavailable,
        audioUnavailable,
        noVideoFramesWritten,
        cancelled,
        writerBackpressure,
        gifTooLarge,
        sourceFileMissing,
        diskFull,
        invalidOutputDestination,
        overwriteUnsupportedOnVolume,
        outputNotDownloaded,
        unknown,
    };

    // The files kept instead of removing anything uncertain, and the output that was written but
    // could not be confirmed, when there is one.
    static ExportError outputRecoveryRequired(std::vector<std::string> paths, std::optional<std::string> unverifiedDestination);
    // Any other failure, carrying the text of the error it replaces.
    static ExportError underlying(std::string text);
    static ExportError compositionFailed();
    static ExportError noVideoTrack();
    static ExportError imageNotLoaded();
    static ExportError exportSessionCreationFailed();
    static ExportError readerOutputUnavailable();
    static ExportError writerInputUnavailable();
    static ExportError audioUnavailable();
    static ExportError noVideoFramesWritten();
    static ExportError cancelled();
    static ExportError writerBackpressure();
    static ExportError gifTooLarge();
    static ExportError sourceFileMissing();
    static ExportError diskFull();
    static ExportError invalidOutputDestination();
    static ExportError overwriteUnsupportedOnVolume();
    static ExportError outputNotDownloaded();
    static ExportError unknown();

    Kind kind() const noexcept { return m_kind; }
    const std::vector<std::string>& paths() const noexcept { return m_paths; }
    const std::optional<std::string>& unverifiedDestination() const noexcept { return m_unverifiedDestination; }
    // The text an `underlying` error carries; empty for the other cases.
    const std::string& underlyingText() const noexcept { return m_underlyingText; }
    // The token diagnostics report for this failure.
    std::string diagnosticKind() const;

    // The same error standing for `cause`, which walks of the cause chain then reach: a failure that
    // was turned into an export error keeps what the layer below said about it.
    ExportError causedBy(std::shared_ptr<const Error> cause) const;
    const Error* chainedCause() const noexcept override { return m_cause.get(); }

    // The user message in the named locale ("de_DE.UTF-8"), or in the current one when none is named;
    // texts without a translation read in English.
    std::string localizedDescription(std::optional<std::string_view> localeName = std::nullopt) const;
    // The user message in the current locale: message() as it was made.
    std::string errorDescription() const { return message(); }

    // The same case with the same values: the text of `underlying`, the paths (in order) and the
    // destination of `outputRecoveryRequired`.
    bool operator==(const ExportError&) const;

private:
    ExportError(Kind, std::vector<std::string> paths = {}, std::optional<std::string> unverifiedDestination = {}, std::string underlyingText = {});
    std::string composedMessage(const Localizer&) const;

    Kind m_kind;
    std::vector<std::string> m_paths;
    std::optional<std::string> m_unverifiedDestination;
    std::string m_underlyingText;
    std::shared_ptr<const Error> m_cause;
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

// One object with exactly the keys "code", "message", "recoveryPaths" and "journalPath", all always
// written. Decoding needs all four with their types (CodingError otherwise, never a partial warning),
// drops any other key and keeps the paths in the order they are stored.
nlohmann::json encodeExportRecoveryWarning(const ExportRecoveryWarning&);
ExportRecoveryWarning decodeExportRecoveryWarning(const nlohmann::json&, const std::vector<std::string>& codingPath = {});

// The result of a finished export.
struct ExportedFile {
    std::filesystem::path outputURL;
    std::optional<ExportRecoveryWarning> recoveryWarning; // absent when the save finished cleanly

    bool operator==(const ExportedFile&) const = default;
};

}
