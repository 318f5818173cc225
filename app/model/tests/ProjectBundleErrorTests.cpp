#include "app/model/ProjectBundleError.h"

#include <gtest/gtest.h>

namespace kestrovane {
namespace {

using Kind = ProjectBundleError::Kind;

TEST(ProjectBundleErrorTest, VersionKindsCarryTheirNumberAndShareTheirTexts)
{
    auto reader = ProjectBundleError::unsupportedReaderVersion(9);
    EXPECT_EQ(reader.kind(), Kind::unsupportedReaderVersion);
    EXPECT_EQ(reader.version(), 9);
    EXPECT_TRUE(reader.isVersionError());
    EXPECT_EQ(reader.message(), "This project was saved by a newer version of Kestrovane. Update the app and try again.");
    EXPECT_EQ(ProjectBundleError::unsupportedVersion(3).message(), reader.message());
    auto format = ProjectBundleError::unsupportedFormatVersion(7);
    EXPECT_EQ(format.version(), 7);
    EXPECT_EQ(format.message(), "This project uses an unsupported project format. Update Kestrovane and try again.");
    EXPECT_FALSE(ProjectBundleError::destinationInUse().isVersionError());
    EXPECT_FALSE(ProjectBundleError::unsupportedReaderVersion(9) == ProjectBundleError::unsupportedReaderVersion(8));
}

TEST(ProjectBundleErrorTest, NamesArePutIntoTheirTextsVerbatim)
{
    struct Case {
        const char* name;
        ProjectBundleError error;
        const char* message;
    };
    std::vector<Case> cases = {
        { "missing media", ProjectBundleError::missingMedia("Take %@ 1.mov"), "Kestrovane couldn\u2019t find Take %@ 1.mov." },
        { "top-level entry", ProjectBundleError::unsupportedTopLevelEntry("notes"),
            "This project package contains an unsupported item named \u201Cnotes\u201D. Remove it in the file manager, then save again." },
        { "save outcome with recovery", ProjectBundleError::saveOutcomeUnknown("/p/Demo.kestrovane", std::string("/p/old")),
            "The project save couldn\u2019t be verified. Check /p/Demo.kestrovane in the file manager before saving again. A displaced project was preserved at /p/old." },
        { "image", ProjectBundleError::imageWriteFailed(), "The screenshot couldn\u2019t be saved" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.error.message(), testCase.message);
    }
    EXPECT_EQ(ProjectBundleError::missingMedia("a.mov").code(), "projectBundle.missingMedia");
}

}
}
