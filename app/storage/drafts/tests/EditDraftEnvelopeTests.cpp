#include "app/storage/tests/EditDraftTestSupport.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/bundle/ApplicationBundleInfo.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "platform/json/CodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace editDraftEnvelopeTests {

using namespace kestrovane;
using test::instantAt;
using test::sampleEnvelope;

namespace {

// Every object's keys, at every level, in the order the text holds them.
void expectSortedKeys(const nlohmann::ordered_json& value, const std::string& where = "top")
{
    if (value.is_object()) {
        std::string previous;
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            EXPECT_TRUE(first || previous < key) << where << ": " << previous << " before " << key;
            previous = key;
            first = false;
            expectSortedKeys(member, where + "." + key);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            expectSortedKeys(element, where + "[]");
    }
}

nlohmann::json encodedJson(const EditDraftEnvelope& envelope)
{
    return nlohmann::json::parse(EditDraftEnvelope::encode(envelope));
}

// The strict reading, with preferences of its own.
EditDraftEnvelope readDraft(std::string_view bytes)
{
    test::TemporaryPreferences preferences;
    return EditDraftEnvelope::decode(bytes, *preferences.defaults);
}

EditDraftEnvelope::Origin fullOrigin()
{
    return { "/Volumes/Work/Demo.kestrovane", std::vector<std::uint8_t>(32, 0xAB), 1ULL << 63, 17, std::numeric_limits<std::uint64_t>::max(), 42 };
}

}

TEST(EditDraftEnvelope, EncodesCompactSortedAndRepeatable)
{
    auto envelope = sampleEnvelope();
    envelope.origin = fullOrigin();
    std::string first = EditDraftEnvelope::encode(envelope);
    EXPECT_EQ(first, EditDraftEnvelope::encode(envelope));
    EXPECT_EQ(first.find('\n'), std::string::npos);
    EXPECT_EQ(first.find(": "), std::string::npos);
    EXPECT_EQ(first.find("null"), std::string::npos);
    EXPECT_NE(first.find("\"/Volumes/Work/Demo.kestrovane\""), std::string::npos) << "slashes are not escaped";
    auto ordered = nlohmann::ordered_json::parse(first);
    expectSortedKeys(ordered);
    std::vector<std::string> topKeys;
    for (const auto& [key, member] : ordered.items())
        topKeys.push_back(key);
    EXPECT_EQ(topKeys, (std::vector<std::string> { "appVersion", "build", "document", "draftID", "media", "origin", "schemaVersion", "sessionID", "writtenAt" }));
}

TEST(EditDraftEnvelope, ADocumentReadInAnyKeyOrderIsWrittenSorted)
{
    auto envelope = sampleEnvelope();
    test::TemporaryPreferences preferences;
    // Unknown document keys written in reverse order travel with the document.
    auto documentJson = ProjectDocument::encode(envelope.document);
    std::string text = R"({"zeta": {"b": 1, "a": [ {"y": 2, "x": 1} ]}, "alpha": 3, )" + documentJson.dump().substr(1);
    envelope.document = ProjectDocument::decode(nlohmann::json::parse(text), {}, *preferences.defaults);
    auto bytes = EditDraftEnvelope::encode(envelope);
    expectSortedKeys(nlohmann::ordered_json::parse(bytes));
    EXPECT_NE(bytes.find(R"("zeta":{"a":[{"x":1,"y":2}],"b":1})"), std::string::npos) << bytes;
}

