#include "app/storage/drafts/EditDraftRestoredNotice.h"
#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

namespace editDraftRestoredNoticeTests {

using namespace kestrovane;

TEST(EditDraftRestoredNotice, BannerTexts)
{
    EXPECT_EQ(restoredNoticeTitle(), "Restored unsaved edits");
    EXPECT_EQ(restoredNoticeText(EditDraftRestoredNotice::boundToOriginal), "These edits aren\u2019t in the file yet. Save to keep them.");
    EXPECT_EQ(restoredNoticeText(EditDraftRestoredNotice::untitledCopy),
        "The original file wasn\u2019t changed. Save to keep these edits as a new project.");
    EXPECT_EQ(restoredNoticeText(EditDraftRestoredNotice::neverSaved), "Save to keep this project and its edits.");
}

TEST(EditDraftRestoredNotice, BannerTextsPassThroughTheLocalizer)
{
    Localizer german({
        { "These edits aren\u2019t in the file yet. Save to keep them.", "Noch nicht in der Datei." },
        { "The original file wasn\u2019t changed. Save to keep these edits as a new project.", "Original unverändert." },
        { "Save to keep this project and its edits.", "Sichern, um das Projekt zu behalten." },
    });
    struct Case {
        const char* name;
        EditDraftRestoredNotice notice;
        const char* text;
    };
    const Case cases[] = {
        { "bound to its package", EditDraftRestoredNotice::boundToOriginal, "Noch nicht in der Datei." },
        { "opened as an untitled copy", EditDraftRestoredNotice::untitledCopy, "Original unverändert." },
        { "never saved", EditDraftRestoredNotice::neverSaved, "Sichern, um das Projekt zu behalten." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(restoredNoticeText(testCase.notice, german), testCase.text);
    }
}

}
