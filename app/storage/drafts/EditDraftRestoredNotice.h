#pragma once

#include <string>

namespace kestrovane {

class Localizer;

// What an editor that reopened a draft tells the user about where its edits stand.
enum class EditDraftRestoredNotice {
    boundToOriginal, // reopened over its saved package, which is unchanged until the user saves
    untitledCopy, // had a package, but opens untitled: the package is missing, changed or already open
    neverSaved, // its project was never saved
};

// The banner's title, "Restored unsaved edits", and its text for the notice.
std::string restoredNoticeTitle(const Localizer&);
std::string restoredNoticeTitle();
std::string restoredNoticeText(EditDraftRestoredNotice, const Localizer&);
std::string restoredNoticeText(EditDraftRestoredNotice);

}
