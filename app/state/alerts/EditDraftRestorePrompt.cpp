#include "app/state/alerts/EditDraftRestorePrompt.h"

#include "app/storage/drafts/EditDraftEnvelope.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane::EditDraftRestorePrompt {

namespace {

using Choice = AppAlertPresenter::Choice;

constexpr std::size_t listedMissingPathLimit = 3;

std::string keptEditsTitle(const Localizer& localizer)
{
    return localizer.localizedString("Kestrovane kept your unsaved edits");
}

Choice discardEditsChoice(const Localizer& localizer)
{
    return { localizer.localizedString("Discard Edits"), false, true };
}

Choice showInFileManagerChoice(const Localizer& localizer)
{
    return { localizer.localizedString("Show in the file manager"), false, false };
}

Choice laterChoice(const Localizer& localizer)
{
    return { localizer.localizedString("Later"), true, false };
}

std::string restoreMessage(const std::vector<EditDraftEnvelope>& envelopes, const DefaultsReading& preferences, const Localizer& localizer)
{
    bool anyOrigin = std::any_of(envelopes.begin(), envelopes.end(), [](const auto& envelope) { return envelope.origin.has_value(); });
    std::string message;
    if (envelopes.size() == 1) {
        auto format = anyOrigin
            ? localizer.localizedString("Kestrovane closed before you saved \u201c%@\u201d. Your edits up to a few seconds before it "
                                        "closed were kept on this computer. Restore them to keep working. Your original file "
                                        "hasn\u2019t been changed.")
            : localizer.localizedString("Kestrovane closed before you saved \u201c%@\u201d. Your edits up to a few seconds before it "
                                        "closed were kept on this computer. Restore them to keep working.");
        message = fillPlaceholders(format, { envelopes.front().displayName(preferences) });
    } else {
        auto format = anyOrigin
            ? localizer.localizedString("Kestrovane closed before you saved %@ projects. Your edits up to a few seconds before it "
                                        "closed were kept on this computer. Restore them to keep working. Your original files "
                                        "haven\u2019t been changed.")
            : localizer.localizedString("Kestrovane closed before you saved %@ projects. Your edits up to a few seconds before it "
                                        "closed were kept on this computer. Restore them to keep working.");
        message = fillPlaceholders(format, { std::to_string(envelopes.size()) });
    }
    if (envelopes.size() > restoreLimit) {
        message += "\n\n";
        message += fillPlaceholders(localizer.localizedString("Restore opens the %@ most recent. The others stay until next time."),
            { std::to_string(restoreLimit) });
    }
    return message;
}

// A folder's path as the user reads it: no trailing separator except for the root.
std::string displayedFolderPath(const std::filesystem::path& folder)
{
    std::string path = folder.string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}

std::optional<Action> Content::action(int pressedIndex) const
{
    if (pressedIndex < 0 || static_cast<std::size_t>(pressedIndex) >= actions.size())
        return std::nullopt;
    return actions[static_cast<std::size_t>(pressedIndex)];
}

Content restore(const std::vector<EditDraftEnvelope>& envelopes, const DefaultsReading& preferences, const Localizer& localizer)
{
    return {
        keptEditsTitle(localizer),
        restoreMessage(envelopes, preferences, localizer),
        { { localizer.localizedString("Restore"), false, false }, laterChoice(localizer), discardEditsChoice(localizer) },
        { Action::restore, Action::later, Action::discard },
    };
}

Content discardConfirmation(const std::vector<EditDraftEnvelope>& envelopes, const Localizer& localizer)
{
    bool keepsRecordings = std::any_of(envelopes.begin(), envelopes.end(),
        [](const auto& envelope) { return !envelope.temporaryRecordingPaths().empty(); });
    auto message = keepsRecordings
        ? localizer.localizedString("You can\u2019t restore them after this. A recording that was never saved isn\u2019t deleted: "
                                    "it\u2019s kept with your recovered recordings.")
        : localizer.localizedString("You can\u2019t restore them after this. Your original files aren\u2019t changed.");
    return {
        localizer.localizedString("Discard the unsaved edits?"),
        std::move(message),
        { { localizer.localizedString("Cancel"), true, false }, discardEditsChoice(localizer) },
        { Action::cancel, Action::discard },
    };
}

Content missingMedia(const EditDraftEnvelope& envelope, const std::vector<std::string>& missingPaths, const DefaultsReading& preferences,
    const Localizer& localizer)
{
    std::string message = fillPlaceholders(
        localizer.localizedString("Kestrovane kept your edits to \u201c%@\u201d, but a file they use is missing:"),
        { envelope.displayName(preferences) });
    // The listed paths one per line, between the line that announces them and the advice, so an
    // empty list leaves an empty line.
    message += '\n';
    auto listed = std::min(missingPaths.size(), listedMissingPathLimit);
    for (std::size_t index = 0; index < listed; ++index) {
        if (index > 0)
            message += '\n';
        message += Paths::abbreviatedWithTilde(missingPaths[index]);
    }
    message += '\n';
    message += localizer.localizedString(
        "Put it back where it was to restore the edits. They stay on this computer until you do or discard them.");
    return {
        keptEditsTitle(localizer),
        std::move(message),
        { showInFileManagerChoice(localizer), laterChoice(localizer), discardEditsChoice(localizer) },
        { Action::showInFinder, Action::later, Action::discard },
    };
}

Content recordingKept(const std::filesystem::path& folder, const Localizer& localizer)
{
    return {
        localizer.localizedString("The recording was kept"),
        fillPlaceholders(localizer.localizedString("The edits were discarded. The recording that was never saved is in %@."),
            { displayedFolderPath(folder) }),
        { showInFileManagerChoice(localizer), { localizer.localizedString("OK"), true, false } },
        { Action::showInFinder, Action::cancel },
    };
}

Content restore(const std::vector<EditDraftEnvelope>& envelopes, const DefaultsReading& preferences)
{
    return restore(envelopes, preferences, Localizer::shared());
}

Content discardConfirmation(const std::vector<EditDraftEnvelope>& envelopes)
{
    return discardConfirmation(envelopes, Localizer::shared());
}

Content missingMedia(const EditDraftEnvelope& envelope, const std::vector<std::string>& missingPaths, const DefaultsReading& preferences)
{
    return missingMedia(envelope, missingPaths, preferences, Localizer::shared());
}

Content recordingKept(const std::filesystem::path& folder)
{
    return recordingKept(folder, Localizer::shared());
}

}