TEST(EditDraftEnvelope, WritesUpperCaseIdentifiersWholeSecondsAndPaddedBase64)
{
    auto envelope = sampleEnvelope(*Uuid::fromString("0b5e0d2c-97a3-4e55-9a4c-2b7d1a3c9f10"));
    envelope.origin = fullOrigin();
    auto json = encodedJson(envelope);
    EXPECT_EQ(json["draftID"], "0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10");
    EXPECT_EQ(json["writtenAt"], "2025-03-04T05:06:07Z") << "the fraction is dropped, not rounded up";
    EXPECT_EQ(json["document"]["project"]["createdAt"], "2025-03-04T05:06:07Z");
    std::string fingerprint = json["origin"]["baseFingerprint"];
    EXPECT_EQ(fingerprint.size(), 44u);
    EXPECT_EQ(fingerprint.back(), '=');
    EXPECT_EQ(json["origin"]["device"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
}

TEST(EditDraftEnvelope, LeavesOutAbsentValues)
{
    auto envelope = sampleEnvelope();
    auto json = encodedJson(envelope);
    EXPECT_FALSE(json.contains("origin"));
    EXPECT_FALSE(json.contains("screenshotImageName"));
    auto read = readDraft(EditDraftEnvelope::encode(envelope));
    EXPECT_FALSE(read.origin);
    EXPECT_FALSE(read.screenshotImageName);

    envelope.origin = EditDraftEnvelope::Origin { "/Volumes/Work/Demo.kestrovane" };
    EXPECT_EQ(encodedJson(envelope)["origin"], nlohmann::json({ { "filePath", "/Volumes/Work/Demo.kestrovane" } }));
}

TEST(EditDraftEnvelope, RoundTripKeepsEveryFieldToTheWholeSecond)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/tmp/TemporaryRecordings/a.mov" });
    envelope.origin = fullOrigin();
    envelope.screenshotImageName = "screenshot-1.png";
    auto read = readDraft(EditDraftEnvelope::encode(envelope));
    EXPECT_EQ(read.schemaVersion, 1);
    EXPECT_EQ(read.draftID, envelope.draftID);
    EXPECT_EQ(read.sessionID, envelope.sessionID);
    EXPECT_EQ(read.writtenAt, instantAt(1'741'064'767));
    EXPECT_EQ(read.appVersion, "1.2");
    EXPECT_EQ(read.build, "34");
    EXPECT_EQ(read.origin, envelope.origin);
    EXPECT_EQ(read.media, envelope.media);
    EXPECT_EQ(read.screenshotImageName, envelope.screenshotImageName);
    EXPECT_EQ(read.document.project.id, envelope.document.project.id);
    EXPECT_EQ(read.document.project.createdAt, instantAt(1'741'064'767));
    EXPECT_EQ(EditDraftEnvelope::encode(read), EditDraftEnvelope::encode(envelope));
}

TEST(EditDraftEnvelope, UnknownKeysAreDroppedOnRewriteAndNullReadsAsAbsent)
{
    auto json = encodedJson(sampleEnvelope());
    json["futureKey"] = { { "x", 1 } };
    json["origin"] = nullptr;
    json["screenshotImageName"] = nullptr;
    json["media"][0]["extra"] = true;
    auto read = readDraft(json.dump());
    EXPECT_FALSE(read.origin);
    EXPECT_FALSE(read.screenshotImageName);
    auto rewritten = EditDraftEnvelope::encode(read);
    EXPECT_EQ(rewritten.find("futureKey"), std::string::npos);
    EXPECT_EQ(rewritten.find("extra"), std::string::npos);
}

TEST(EditDraftEnvelope, StrictReadingRefusesEveryDefect)
{
    auto valid = encodedJson(sampleEnvelope());
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
    };
    std::vector<Case> cases {
        { "bad draft UUID", [](nlohmann::json& json) { json["draftID"] = "not-a-uuid"; } },
        { "UUID without hyphens", [](nlohmann::json& json) { json["sessionID"] = "0B5E0D2C97A34E559A4C2B7D1A3C9F10"; } },
        { "date with a fraction", [](nlohmann::json& json) { json["writtenAt"] = "2025-03-04T05:06:07.250Z"; } },
        { "date without zone", [](nlohmann::json& json) { json["writtenAt"] = "2025-03-04T05:06:07"; } },
        { "schema version as text", [](nlohmann::json& json) { json["schemaVersion"] = "1"; } },
        { "build as number", [](nlohmann::json& json) { json["build"] = 34; } },
        { "missing media", [](nlohmann::json& json) { json.erase("media"); } },
        { "media as object", [](nlohmann::json& json) { json["media"] = nlohmann::json::object(); } },
        { "media flag as text", [](nlohmann::json& json) { json["media"][0]["isTemporaryRecording"] = "true"; } },
        { "media without role", [](nlohmann::json& json) { json["media"][0].erase("role"); } },
        { "origin as array", [](nlohmann::json& json) { json["origin"] = nlohmann::json::array(); } },
        { "origin without path", [](nlohmann::json& json) { json["origin"] = { { "inode", 1 } }; } },
        { "negative inode", [](nlohmann::json& json) { json["origin"] = { { "filePath", "/a" }, { "inode", -1 } }; } },
        { "fractional device", [](nlohmann::json& json) { json["origin"] = { { "filePath", "/a" }, { "device", 1.5 } }; } },
        { "fingerprint not Base64", [](nlohmann::json& json) { json["origin"] = { { "filePath", "/a" }, { "baseFingerprint", "***" } }; } },
        { "document its reader refuses", [](nlohmann::json& json) { json["document"]["project"] = "broken"; } },
        { "document missing", [](nlohmann::json& json) { json.erase("document"); } },
        { "null required key", [](nlohmann::json& json) { json["appVersion"] = nullptr; } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto json = valid;
        testCase.damage(json);
        EXPECT_THROW(readDraft(json.dump()), CodingError);
    }
    EXPECT_THROW(readDraft("[1, 2]"), CodingError);
    EXPECT_THROW(readDraft("{\"draftID\":"), CodingError);
    EXPECT_THROW(readDraft(std::string(2000, '[')), CodingError);
}

TEST(EditDraftEnvelope, ReadsLowerCaseIdentifiersAndEscapedSlashes)
{
    auto json = encodedJson(sampleEnvelope(*Uuid::fromString("0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10")));
    json["draftID"] = "0b5e0d2c-97a3-4e55-9a4c-2b7d1a3c9f10";
    std::string text = json.dump();
    text.replace(text.find("/recordings/source.mov"), 22, "\\/recordings\\/source.mov");
    auto read = readDraft(text);
    EXPECT_EQ(read.draftID.string(), "0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10");
    EXPECT_EQ(read.media[0].path, "/recordings/source.mov");
}

TEST(EditDraftEnvelope, DocumentVersionErrorsPassThroughUnchanged)
{
    auto json = encodedJson(sampleEnvelope());
    json["document"]["formatVersion"] = 99;
    try {
        readDraft(json.dump());
        FAIL() << "a newer document was read";
    } catch (const ProjectBundleError& error) {
        EXPECT_TRUE(error.isVersionError());
    }
}

TEST(EditDraftEnvelope, NonFiniteNumbersAreRefusedNotWrittenAsNull)
{
    auto envelope = sampleEnvelope();
    envelope.document.project.zoomDefaultLevel = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(EditDraftEnvelope::encode(envelope), CodingError);
}

TEST(EditDraftEnvelope, RecordingsWriteAndReadAsTheirTreesDo)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/tmp/recording.mov" });
    std::vector<CursorSample> samples;
    // Twelve seconds, the clip's length, so that reading adds no held samples at the end.
    for (int index = 0; index < 720; ++index)
        samples.push_back({ index / 60.0, 0.5 + 0.4 * std::sin(index / 7.0), 0.25, index % 90 < 5, index % 50 == 0 ? CursorKind::text : CursorKind::pointer, std::nullopt });
    samples[3].unknownKindRawValue = "a cursor from the future";
    envelope.document.project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, samples);
    envelope.document.project.keystrokeRecording = KeystrokeRecording { { { 1.5, 0, 0x100, "A" }, { 2.25, 36, 0, "\u21a9 \"return\"" } } };

    std::string text = EditDraftEnvelope::encode(envelope);
    // Large texts are compared without printing them.
    EXPECT_TRUE(text == nlohmann::json::parse(text).dump());
    nlohmann::json tree = nlohmann::json::parse(text);
    ASSERT_EQ(tree["document"]["project"]["cursorRecording"]["samples"].size(), envelope.document.project.cursorRecording->samples().size());
    EXPECT_EQ(tree["document"]["project"]["keystrokeRecording"]["events"].size(), 2u);

    auto read = readDraft(text);
    EXPECT_EQ(read.document.project.cursorRecording, envelope.document.project.cursorRecording);
    EXPECT_EQ(read.document.project.keystrokeRecording, envelope.document.project.keystrokeRecording);
    EXPECT_TRUE(EditDraftEnvelope::encode(read) == text);
    EXPECT_EQ(EditDraftEnvelope::ProtectionProbe::decode(text).temporaryRecordingPaths, std::vector<std::string> { "/tmp/recording.mov" });

    tree["document"]["project"]["cursorRecording"]["samples"][1]["x"] = "left";
    try {
        readDraft(tree.dump());
        ADD_FAILURE() << "a damaged sample was read";
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::typeMismatch);
        EXPECT_EQ(error.codingPath(), (CodingPath { "document", "project", "cursorRecording", "samples", "Index 1", "x" }));
    }
}

TEST(EditDraftEnvelope, ReopeningADraftLeavesItsCursorTrackAsItWas)
{
    auto envelope = sampleEnvelope();
    // Two seconds of pointer in a twelve-second clip: every reading holds it two seconds more, and
    // no rewrite may keep that hold as samples.
    std::vector<CursorSample> samples;
    for (int index = 0; index <= 120; ++index)
        samples.push_back({ index / 60.0, 0.2 + index * 0.004, 0.4, false, CursorKind::pointer, std::nullopt });
    envelope.document.project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, samples);

    const std::string first = EditDraftEnvelope::encode(envelope);
    std::string text = first;
    for (int cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE(cycle);
        auto read = readDraft(text);
        ASSERT_TRUE(read.document.project.cursorRecording);
        EXPECT_EQ(read.document.project.cursorRecording->samples().back().timestamp, 4.0);
        EXPECT_EQ(read.document.project.cursorRecording->recordedSamples(), samples);
        text = EditDraftEnvelope::encode(read);
        EXPECT_TRUE(text == first) << text.size() << " bytes after " << first.size();
    }
}

TEST(EditDraftEnvelope, ProbeReadsLeniently)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::int64_t> schemaVersion;
        std::vector<std::string> paths;
    };
    std::vector<Case> cases {
        { "media not an array", R"({"schemaVersion": 1, "media": "a.mov"})", 1, {} },
        { "number elements skipped", R"({"schemaVersion": 1, "media": [3, {"path": "/a.mov", "isTemporaryRecording": true}]})", 1, { "/a.mov" } },
        { "flag as string not counted", R"({"media": [{"path": "/a.mov", "isTemporaryRecording": "true"}]})", std::nullopt, {} },
        { "element without path not counted", R"({"media": [{"isTemporaryRecording": true}, {"path": 5, "isTemporaryRecording": true}]})", std::nullopt, {} },
        { "not temporary not counted", R"({"media": [{"path": "/a.mov", "isTemporaryRecording": false}]})", std::nullopt, {} },
        { "duplicates kept", R"({"media": [{"path": "/a.mov", "isTemporaryRecording": true}, {"path": "/a.mov", "isTemporaryRecording": true}]})", std::nullopt, { "/a.mov", "/a.mov" } },
        { "malformed document still yields paths", R"({"schemaVersion": 2, "document": "garbage", "draftID": 7, "media": [{"path": "/b.mov", "isTemporaryRecording": true}]})", 2, { "/b.mov" } },
        { "version of another type", R"({"schemaVersion": "1"})", std::nullopt, {} },
        { "null version", R"({"schemaVersion": null, "media": null})", std::nullopt, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto probe = EditDraftEnvelope::ProtectionProbe::decode(testCase.text);
        EXPECT_EQ(probe.schemaVersion, testCase.schemaVersion);
        EXPECT_EQ(probe.temporaryRecordingPaths, testCase.paths);
    }
    auto probe = EditDraftEnvelope::ProtectionProbe::decode(R"({"draftID": "0b5e0d2c-97a3-4e55-9a4c-2b7d1a3c9f10"})");
    EXPECT_EQ(probe.draftID, Uuid::fromString("0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10"));
    EXPECT_THROW(EditDraftEnvelope::ProtectionProbe::decode("[]"), CodingError);
    EXPECT_THROW(EditDraftEnvelope::ProtectionProbe::decode("not json"), CodingError);
}

