#include "app/storage/durable/ExportError.h"

#include "platform/text/Localizer.h"

#include <algorithm>
#include <array>

namespace kestrovane {

namespace {

struct CaseText {
    ExportError::Kind kind;
    const char* name;
    const char* diagnosticKind;
    // The English message, which is also its translation key; the two composed cases build theirs.
    const char* message;
};

using Kind = ExportError::Kind;

constexpr std::array caseTexts {
    CaseText { Kind::outputRecoveryRequired, "outputRecoveryRequired", "output_recovery_required", "" },
    CaseText { Kind::underlying, "underlying", "underlying",
        "The export failed. Try again \u2014 if it keeps happening, restart Kestrovane. (%@)" },
    CaseText { Kind::compositionFailed, "compositionFailed", "composition_failed", "Couldn\u2019t prepare the video for export" },
    CaseText { Kind::noVideoTrack, "noVideoTrack", "no_video_track", "No video was found to export" },
    CaseText { Kind::imageNotLoaded, "imageNotLoaded", "image_not_loaded", "Image not loaded yet. Wait a moment and try again." },
    CaseText { Kind::exportSessionCreationFailed, "exportSessionCreationFailed", "session_creation_failed", "Couldn\u2019t start exporting" },
    CaseText { Kind::readerOutputUnavailable, "readerOutputUnavailable", "reader_output_unavailable", "Couldn\u2019t read the video for export" },
    CaseText { Kind::writerInputUnavailable, "writerInputUnavailable", "writer_input_unavailable", "Couldn\u2019t prepare the export file" },
    CaseText { Kind::audioUnavailable, "audioUnavailable", "audio_unavailable",
        "The export couldn\u2019t be completed because of an audio problem. No file was created." },
    CaseText { Kind::noVideoFramesWritten, "noVideoFramesWritten", "no_video_frames_written",
        "No video frames could be written. Try another source video or record the clip again." },
    CaseText { Kind::cancelled, "cancelled", "cancelled", "Export cancelled" },
    CaseText { Kind::writerBackpressure, "writerBackpressure", "writer_backpressure",
        "Export stalled while writing the video. Try again, or lower the export resolution if it keeps happening." },
    CaseText { Kind::gifTooLarge, "gifTooLarge", "gif_too_large",
        "This GIF is too large to export. Shorten the video or lower the GIF quality/resolution. Exporting as MP4 avoids this limit." },
    CaseText { Kind::sourceFileMissing, "sourceFileMissing", "source_file_missing",
        "The source video couldn\u2019t be found. It may have been moved or deleted." },
    CaseText { Kind::diskFull, "diskFull", "disk_full", "There isn\u2019t enough disk space to finish the export. Free up space and try again." },
    CaseText { Kind::invalidOutputDestination, "invalidOutputDestination", "invalid_output_destination",
        "Choose a file path that isn\u2019t an open source file, project, folder, package, or link." },
    CaseText { Kind::overwriteUnsupportedOnVolume, "overwriteUnsupportedOnVolume", "overwrite_unsupported",
        "This location can\u2019t replace an existing file safely. Choose a new file name." },
    CaseText { Kind::outputNotDownloaded, "outputNotDownloaded", "output_not_downloaded",
        "The existing file at this location is stored only in cloud storage. Download it first, or choose a different name." },
    CaseText { Kind::unknown, "unknown", "unknown", "Something went wrong while exporting. Try again." },
};

const CaseText& textOf(Kind kind)
{
    return *std::find_if(caseTexts.begin(), caseTexts.end(), [kind](const CaseText& text) { return text.kind == kind; });
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += "\n";
        text += line;
    }
    return text;
}

std::string recoveryRequiredMessage(const Localizer& texts, const std::vector<std::string>& paths, const std::optional<std::string>& unverified)
{
    if (!unverified) {
        auto listed = paths.empty() ? texts.localizedString("Recovery location unavailable") : joinedLines(paths);
        return fillPlaceholders(
            texts.localizedString("Kestrovane stopped before removing any uncertain file. The involved files were preserved at:\n%@"), { listed });
    }
    auto message = fillPlaceholders(
        texts.localizedString("Kestrovane wrote the file at %@ but couldn\u2019t confirm it was saved correctly. Check that file before you rely on it."),
        { *unverified });
    std::vector<std::string> others;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(others), [&](const auto& path) { return path != *unverified; });
    if (!others.empty())
        message += "\n"
            + fillPlaceholders(texts.localizedString("Kestrovane also kept these files instead of removing anything uncertain:\n%@"), { joinedLines(others) });
    return message;
}

