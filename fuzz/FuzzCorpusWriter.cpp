// Writes the seed corpus of the fuzz targets with the project's own writers:
//   kv_fuzz_corpus_writer <corpus folder>
// Each target's folder gets files named "written-*", made afresh; every other file there (an input
// that once made a target fail) is kept. The seeds are the same on every run.

#include "app/model/coding/RGBAColor.h"
#include "app/model/project/ProjectDocument.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "contract/AutomationJSONValue.h"
#include "contract/AutomationWireCommand.h"
#include "platform/crypto/Base64.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/Url.h"
#include "platform/paths/Paths.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"
#include "tests/support/TemporaryDirectory.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace kestrovane;

namespace {

using Seeds = std::vector<std::string>;

Uuid fixedUuid(std::uint8_t seed)
{
    Uuid::Bytes bytes {};
    for (std::size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<std::uint8_t>(seed * 17 + index);
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

Iso8601::Instant fixedInstant()
{
    return Iso8601::Instant(std::chrono::microseconds(1'738'314'307'250'000));
}

// A new project whose identifiers, its clip's included, are the same on every run.
Project fixedProject(const Url& recording, double duration, const DefaultsReading& preferences, std::uint8_t seed)
{
    Project project(recording, duration, preferences, fixedInstant);
    project.id = fixedUuid(seed);
    for (auto& clip : project.clips)
        clip.id = fixedUuid(++seed);
    return project;
}

// A short recording with the parts whose reading is most involved: pointer samples with a drag,
// keystrokes, markers, annotations and a zoom span.
ProjectDocument recordedDocument(const DefaultsReading& preferences)
{
    Project project = fixedProject(Url::fileUrl("/home/ann/Movies/Demo recording.mov"), 4, preferences, 40);
    std::vector<CursorSample> samples;
    for (int index = 0; index < 24; ++index) {
        const double time = index / 6.0;
        samples.push_back({ time, 0.5 + 0.3 * std::sin(time), 0.5 + 0.2 * std::cos(time), index >= 8 && index < 14 });
    }
    project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, 1080, std::move(samples));
    project.keystrokeRecording = KeystrokeRecording { { { 0.5, 0, 0x100, "A" }, { 1.25, 36, 0, "↩" } } };
    project.markers = { { 1.5, "Intro", fixedInstant() }, { 3, std::nullopt, std::nullopt } };
    Annotation arrow;
    arrow.id = fixedUuid(2);
    arrow.kind = Annotation::Arrow { { 0.1, 0.2 }, { 0.6, 0.4 } };
    arrow.color = { 1, 0.2, 0.1, 1 };
    arrow.lineWidth = 0.01;
    Annotation freehand;
    freehand.id = fixedUuid(3);
    freehand.kind = Annotation::Freehand { { { 0.2, 0.2 }, { 0.25, 0.3 }, { 0.3, 0.25 } } };
    project.annotations = { arrow, freehand };
    ZoomSpan zoom;
    zoom.id = fixedUuid(4);
    zoom.startTime = 0.5;
    zoom.endTime = 2.5;
    zoom.zoomLevel = 2;
    project.zoomSpans = { zoom };
    return ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {});
}

ProjectDocument blankDocument(const DefaultsReading& preferences)
{
    Project project = fixedProject(Url::fileUrl("/tmp/blank.mov"), 0.1, preferences, 50);
    return ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {});
}

Seeds projectDocumentSeeds(const DefaultsReading& preferences)
{
    return { ProjectDocument::encodeText(blankDocument(preferences)), ProjectDocument::encodeText(recordedDocument(preferences)) };
}

EditDraftEnvelope draft(ProjectDocument document, bool withOrigin)
{
    std::vector<EditDraftEnvelope::Media> media { { "sourceVideo", "/home/ann/.local/share/Kestrovane/Recordings/take.mov", true } };
    std::optional<EditDraftEnvelope::Origin> origin;
    std::optional<std::string> screenshotImageName;
    if (withOrigin) {
        origin = EditDraftEnvelope::Origin { "/home/ann/Movies/Demo.kestrovane", std::vector<std::uint8_t> { 1, 2, 3, 250 }, 2049, 12, 2049, 13 };
        media.push_back({ "customBackground", "/home/ann/Pictures/backdrop.png", false });
        screenshotImageName = "still.png";
    }
    return { EditDraftEnvelope::currentSchemaVersion, fixedUuid(6), fixedUuid(7), fixedInstant(), "0.1.0", "1", std::move(document),
        std::move(origin), std::move(media), std::move(screenshotImageName) };
}

Seeds editDraftSeeds(const DefaultsReading& preferences)
{
    return { EditDraftEnvelope::encode(draft(blankDocument(preferences), false)),
        EditDraftEnvelope::encode(draft(recordedDocument(preferences), true)) };
}

DurableTemporaryRecord journalRecord(DurableTemporaryRecord::Phase phase, DurableTemporaryRecord::Operation operation, std::uint8_t seed)
{
    DurableTemporaryRecord record;
    record.id = fixedUuid(seed);
    record.temporaryPath = "/home/ann/Movies/.Demo.kestrovane.tmp-" + std::to_string(seed);
    record.destinationPath = "/home/ann/Movies/Demo.kestrovane";
    record.phase = phase;
    record.operation = operation;
    record.createdAt = 760'000'000.25;
    record.updatedAt = 760'000'001.5;
    record.temporaryIdentity = DurableTemporaryIdentity { 2049, 100u + seed, 7, 0040000 };
    return record;
}

Seeds temporaryJournalSeeds()
{
    using Phase = DurableTemporaryRecord::Phase;
    using Operation = DurableTemporaryRecord::Operation;
    DurableTemporaryJournalEnvelope building;
    building.records = { journalRecord(Phase::building, Operation::uncommitted, 10) };

    DurableTemporaryJournalEnvelope installing;
    auto prepared = journalRecord(Phase::renamePrepared, Operation::atomicSwap, 11);
    prepared.recoveryPath = "/home/ann/Movies/.Demo.kestrovane.recovery";
    prepared.expectedDisplacedIdentity = DurableTemporaryIdentity { 2049, 90, 3, 0040000 };
    prepared.artifactProjectVersion = ProjectBundleDurableVersion { 3, { 2049, 111, 7, 0040000 }, 4, { 0xde, 0xad, 0xbe, 0xef } };
    auto cleanup = journalRecord(Phase::cleanupPending, Operation::regularFileQuarantine, 12);
    cleanup.recoveryPath = "/home/ann/Movies/.Demo.kestrovane.old";
    cleanup.cleanupClaimPath = "/home/ann/Movies/.Demo.kestrovane.claim";
    cleanup.artifactIdentity = DurableTemporaryIdentity { 2049, 95, 1, 0100000 };
    cleanup.cleanupHoldingIdentity = DurableTemporaryIdentity { 2049, 96, 1, 0040000 };
    RegularCommitFileVersion version;
    version.identity = *cleanup.artifactIdentity;
    version.mode = 0100644;
    version.linkCount = 1;
    version.size = 2048;
    version.modificationSeconds = 1'738'314'307;
    cleanup.artifactVersion = version;
    cleanup.ownsMarkedReplacementTemporary = true;
    installing.records = { prepared, cleanup, journalRecord(Phase::preservedRecovery, Operation::legacyUnknown, 13) };

    DurableTemporaryJournalEnvelope sections;
    sections.activeRecordingSession = nlohmann::json { { "sessionID", fixedUuid(14).string() }, { "startedAt", 760'000'000 } };
    sections.recoveryNoticeAcknowledgements = nlohmann::json::object();
    return { DurableTemporaryJournalEnvelope::encode(building).dump(), DurableTemporaryJournalEnvelope::encode(installing).dump(),
        DurableTemporaryJournalEnvelope::encode(sections).dump() };
}

Seeds automationJSONValueSeeds()
{
    AutomationJSONValue call = AutomationJSONValue::Object {
        { "projectId", fixedUuid(20).string() },
        { "operationId", "op-1" },
        { "spans", AutomationJSONValue::Array { AutomationJSONValue::Object { { "start", 0.5 }, { "end", 2 }, { "level", 1.75 } } } },
        { "label", "Café \u00e9 e\u0301 ✓" },
        { "dryRun", false },
        { "note", nullptr },
    };
    AutomationJSONValue numbers = AutomationJSONValue::Array { 0, -0.0, 128, 1e300, -2.5e-300, 9007199254740993.0, 18446744073709549568.0 };
    return { call.serialized(), numbers.serialized(), AutomationJSONValue("plain text").serialized() };
}

Seeds automationWireCommandSeeds()
{
    using enum AutomationWireCommand;
    Seeds seeds;
    for (auto command : { ping, operationStatus, editZoomAdd, editVideoAnnotateRemove, captionsCancel })
        seeds.emplace_back(rawValue(command));
    return seeds;
}

Seeds preferencesFileSeeds()
{
    test::TemporaryDirectory folder;
    UserDefaults defaults(folder / "standard.json");
    defaults.set("followCameraZoomEnabled", true);
    defaults.set("recordingCount", std::int64_t { 42 });
    defaults.set("zoomDefaultLevel", 1.525);
    defaults.set("filenameName", "Kestrovane");
    defaults.set("bookmark", DefaultsData { 0, 1, 2, 254, 255 });
    defaults.set("lastLaunch", DefaultsDate { 1'738'314'307.25 });
    defaults.set("recentColors", DefaultsArray { "#FF0000", std::int64_t { 3 }, DefaultsDictionary { { "nested", false } } });
    return { test::readFile(defaults.file()) };
}

Seeds urlSeeds()
{
    return { Url::fileUrl("/home/ann/Movies/Demo 1 (final).kestrovane").string(), Url::relativePath("Media/clip:1.mov").string(),
        Url::fileUrl("/home/ann/Movies/Demo.kestrovane").appendingPathComponent("project.json").string(),
        Url::fromString("https://user@[::1]:8080/a/./b/../c.png?x=1&y=%20#top")->string() };
}

Seeds iso8601Seeds()
{
    return { Iso8601::string(fixedInstant(), Iso8601::Fraction::none), Iso8601::string(fixedInstant(), Iso8601::Fraction::milliseconds),
        Iso8601::string(Iso8601::earliest(), Iso8601::Fraction::milliseconds), Iso8601::string(Iso8601::latest(), Iso8601::Fraction::none) };
}

Seeds uuidSeeds()
{
    return { fixedUuid(30).string(), Uuid().string() };
}

Seeds base64Seeds()
{
    const std::vector<std::uint8_t> bytes { 0, 1, 2, 3, 250, 251, 252, 253, 254, 255 };
    Seeds seeds;
    for (std::size_t length : { 0, 1, 2, 3, 10 })
        seeds.push_back(base64Encode(std::span(bytes).first(length)));
    return seeds;
}

Seeds rgbaColorSeeds()
{
    const RGBAColor colour { 0.2, 0.4, 0.8, 0.5 };
    return { colour.hexString(), "  #" + RGBAColor { 1, 0.5, 0, 1 }.hexString().substr(1) + "\n", RGBAColor::encode(colour).dump(),
        RGBAColor::encode({ 1, 1, 1, 1 }).dump() };
}

void writeSeeds(const std::filesystem::path& folder, const Seeds& seeds)
{
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("written-"))
            std::filesystem::remove(entry.path());
    }
    for (std::size_t index = 0; index < seeds.size(); ++index)
        test::writeFile(folder / ("written-" + std::to_string(index + 1)), seeds[index]);
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    // The writers that consult preferences find none: names and defaults are those of a fresh install.
    test::TemporaryDirectory configuration;
    Paths::ScopedOverrides overrides(Paths::Overrides { .configHome = configuration.path() });
    const UserDefaults preferences(configuration / "standard.json");

    writeSeeds(corpus / "project_document", projectDocumentSeeds(preferences));
    writeSeeds(corpus / "edit_draft", editDraftSeeds(preferences));
    writeSeeds(corpus / "temporary_journal", temporaryJournalSeeds());
    writeSeeds(corpus / "automation_json_value", automationJSONValueSeeds());
    writeSeeds(corpus / "automation_wire_command", automationWireCommandSeeds());
    writeSeeds(corpus / "preferences_file", preferencesFileSeeds());
    writeSeeds(corpus / "url", urlSeeds());
    writeSeeds(corpus / "iso8601", iso8601Seeds());
    writeSeeds(corpus / "uuid", uuidSeeds());
    writeSeeds(corpus / "base64", base64Seeds());
    writeSeeds(corpus / "rgba_color", rgbaColorSeeds());
    return 0;
}
