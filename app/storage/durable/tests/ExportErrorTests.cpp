#include "app/storage/durable/ExportError.h"

#include "platform/paths/Paths.h"
#include "tests/support/CodingFailure.h"
#include "tests/support/TemporaryDirectory.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace exportErrorTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

struct CaseExpectation {
    const char* name;
    ExportError error;
    ExportError::Kind kind;
    const char* diagnosticKind;
    std::string message;
};

std::vector<CaseExpectation> everyCase()
{
    using Kind = ExportError::Kind;
    return {
        { "recovery required", ExportError::outputRecoveryRequired({ "/k" }, std::nullopt), Kind::outputRecoveryRequired, "output_recovery_required",
            "Kestrovane stopped before removing any uncertain file. The involved files were preserved at:\n/k" },
        { "underlying", ExportError::underlying("disk on fire"), Kind::underlying, "underlying",
            "The export failed. Try again \u2014 if it keeps happening, restart Kestrovane. (disk on fire)" },
        { "composition", ExportError::compositionFailed(), Kind::compositionFailed, "composition_failed", "Couldn\u2019t prepare the video for export" },
        { "no video track", ExportError::noVideoTrack(), Kind::noVideoTrack, "no_video_track", "No video was found to export" },
        { "image not loaded", ExportError::imageNotLoaded(), Kind::imageNotLoaded, "image_not_loaded", "Image not loaded yet. Wait a moment and try again." },
        { "session", ExportError::exportSessionCreationFailed(), Kind::exportSessionCreationFailed, "session_creation_failed", "Couldn\u2019t start exporting" },
        { "reader output", ExportError::readerOutputUnavailable(), Kind::readerOutputUnavailable, "reader_output_unavailable",
            "Couldn\u2019t read the video for export" },
        { "writer input", ExportError::writerInputUnavailable(), Kind::writerInputUnavailable, "writer_input_unavailable", "Couldn\u2019t prepare the export file" },
        { "audio", ExportError::audioUnavailable(), Kind::audioUnavailable, "audio_unavailable",
            "The export couldn\u2019t be completed because of an audio problem. No file was created." },
        { "no frames", ExportError::noVideoFramesWritten(), Kind::noVideoFramesWritten, "no_video_frames_written",
            "No video frames could be written. Try another source video or record the clip again." },
        { "cancelled", ExportError::cancelled(), Kind::cancelled, "cancelled", "Export cancelled" },
        { "back-pressure", ExportError::writerBackpressure(), Kind::writerBackpressure, "writer_backpressure",
            "Export stalled while writing the video. Try again, or lower the export resolution if it keeps happening." },
        { "gif too large", ExportError::gifTooLarge(), Kind::gifTooLarge, "gif_too_large",
            "This GIF is too large to export. Shorten the video or lower the GIF quality/resolution. Exporting as MP4 avoids this limit." },
        { "source missing", ExportError::sourceFileMissing(), Kind::sourceFileMissing, "source_file_missing",
            "The source video couldn\u2019t be found. It may have been moved or deleted." },
        { "disk full", ExportError::diskFull(), Kind::diskFull, "disk_full",
            "There isn\u2019t enough disk space to finish the export. Free up space and try again." },
        { "invalid destination", ExportError::invalidOutputDestination(), Kind::invalidOutputDestination, "invalid_output_destination",
            "Choose a file path that isn\u2019t an open source file, project, folder, package, or link." },
        { "overwrite unsupported", ExportError::overwriteUnsupportedOnVolume(), Kind::overwriteUnsupportedOnVolume, "overwrite_unsupported",
            "This location can\u2019t replace an existing file safely. Choose a new file name." },
        { "not downloaded", ExportError::outputNotDownloaded(), Kind::outputNotDownloaded, "output_not_downloaded",
            "The existing file at this location is stored only in cloud storage. Download it first, or choose a different name." },
        { "unknown", ExportError::unknown(), Kind::unknown, "unknown", "Something went wrong while exporting. Try again." },
    };
}

}

TEST(ExportError, EveryCaseHasItsKindAndTheMessageUsersSee)
{
    auto cases = everyCase();
    ASSERT_EQ(cases.size(), 19u);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.error.kind(), testCase.kind);
        EXPECT_EQ(testCase.error.diagnosticKind(), testCase.diagnosticKind);
        EXPECT_EQ(testCase.error.message(), testCase.message);
        EXPECT_EQ(testCase.error.errorDescription(), testCase.message);
        EXPECT_EQ(testCase.error.localizedDescription("xx_XX.UTF-8"), testCase.message);
    }
}

TEST(ExportError, LocalizedDescriptionReadsTheLocaleTableAndFallsBackToEnglish)
{
    TemporaryDirectory tree;
    std::filesystem::create_directories(tree.path() / "share/kestrovane/locale");
    std::ofstream(tree.path() / "share/kestrovane/locale/de.json")
        << R"json({"Export cancelled": "Export abgebrochen", "The export failed. Try again \u2014 if it keeps happening, restart Kestrovane. (%@)": "Fehlgeschlagen (%@)"})json";
    std::filesystem::create_directories(tree.path() / "elsewhere");
    std::ofstream(tree.path() / "elsewhere/fr.json") << R"({"Export cancelled": "Exportation annulée"})";
    Paths::ScopedOverrides overrides({ .installTree = tree.path() });

    struct Case {
        const char* name;
        std::string locale;
        ExportError error;
        std::string expected;
    };
    const std::vector<Case> cases {
        { "language table", "de_DE.UTF-8", ExportError::cancelled(), "Export abgebrochen" },
        { "placeholder filled", "de", ExportError::underlying("x %@ y"), "Fehlgeschlagen (x %@ y)" },
        { "text without translation", "de_AT", ExportError::diskFull(), ExportError::diskFull().message() },
        { "locale without table", "ja_JP", ExportError::cancelled(), "Export cancelled" },
        { "name that is a path", "../../elsewhere/fr", ExportError::cancelled(), "Export cancelled" },
        { "empty name", "", ExportError::cancelled(), "Export cancelled" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.error.localizedDescription(testCase.locale), testCase.expected);
    }
}

