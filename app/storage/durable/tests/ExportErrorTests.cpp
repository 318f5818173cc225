#include "app/storage/durable/ExportError.h"

#include <gtest/gtest.h>

using namespace kestrovane;

TEST(ExportError, MessagesAreTheOnesUsersSee)
{
    EXPECT_EQ(ExportError::invalidOutputDestination().message(),
        "Choose a file path that isn\u2019t an open source file, project, folder, package, or link.");
    EXPECT_EQ(ExportError::invalidOutputDestination().diagnosticKind(), "invalid_output_destination");
    EXPECT_EQ(ExportError::overwriteUnsupportedOnVolume().message(), "This location can\u2019t replace an existing file safely. Choose a new file name.");
    EXPECT_EQ(ExportError::outputNotDownloaded().message(),
        "The existing file at this location is stored only in cloud storage. Download it first, or choose a different name.");
}

TEST(ExportError, RecoveryRequiredNamesWhatWasKept)
{
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::optional<std::string> unverified;
        std::string message;
    };
    const std::vector<Case> cases {
        { "unverified output only", { "/out/a.mp4" }, "/out/a.mp4",
            "Kestrovane wrote the file at /out/a.mp4 but couldn\u2019t confirm it was saved correctly. Check that file before you rely on it." },
        { "unverified output and kept files", { "/out/a.mp4", "/out/.old-1", "/out/.old-2" }, "/out/a.mp4",
            "Kestrovane wrote the file at /out/a.mp4 but couldn\u2019t confirm it was saved correctly. Check that file before you rely on it.\n"
            "Kestrovane also kept these files instead of removing anything uncertain:\n/out/.old-1\n/out/.old-2" },
        { "kept files", { "/out/.tmp", "/out/.old" }, std::nullopt,
            "Kestrovane stopped before removing any uncertain file. The involved files were preserved at:\n/out/.tmp\n/out/.old" },
        { "nothing listed", {}, std::nullopt,
            "Kestrovane stopped before removing any uncertain file. The involved files were preserved at:\nRecovery location unavailable" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto error = ExportError::outputRecoveryRequired(testCase.paths, testCase.unverified);
        EXPECT_EQ(error.kind(), ExportError::Kind::outputRecoveryRequired);
        EXPECT_EQ(error.message(), testCase.message);
        EXPECT_EQ(error.paths(), testCase.paths);
    }
}

TEST(ExportRecoveryWarning, KeepsEachPathOnceInOrder)
{
    auto warning = ExportRecoveryWarning::make({ "/b", "/a", "/b", "/c" }, "/journal.json");
    EXPECT_EQ(warning.code, "cleanup_incomplete");
    EXPECT_EQ(warning.message, "Your file was saved. Kestrovane couldn\u2019t finish updating its recovery records or removing recovery files.");
    EXPECT_EQ(warning.recoveryPaths, (std::vector<std::string> { "/a", "/b", "/c" }));
    EXPECT_EQ(warning.journalPath, "/journal.json");
}
