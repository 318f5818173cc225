#include "app/storage/drafts/EditDraftRestoredNotice.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

std::string restoredNoticeTitle(const Localizer& localizer)
{
    return localizer.localizedString("Restored unsaved edits");
}

std::string restoredNoticeText(EditDraftRestoredNotice notice, const Localizer& localizer)
{
    switch (notice) {
    case EditDraftRestoredNotice::boundToOriginal:
        return localizer.localizedString("These edits aren\u2019t in the file yet. Save to keep them.");
    case EditDraftRestoredNotice::untitledCopy:
        return localizer.localizedString("The original file wasn\u2019t changed. Save to keep these edits as a new project.");
    case EditDraftRestoredNotice::neverSaved:
        return localizer.localizedString("Save to keep this project and its edits.");
    }
    return {};
}

std::string restoredNoticeTitle()
{
    return restoredNoticeTitle(Localizer::shared());
}

std::string restoredNoticeText(EditDraftRestoredNotice notice)
{
    return restoredNoticeText(notice, Localizer::shared());
}

}