TEST(ExportError, EqualityComparesTheCaseAndItsValues)
{
    struct Case {
        const char* name;
        ExportError left;
        ExportError right;
        bool equal;
    };
    const std::vector<Case> cases {
        { "same plain case", ExportError::cancelled(), ExportError::cancelled(), true },
        { "different cases", ExportError::cancelled(), ExportError::unknown(), false },
        { "underlying, same text", ExportError::underlying("a"), ExportError::underlying("a"), true },
        { "underlying, different texts", ExportError::underlying("a"), ExportError::underlying("b"), false },
        { "recovery, same values", ExportError::outputRecoveryRequired({ "/a", "/b" }, "/a"), ExportError::outputRecoveryRequired({ "/a", "/b" }, "/a"),
            true },
        { "recovery, paths in another order", ExportError::outputRecoveryRequired({ "/a", "/b" }, std::nullopt),
            ExportError::outputRecoveryRequired({ "/b", "/a" }, std::nullopt), false },
        { "recovery, one destination absent", ExportError::outputRecoveryRequired({ "/a" }, "/a"),
            ExportError::outputRecoveryRequired({ "/a" }, std::nullopt), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.left == testCase.right, testCase.equal);
    }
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

TEST(ExportRecoveryWarning, CodingKeepsEveryFieldAndThePathOrder)
{
    ExportRecoveryWarning warning { "cleanup_incomplete", "m", { "/z", "/a", "/m" }, "/j.json" };
    auto encoded = encodeExportRecoveryWarning(warning);
    EXPECT_EQ(encoded, nlohmann::json::parse(R"({"code":"cleanup_incomplete","message":"m","recoveryPaths":["/z","/a","/m"],"journalPath":"/j.json"})"));
    EXPECT_EQ(decodeExportRecoveryWarning(nlohmann::json::parse(encoded.dump())), warning);

    auto empty = ExportRecoveryWarning::make({}, "/j");
    EXPECT_EQ(encodeExportRecoveryWarning(empty)["recoveryPaths"], nlohmann::json::array());
    EXPECT_EQ(decodeExportRecoveryWarning(encodeExportRecoveryWarning(empty)), empty);

    auto withExtra = nlohmann::json::parse(R"({"code":"c","message":"m","recoveryPaths":[],"journalPath":"/j","extra":1})");
    EXPECT_EQ(decodeExportRecoveryWarning(withExtra), (ExportRecoveryWarning { "c", "m", {}, "/j" }));
}

TEST(ExportRecoveryWarning, DecodingFailsOnAMissingNullOrMistypedKey)
{
    struct Case {
        const char* name;
        const char* json;
        CodingError::Kind kind;
    };
    const Case cases[] = {
        { "journal path missing", R"({"code":"c","message":"m","recoveryPaths":[]})", CodingError::Kind::keyNotFound },
        { "code missing", R"({"message":"m","recoveryPaths":[],"journalPath":"/j"})", CodingError::Kind::keyNotFound },
        { "message null", R"({"code":"c","message":null,"recoveryPaths":[],"journalPath":"/j"})", CodingError::Kind::valueNotFound },
        { "paths null", R"({"code":"c","message":"m","recoveryPaths":null,"journalPath":"/j"})", CodingError::Kind::valueNotFound },
        { "paths not an array", R"({"code":"c","message":"m","recoveryPaths":"/a","journalPath":"/j"})", CodingError::Kind::typeMismatch },
        { "a path not a string", R"({"code":"c","message":"m","recoveryPaths":["/a",2],"journalPath":"/j"})", CodingError::Kind::typeMismatch },
        { "code a number", R"({"code":1,"message":"m","recoveryPaths":[],"journalPath":"/j"})", CodingError::Kind::typeMismatch },
        { "not an object", R"(["c","m"])", CodingError::Kind::typeMismatch },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto failure = codingFailure([&] { decodeExportRecoveryWarning(nlohmann::json::parse(testCase.json)); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), testCase.kind);
    }
}

TEST(ExportedFile, AWarningMakesTheResultDifferent)
{
    auto warning = ExportRecoveryWarning::make({ "/k" }, "/j");
    EXPECT_EQ((ExportedFile { "/out/a.mp4", std::nullopt }), (ExportedFile { "/out/a.mp4", std::nullopt }));
    EXPECT_NE((ExportedFile { "/out/a.mp4", std::nullopt }), (ExportedFile { "/out/a.mp4", warning }));
    EXPECT_EQ((ExportedFile { "/out/a.mp4", warning }), (ExportedFile { "/out/a.mp4", warning }));
    EXPECT_NE((ExportedFile { "/out/a.mp4", warning }), (ExportedFile { "/out/b.mp4", warning }));
}

}
