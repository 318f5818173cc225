#include "app/model/project/ProjectBundleError.h"

#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/fs/Url.h"

#include <gtest/gtest.h>
#include <vector>

namespace projectBundleErrorTests {

using namespace kestrovane;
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

namespace {

std::vector<ProjectBundleError> everyKind()
{
    return {
        ProjectBundleError::unsupportedVersion(9),
        ProjectBundleError::unsupportedReaderVersion(7),
        ProjectBundleError::unsupportedFormatVersion(8),
        ProjectBundleError::missingMedia("clip.mov"),
        ProjectBundleError::iCloudOffloaded("clip.mov"),
        ProjectBundleError::unsupportedTopLevelEntry("notes"),
        ProjectBundleError::saveOutcomeUnknown(Url::fileUrl("/p/A.kestrovane"), std::nullopt),
        ProjectBundleError::imageWriteFailed(),
        ProjectBundleError::invalidProjectBundle(),
        ProjectBundleError::invalidSaveDestination(),
        ProjectBundleError::destinationInUse(),
    };
}

}

TEST(ProjectBundleError, KindsKeepTheirOrderAndOnlyTheFirstThreeAreTheVersionGroup)
{
    auto errors = everyKind();
    ASSERT_EQ(errors.size(), 11u);
    for (std::size_t index = 0; index < errors.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(static_cast<std::size_t>(errors[index].kind()), index);
        EXPECT_EQ(errors[index].isVersionError(), index < 3);
        EXPECT_EQ(errors[index].code(), "projectBundle." + std::string(rawValue(errors[index].kind())));
        EXPECT_FALSE(errors[index].errorDescription().empty());
        EXPECT_EQ(errors[index].message(), errors[index].errorDescription());
    }
    EXPECT_EQ(errors[1].code(), "projectBundle.unsupportedReaderVersion");
    EXPECT_EQ(errors[1].version(), 7);
}

TEST(ProjectBundleError, TextsInsertThePayloadUnchanged)
{
    struct Case {
        const char* name;
        ProjectBundleError error;
        std::string text;
    };
    const std::vector<Case> cases {
        { "older build", ProjectBundleError::unsupportedVersion(3),
            "This project was saved by a newer version of Kestrovane. Update the app and try again." },
        { "reader version", ProjectBundleError::unsupportedReaderVersion(7),
            "This project was saved by a newer version of Kestrovane. Update the app and try again." },
        { "format version", ProjectBundleError::unsupportedFormatVersion(7),
            "This project uses an unsupported project format. Update Kestrovane and try again." },
        { "missing media", ProjectBundleError::missingMedia("clip.mov"), "Kestrovane couldn\u2019t find clip.mov." },
        { "missing media without a name", ProjectBundleError::missingMedia(""), "Kestrovane couldn\u2019t find ." },
        { "offloaded package", ProjectBundleError::iCloudOffloaded("Demo Take.kestrovane"),
            "Demo Take.kestrovane is stored in cloud storage and not downloaded. Open it in the file manager to download, "
            "then reopen the project." },
        { "top-level entry with quotes and spaces", ProjectBundleError::unsupportedTopLevelEntry("my \"odd\" %@ dir"),
            "This project package contains an unsupported item named \u201Cmy \"odd\" %@ dir\u201D. Remove it in the file "
            "manager, then save again." },
        { "image", ProjectBundleError::imageWriteFailed(), "The screenshot couldn\u2019t be saved" },
        { "invalid package", ProjectBundleError::invalidProjectBundle(),
            "This project couldn\u2019t be opened because its files or references are invalid." },
        { "invalid destination", ProjectBundleError::invalidSaveDestination(),
            "Choose a new location or an existing Kestrovane project." },
        { "in use", ProjectBundleError::destinationInUse(), "Wait for the current save or export to finish, then try again." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.error.errorDescription(), testCase.text);
    }
}

TEST(ProjectBundleError, SaveOutcomeTextsShowDecodedPaths)
{
    auto destination = Url::fileUrl("/home/ann/Mes Démos/Take 1.kestrovane");
    auto recovery = Url::fileUrl("/home/ann/Mes Démos/.Take 1 recovery");
    auto withoutRecovery = ProjectBundleError::saveOutcomeUnknown(destination, std::nullopt);
    EXPECT_EQ(withoutRecovery.errorDescription(),
        "The project save couldn\u2019t be verified. Check /home/ann/Mes Démos/Take 1.kestrovane in the file manager before "
        "saving again.");
    auto withRecovery = ProjectBundleError::saveOutcomeUnknown(destination, recovery);
    EXPECT_EQ(withRecovery.errorDescription(),
        "The project save couldn\u2019t be verified. Check /home/ann/Mes Démos/Take 1.kestrovane in the file manager before "
        "saving again. A displaced project was preserved at /home/ann/Mes Démos/.Take 1 recovery.");
    EXPECT_EQ(withRecovery.errorDescription(), ProjectBundleError::saveOutcomeUnknownText(destination, recovery));
    EXPECT_EQ(withRecovery.recovery(), recovery);
}

TEST(ProjectBundleError, KindTestLooksThroughTheBaseType)
{
    try {
        throw ProjectBundleError::missingMedia("a.mov");
    } catch (const std::exception& error) {
        EXPECT_TRUE(isProjectBundleError(error, Kind::missingMedia));
        EXPECT_FALSE(isProjectBundleError(error, Kind::iCloudOffloaded));
    }
    EXPECT_FALSE(isProjectBundleError(std::runtime_error("x"), Kind::missingMedia));
}

TEST(ProjectBundleErrorTest, EveryKindHasItsOwnDiagnosticTokenWhateverItsPayload)
{
    const Url destination = Url::fileUrl("/home/someone/Secret Project.kestrovane");
    struct Case {
        ProjectBundleError error;
        std::string kind;
    };
    const std::vector<Case> cases {
        { ProjectBundleError::unsupportedVersion(99), "project.unsupported_version" },
        { ProjectBundleError::unsupportedReaderVersion(-4), "project.unsupported_reader_version" },
        { ProjectBundleError::unsupportedFormatVersion(7), "project.unsupported_format_version" },
        { ProjectBundleError::missingMedia("clip one.mov"), "project.missing_media" },
        { ProjectBundleError::iCloudOffloaded("Ωmega/cloud"), "project.icloud_offloaded" },
        { ProjectBundleError::unsupportedTopLevelEntry(".hidden"), "project.unsupported_top_level_entry" },
        { ProjectBundleError::saveOutcomeUnknown(destination, destination), "project.save_outcome_unknown" },
        { ProjectBundleError::imageWriteFailed(), "project.image_write_failed" },
        { ProjectBundleError::invalidProjectBundle(), "project.invalid_bundle" },
        { ProjectBundleError::invalidSaveDestination(), "project.invalid_save_destination" },
        { ProjectBundleError::destinationInUse(), "project.destination_in_use" },
    };
    ASSERT_EQ(cases.size(), std::size(EnumRawValues<Kind>::cases)) << "every kind is listed";
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& entry = cases[index];
        SCOPED_TRACE(entry.kind);
        EXPECT_EQ(static_cast<std::size_t>(entry.error.kind()), index);
        EXPECT_EQ(HandledDiagnostics::errorKind(entry.error), entry.kind);
        EXPECT_EQ(errorIdentity(entry.error), (ErrorIdentity { std::string(HandledDiagnostics::projectBundleErrorDomain), std::int64_t(index) }));
    }
}

}
