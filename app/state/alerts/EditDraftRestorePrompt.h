#pragma once

#include "app/state/alerts/AppAlertPresenter.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class Localizer;
struct EditDraftEnvelope;

// The texts and buttons of the launch prompts about edit drafts. Each prompt pairs every button with
// the action it stands for, so the answer is read by position in the action list and never by title.
namespace EditDraftRestorePrompt {

enum class Action { restore, later, discard, showInFinder, cancel };

struct Content {
    std::string title;
    std::string message;
    std::vector<AppAlertPresenter::Choice> choices;
    std::vector<Action> actions; // one per choice, in the same order

    // The action of a pressed button; none for an index outside the list.
    std::optional<Action> action(int pressedIndex) const;

    bool operator==(const Content&) const = default;
};

// How many drafts one restore opens.
inline constexpr std::size_t restoreLimit = 5;

// Offers drafts to restore, naming the project for one draft and counting several. `preferences`
// name a blank project.
Content restore(const std::vector<EditDraftEnvelope>&, const DefaultsReading& preferences, const Localizer&);
Content restore(const std::vector<EditDraftEnvelope>&, const DefaultsReading& preferences);

// Asks before drafts are discarded, warning that never-saved recordings are kept aside.
Content discardConfirmation(const std::vector<EditDraftEnvelope>&, const Localizer&);
Content discardConfirmation(const std::vector<EditDraftEnvelope>&);

// Tells that a draft cannot reopen until a missing file is back; lists at most three paths.
Content missingMedia(const EditDraftEnvelope&, const std::vector<std::string>& missingPaths, const DefaultsReading& preferences,
    const Localizer&);
Content missingMedia(const EditDraftEnvelope&, const std::vector<std::string>& missingPaths, const DefaultsReading& preferences);

// Tells where the never-saved recording of a discarded draft went.
Content recordingKept(const std::filesystem::path& folder, const Localizer&);
Content recordingKept(const std::filesystem::path& folder);

}

}