std::string composeMessage(const Localizer& texts, Kind kind, const std::vector<std::string>& paths,
    const std::optional<std::string>& unverified, const std::string& underlyingText)
{
    if (kind == Kind::outputRecoveryRequired)
        return recoveryRequiredMessage(texts, paths, unverified);
    auto message = texts.localizedString(textOf(kind).message);
    if (kind == Kind::underlying)
        return fillPlaceholders(message, { underlyingText });
    return message;
}

}

ExportError::ExportError(Kind kind, std::vector<std::string> paths, std::optional<std::string> unverifiedDestination, std::string underlyingText)
    : Error(std::string("export.") + textOf(kind).name,
        composeMessage(Localizer::shared(), kind, paths, unverifiedDestination, underlyingText))
    , m_kind(kind)
    , m_paths(std::move(paths))
    , m_unverifiedDestination(std::move(unverifiedDestination))
    , m_underlyingText(std::move(underlyingText))
{
}

ExportError ExportError::outputRecoveryRequired(std::vector<std::string> paths, std::optional<std::string> unverifiedDestination)
{
    return ExportError(Kind::outputRecoveryRequired, std::move(paths), std::move(unverifiedDestination));
}

ExportError ExportError::underlying(std::string text) { return ExportError(Kind::underlying, {}, {}, std::move(text)); }
ExportError ExportError::compositionFailed() { return ExportError(Kind::compositionFailed); }
ExportError ExportError::noVideoTrack() { return ExportError(Kind::noVideoTrack); }
ExportError ExportError::imageNotLoaded() { return ExportError(Kind::imageNotLoaded); }
ExportError ExportError::exportSessionCreationFailed() { return ExportError(Kind::exportSessionCreationFailed); }
ExportError ExportError::readerOutputUnavailable() { return ExportError(Kind::readerOutputUnavailable); }
ExportError ExportError::writerInputUnavailable() { return ExportError(Kind::writerInputUnavailable); }
ExportError ExportError::audioUnavailable() { return ExportError(Kind::audioUnavailable); }
ExportError ExportError::noVideoFramesWritten() { return ExportError(Kind::noVideoFramesWritten); }
ExportError ExportError::cancelled() { return ExportError(Kind::cancelled); }
ExportError ExportError::writerBackpressure() { return ExportError(Kind::writerBackpressure); }
ExportError ExportError::gifTooLarge() { return ExportError(Kind::gifTooLarge); }
ExportError ExportError::sourceFileMissing() { return ExportError(Kind::sourceFileMissing); }
ExportError ExportError::diskFull() { return ExportError(Kind::diskFull); }
ExportError ExportError::invalidOutputDestination() { return ExportError(Kind::invalidOutputDestination); }
ExportError ExportError::overwriteUnsupportedOnVolume() { return ExportError(Kind::overwriteUnsupportedOnVolume); }
ExportError ExportError::outputNotDownloaded() { return ExportError(Kind::outputNotDownloaded); }
ExportError ExportError::unknown() { return ExportError(Kind::unknown); }

std::string ExportError::diagnosticKind() const
{
    return textOf(m_kind).diagnosticKind;
}

std::string ExportError::localizedDescription(std::optional<std::string_view> localeName) const
{
    if (!localeName)
        return composedMessage(Localizer::shared());
    return composedMessage(Localizer::forLocale(*localeName));
}

std::string ExportError::composedMessage(const Localizer& texts) const
{
    return composeMessage(texts, m_kind, m_paths, m_unverifiedDestination, m_underlyingText);
}

ExportError ExportError::causedBy(std::shared_ptr<const Error> cause) const
{
    ExportError caused = *this;
    caused.m_cause = std::move(cause);
    return caused;
}

bool ExportError::operator==(const ExportError& other) const
{
    if (m_kind != other.m_kind)
        return false;
    if (m_kind == Kind::underlying)
        return m_underlyingText == other.m_underlyingText;
    if (m_kind == Kind::outputRecoveryRequired)
        return m_paths == other.m_paths && m_unverifiedDestination == other.m_unverifiedDestination;
    return true;
}

ExportRecoveryWarning ExportRecoveryWarning::make(std::vector<std::string> recoveryPaths, std::string journalPath)
{
    std::sort(recoveryPaths.begin(), recoveryPaths.end());
    recoveryPaths.erase(std::unique(recoveryPaths.begin(), recoveryPaths.end()), recoveryPaths.end());
    return {
        "cleanup_incomplete",
        Localizer::shared().localizedString("Your file was saved. Kestrovane couldn\u2019t finish updating its recovery records or removing recovery files."),
        std::move(recoveryPaths),
        std::move(journalPath),
    };
}

}