TEST(EditDraftEnvelope, DerivedValues)
{
    auto envelope = sampleEnvelope(Uuid::random(), { "/t/a.mov", "/t/a.mov" });
    test::TemporaryPreferences preferences;
    EXPECT_EQ(envelope.temporaryRecordingPaths(), (std::vector<std::string> { "/t/a.mov", "/t/a.mov" }));
    EXPECT_EQ(envelope.displayName(*preferences.defaults), "Demo");
    envelope.origin = EditDraftEnvelope::Origin { "/Volumes/X/Clip.final.kestrovane" };
    EXPECT_EQ(envelope.displayName(*preferences.defaults), "Clip.final");
}

TEST(EditDraftEnvelope, VersionAndBuildFallBackToUnknown)
{
    ApplicationBundleInfo none;
    EXPECT_EQ(EditDraftEnvelope::currentAppVersion(none), "unknown");
    EXPECT_EQ(EditDraftEnvelope::currentBuild(none), "unknown");
    ApplicationBundleInfo some { "2.5", "701" };
    EXPECT_EQ(EditDraftEnvelope::currentAppVersion(some), "2.5");
    EXPECT_EQ(EditDraftEnvelope::currentBuild(some), "701");
    EXPECT_FALSE(EditDraftEnvelope::currentAppVersion().empty());

    auto envelope = sampleEnvelope();
    envelope.appVersion = EditDraftEnvelope::currentAppVersion(none);
    EXPECT_EQ(encodedJson(envelope)["appVersion"], "unknown");
}

}
