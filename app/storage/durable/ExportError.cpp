#include "app/storage/durable/ExportError.h"

#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

namespace {

std::string localized(std::string_view key)
{
    return Localizer::shared().localizedString(key);
}

// Fills the one "%@" of a localized format with text that is never itself treated as a format.
std::string substitute(std::string format, const std::string& value)
{
    auto position = format.find("%@");
    if (position != std::string::npos)
        format.replace(position, 2, value);
    return format;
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

std::string codeFor(ExportError::Kind kind)
{
    switch (kind) {
    case ExportError::Kind::invalidOutputDestination:
        return "export.invalidOutputDestination";
    case ExportError::Kind::overwriteUnsupportedOnVolume:
        return "export.overwriteUnsupportedOnVolume";
    case ExportError::Kind::outputNotDownloaded:
        return "export.outputNotDownloaded";
    case ExportError::Kind::outputRecoveryRequired:
        break;
    }
    return "export.outputRecoveryRequired";
}

std::string recoveryRequiredMessage(const std::vector<std::string>& paths, const std::optional<std::string>& unverified)
{
    if (!unverified) {
        auto listed = paths.empty() ? localized("Recovery location unavailable") : joinedLines(paths);
        return substitute(localized("Kestrovane stopped before removing any uncertain file. The involved files were preserved at:\n%@"), listed);
    }
    auto message = substitute(
        localized("Kestrovane wrote the file at %@ but couldn\u2019t confirm it was saved correctly. Check that file before you rely on it."),
        *unverified);
    std::vector<std::string> others;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(others), [&](const auto& path) { return path != *unverified; });
    if (!others.empty())
        message += "\n" + substitute(localized("Kestrovane also kept these files instead of removing anything uncertain:\n%@"), joinedLines(others));
    return message;
}

}

ExportError::ExportError(Kind kind, std::string message, std::vector<std::string> paths, std::optional<std::string> unverifiedDestination)
    : Error(codeFor(kind), std::move(message))
    , m_kind(kind)
    , m_paths(std::move(paths))
    , m_unverifiedDestination(std::move(unverifiedDestination))
{
}

ExportError ExportError::invalidOutputDestination()
{
    return ExportError(Kind::invalidOutputDestination,
        localized("Choose a file path that isn\u2019t an open source file, project, folder, package, or link."));
}

ExportError ExportError::overwriteUnsupportedOnVolume()
{
    return ExportError(Kind::overwriteUnsupportedOnVolume, localized("This location can\u2019t replace an existing file safely. Choose a new file name."));
}

ExportError ExportError::outputNotDownloaded()
{
    return ExportError(Kind::outputNotDownloaded,
        localized("The existing file at this location is stored only in cloud storage. Download it first, or choose a different name."));
}

ExportError ExportError::outputRecoveryRequired(std::vector<std::string> paths, std::optional<std::string> unverifiedDestination)
{
    auto message = recoveryRequiredMessage(paths, unverifiedDestination);
    return ExportError(Kind::outputRecoveryRequired, std::move(message), std::move(paths), std::move(unverifiedDestination));
}

std::optional<std::string> ExportError::diagnosticKind() const
{
    if (m_kind == Kind::invalidOutputDestination)
        return "invalid_output_destination";
    return std::nullopt;
}

ExportRecoveryWarning ExportRecoveryWarning::make(std::vector<std::string> recoveryPaths, std::string journalPath)
{
    std::sort(recoveryPaths.begin(), recoveryPaths.end());
    recoveryPaths.erase(std::unique(recoveryPaths.begin(), recoveryPaths.end()), recoveryPaths.end());
    return {
        "cleanup_incomplete",
        localized("Your file was saved. Kestrovane couldn\u2019t finish updating its recovery records or removing recovery files."),
        std::move(recoveryPaths),
        std::move(journalPath),
    };
}

}
