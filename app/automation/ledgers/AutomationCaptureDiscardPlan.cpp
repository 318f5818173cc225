#include "app/automation/ledgers/AutomationCaptureDiscardPlan.h"

namespace kestrovane {

AutomationCaptureDiscardPlan AutomationCaptureDiscardPlan::choose(bool discardRequested,
    const std::optional<AutomationCaptureOwnershipLedger::Entry>& entry, bool savedToFile, const std::optional<Url>& captureSource)
{
    if (!discardRequested)
        return { NotRequested {} };
    if (!entry)
        return { Refused { "not created by this automation session" } };
    if (savedToFile)
        return { Refused { "the project was saved to a file, so its capture is the user's now" } };
    if (!captureSource)
        return { Refused { "the editor had not finished opening, so the capture's identity could not be verified" } };
    if (captureSource->standardizedFileUrl() != entry->url.standardizedFileUrl())
        return { Refused { "the project no longer points at the capture this automation session created" } };
    if (entry->kind == AutomationCaptureOwnershipLedger::Kind::screenshot)
        return { Screenshot { entry->url } };
    return { Recording { entry->url } };
}

AutomationCaptureDiscardPlan AutomationCaptureDiscardPlan::chooseAfterClose(bool discardRequested,
    const std::optional<AutomationCaptureOwnershipLedger::Entry>& entry)
{
    const bool saved = entry && entry->wasSavedToFile;
    const auto source = entry && entry->sourceMatchedAtClose ? std::optional<Url>(entry->url) : std::nullopt;
    return choose(discardRequested, entry, saved, source);
}

}
