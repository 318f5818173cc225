// Writes the seed corpus of the fuzz targets with the project's own writers:
//   kv_fuzz_corpus_writer <corpus folder>
// Each target's folder gets files named "written-*", made afresh; every other file there (an input
// that once made a target fail) is kept. The seeds are the same on every run.

#include "app/model/coding/RGBAColor.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/model/project/ProjectDocument.h"
#include "app/model/recording/RecordingInputSidecar.h"
#include "app/recovery/notices/DurableRecoveryNoticeJournal.h"
#include "app/recovery/recordings/RecordingSessionJournal.h"
#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "app/recovery/rescue/RecordingRescueOperations.h"
#include "app/setup/registration/AutomationMCPRegistrationClaudeEntry.h"
#include "app/storage/drafts/EditDraftEnvelope.h"
#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"
#include "contract/AutomationJSONValue.h"
#include "contract/AutomationWireCommand.h"
#include "mcp-server/framing/Frame.h"
#include "mcp-server/protocol/JsonRpcMessage.h"
#include "platform/crypto/Base64.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/Url.h"
#include "platform/ipc/ServiceFrame.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/paths/Paths.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"
#include "services/ocr/contract/OCRImageRequest.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "tests/support/TemporaryDirectory.h"

#include <QBuffer>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>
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

Seeds strictJsonSeeds()
{
    return { R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"kestrovane_status","arguments":{}}})",
        " [1, -0, 0.5e-3, 1E+2, 18446744073709551616, -9223372036854775809, 1.7976931348623157e308, 2e-400] \n",
        R"({"s":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","nested":{"a":[{},[],null,true,false]},"\u0061":"escaped name"})",
        std::string(128, '[') + std::string(128, ']') };
}

std::string jsonRpcLine(const mcpserver::protocol::JsonRpcMessage& message)
{
    return mcpserver::protocol::encodeMessage(message) + "\n";
}

Seeds mcpStdioLineSeeds()
{
    using namespace mcpserver::protocol;
    const std::string initialize = jsonRpcLine(JsonRpcRequest { { std::int64_t { 1 } }, "initialize",
        R"({"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"agent","version":"1.0"}})" });
    const std::string initialized = jsonRpcLine(JsonRpcNotification { "notifications/initialized", std::nullopt });
    const std::string call = jsonRpcLine(JsonRpcRequest { { std::string("call-2") }, "tools/call",
        R"({"name":"kestrovane_status","arguments":{"projectId":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0"}})" });
    const std::string cancelled = jsonRpcLine(JsonRpcNotification { "notifications/cancelled", R"({"requestId":"call-2","reason":"gave up"})" });
    const std::string answer = jsonRpcLine(JsonRpcResponse { { std::int64_t { 9 } }, "{}" });
    const std::string failure = jsonRpcLine(JsonRpcErrorResponse { std::nullopt, parseErrorCode, "Parse error" });
    return { initialize + initialized + call + cancelled, answer + failure,
        // Carriage returns, a line that is no message but names its id, and one longer than the limit.
        initialize.substr(0, initialize.size() - 1) + "\r\n" + R"({"id":7,"method":5})" "\n" + std::string(1500, ' ') + "{}\n" + call,
        // The end of the stream inside a line.
        call.substr(0, call.size() / 2) };
}

class StringSink final : public mcpserver::framing::ByteWriter {
public:
    std::ptrdiff_t write(std::span<const char> bytes) override
    {
        written.append(bytes.data(), bytes.size());
        return static_cast<std::ptrdiff_t>(bytes.size());
    }
    std::string written;
};

std::string frames(const std::vector<std::string>& payloads)
{
    StringSink sink;
    for (const auto& payload : payloads)
        mcpserver::framing::write(sink, payload, 65536);
    return sink.written;
}

Seeds bridgeResponseSeeds()
{
    const std::string contract = R"({"id":"1","ok":true,"payload":{"contractVersion":"1","implementationVersion":"1.2.3","tools":[]}})";
    const std::string call = R"({"id":"2","ok":true,"payload":{"response":{"ok":true,"n":123456789012345678901234567890},"isError":false}})";
    const std::string failed = R"({"id":"3","ok":false,"payload":null,"error":{"code":"outcome_unknown","message":"The call may have run.",)"
                               R"("details":"Inspect first.","identity":{"operationId":"op-1","projectId":null,"jobId":"job-2"}}})";
    const std::string acknowledged = R"({"id":"4","ok":true,"payload":{}})";
    const std::string unacknowledged = R"({"id":"5","ok":true})";
    return { frames({ contract, call }), frames({ failed, acknowledged, unacknowledged }),
        // A header that announces more than follows.
        frames({ call }).substr(0, 40) };
}

std::string requestLine(nlohmann::json request)
{
    return request.dump() + "\n";
}

Seeds automationRequestSeeds()
{
    const std::string project = fixedUuid(60).string();
    return { requestLine({ { "cmd", "ping" } }),
        requestLine({ { "cmd", rawValue(AutomationWireCommand::operationStatus) }, { "operationId", fixedUuid(61).string() } }),
        requestLine({ { "cmd", rawValue(AutomationWireCommand::editZoomAdd) }, { "operationId", fixedUuid(62).string() }, { "projectId", project },
            { "start", 0.5 }, { "end", 2 }, { "level", 1.75 } }),
        requestLine({ { "cmd", rawValue(AutomationWireCommand::projectOpen) }, { "path", "/home/ann/Movies/Demo.kestrovane" } }),
        requestLine({ { "cmd", rawValue(AutomationWireCommand::captionsGenerate) }, { "operationId", fixedUuid(63).string() },
            { "projectId", project }, { "jobId", fixedUuid(64).string() } }) };
}

// A package's layout lines, an empty line, then its "project.json".
std::string packageInput(const std::vector<std::string>& entries, const std::string& document)
{
    std::string input;
    for (const auto& entry : entries)
        input += entry + "\n";
    return input + "\n" + document;
}

Seeds projectPackageSeeds(const DefaultsReading& preferences)
{
    Project project = fixedProject(Url::relativePath("media/Demo recording.mov"), 4, preferences, 70);
    project.look.canvasCustomBackgroundURLs = { Url::relativePath("backgrounds/sky.png"), Url::relativePath("backgrounds/sea.png") };
    project.look.canvasCustomBackgroundURL = project.look.canvasCustomBackgroundURLs.front();
    const std::string document = ProjectDocument::encodeText(ProjectDocument::forSaving(project, EditorStateSnapshot {}));
    return { packageInput({ "media/Demo recording.mov", "backgrounds/sky.png", "backgrounds/sea.png" }, document),
        packageInput({ "media/Demo recording.mov", "media/extra.mov", "backgrounds/sky.png", "backgrounds/sea.png -> ../media/extra.mov",
                         "Notes.txt", "media/folder/" }, document),
        packageInput({ "media/", "backgrounds/", "cache/" }, ProjectDocument::encodeText(blankDocument(preferences))) };
}

Seeds rescueManifestSeeds()
{
    const RecordingRescueManifest crash { fixedInstant(), "launch-crash-orphan", { "Segment 1.mov", "Segment 1.input.jsonl", "Segment 2.mov" },
        "1.4.0", "140" };
    const RecordingRescueManifest unknown { Iso8601::earliest(), "edit-draft-discard", {}, RecordingRescueManifest::unknownText,
        RecordingRescueManifest::unknownText };
    return { crash.encoded(), unknown.encoded() };
}

Seeds sessionJournalSeeds()
{
    test::TemporaryDirectory folder;
    const auto file = folder / RecordingSessionJournal::defaultFilename;
    const RecordingSessionJournal journal(file, nullptr, ApplicationBundleInfo { "1.4.0", "140" });
    journal.overwriteIfMatching({ fixedUuid(80), 760'000'000.5, 760'000'042.25,
        { "/home/ann/.local/share/Kestrovane/Recordings/Segment 1.mov", "/home/ann/.local/share/Kestrovane/Recordings/Segment 2.mov" },
        "1.4.0", "140" });
    return { test::readFile(file) };
}

Seeds inputSidecarSeeds()
{
    namespace Sidecar = RecordingInputSidecar;
    Sidecar::Header header { 60, 1920, 1080, 1920, 1080, 1080, false, false, 2, 10 };
    std::vector<Sidecar::Record> records;
    for (int index = 0; index < 12; ++index)
        records.emplace_back(HostTimeCursorSample { 1000 + index / 30.0, 0.4 + index * 0.01, 0.5, index >= 4 && index < 8, CursorKind::pointer });
    records.emplace_back(Sidecar::Keystroke { 1000.2, 0, 0x100, "A" });
    records.emplace_back(CursorVideoSegmentTiming { 1000, 1000.4, 0.4, { { 1000, 0 }, { 1000.2, 0.2 }, { 1000.4, 0.4 } } });
    const std::string headerLine = *Sidecar::encode(Sidecar::headerLine(header));
    Sidecar::Line newer = Sidecar::headerLine(header);
    newer.v = Sidecar::formatVersion + 1;
    return { headerLine + Sidecar::encode(records), *Sidecar::encode(newer) + Sidecar::encode(records),
        // Lines that are skipped: not JSON, not an object, of no kind.
        headerLine + "not json\n[1,2]\n{\"t\":\"?\"}\n" + Sidecar::encode(records) };
}

std::string encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        throw std::runtime_error(std::string("cannot encode the seed picture as ") + format);
    return bytes.toStdString();
}

Seeds imageImportSeeds()
{
    QImage picture(12, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 20, y * 30, 128, x < 6 ? 255 : 128));
    }
    return { encodedImage(picture, "PNG"), encodedImage(picture.convertToFormat(QImage::Format_RGB32), "JPEG"),
        encodedImage(picture, "BMP") };
}

Seeds movieProbeSeeds()
{
    test::TemporaryDirectory folder;
    test::GeneratedClip clip { .width = 16, .height = 16, .frameTimes = test::evenFrameTimes(0.2, 10), .paint = {} };
    test::writeClip(folder / "clip.mov", clip);
    test::writeEmptyVideoClip(folder / "empty.mov");
    test::writeAudioOnlyClip(folder / "audio.mov", 0.1);
    return { test::readFile(folder / "clip.mov"), test::readFile(folder / "empty.mov"), test::readFile(folder / "audio.mov") };
}

// Claude Code's file as the system writes it, with the direct entry and Claude Code's own members.
std::string claudeFile(const nlohmann::json& servers)
{
    nlohmann::json file { { "numStartups", 42 }, { "autoUpdates", false }, { "userID", "https://example.com/u/1" },
        { "projects", { { "/home/ann/src/app", { { "allowedTools", nlohmann::json::array() }, { "lastCost", 0.125 } } } } } };
    file["mcpServers"] = servers;
    return AutomationMCPRegistration::claudeConfigurationData(file, std::nullopt);
}

nlohmann::json claudeEntry(const std::string& command)
{
    return { { "type", "stdio" }, { "command", command }, { "args", { "mcp" } } };
}

Seeds claudeMCPEntrySeeds()
{
    nlohmann::json withEnvironment = claudeEntry("/usr/local/bin/kestrovane");
    withEnvironment["env"] = nlohmann::json::object();
    const nlohmann::json other { { "type", "stdio" }, { "command", "/usr/bin/node" }, { "args", { "/opt/server.js" } } };
    return { claudeFile({ { "kestrovane", claudeEntry("/usr/local/bin/kestrovane") }, { "other", other } }),
        claudeFile({ { "kestrovane", withEnvironment } }),
        // Compact, in Claude Code's own order, with an entry that is not the system's.
        nlohmann::json { { "mcpServers", { { "kestrovane", claudeEntry("/usr/local/bin//kestrovane") } } }, { "a", "\u00e9" } }.dump() };
}

Seeds registrationJSONStructureSeeds()
{
    return { claudeFile({ { "kestrovane", claudeEntry("/usr/local/bin/kestrovane") } }),
        R"({"a": [1, -2.5e+3, true, false, null, "x\n\u00e9\ud83d\ude00"], "b": {}, "\u0062\u0303": {"b\u0303": 1}})",
        // Numbers only the check passes, and a name repeated through an escape.
        " [+5, 007, .5, 5., 1e400] \r\n", R"({"a": 1, "\u0061": 2})",
        std::string(128, '[') + "1" + std::string(128, ']'), std::string(129, '[') + std::string(129, ']') };
}

// Codex's file with the system's table among other tables, as Codex and the system write them.
Seeds codexConfigurationSeeds()
{
    const std::string head = "model = \"o3\"\napproval_policy = \"on-request\"\n\n[mcp_servers.other]\ncommand = \"npx\"\n"
                             "args = [\"-y\", \"server\"]\n\n";
    const std::string table = "[mcp_servers.kestrovane]\ncommand = \"/usr/local/bin/kestrovane\"\nargs = [\"mcp\"]\n";
    const std::string tail = "\n[profiles.fast]\nmodel = \"o4-mini\" # quick\nnotes = 'a # b'\n";
    std::string crlf;
    for (char byte : head + table + tail)
        crlf += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    return { head + table + tail,
        head + "[ mcp_servers . \"kestrovane\" ]\nenabled = true\n\n# mine\nargs = [ \"mcp\" ]\ncommand = \"/usr/local/bin/kestrovane\"\n" + tail,
        head + table + "[mcp_servers.kestrovane.env]\nTOKEN = \"a\"\n" + tail,
        "mcp_servers.kestrovane.command = \"x\"\n[marketplaces.kestrovane-local]\nsource_type = \"local\"\ninstructions = \"\"\"\nbe brief\n\"\"\"\n",
        crlf, "\xEF\xBB\xBF" + table };
}

Seeds stylePresetSeeds()
{
    const UserStylePreset plain { fixedUuid(3), "Style 1", {}, 757'000'000.25, 757'000'100.5 };
    UserStylePreset bright = plain;
    bright.id = fixedUuid(4);
    bright.name = "Bright \u00e9";
    bright.snapshot.cursorEnabled = false;
    bright.snapshot.cursorScale = 1.5;
    return { nlohmann::json::array({ UserStylePreset::encode(plain) }).dump(),
        nlohmann::json::array({ UserStylePreset::encode(plain), UserStylePreset::encode(bright) }).dump() };
}

Seeds recoveryNoticeJournalSeeds()
{
    test::TemporaryDirectory folder;
    const auto file = folder / DurableRecoveryNoticeJournal::defaultFilename;
    const DurableRecoveryNoticeJournal journal(file, nullptr);
    journal.report({ "/home/ann/Videos/Kestrovane/Kestrovane Recording 1.mov" }, 757'000'000);
    Seeds seeds { test::readFile(file) };
    journal.report({ "/home/ann/b.mov", "/home/ann/a.mov", "/home/ann/a.mov" }, 757'000'010.5);
    journal.acknowledge("notice-1", std::vector<std::uint8_t>(DurableRecoveryNoticeJournal::fingerprintBytes, 7), 757'000'020,
        [](const DurableRecoveryNoticeJournal::Payload&) {});
    seeds.push_back(test::readFile(file));
    return seeds;
}

Seeds recoveryOwnershipSeeds()
{
    test::TemporaryDirectory folder;
    const auto file = folder / RecordingRecoveryOwnershipLedger::defaultFilename;
    const RecordingRecoveryOwnershipLedger ledger(file, std::make_shared<UserDefaults>(folder / "recovery.json"), nullptr);
    ledger.protectPendingRetrySources({ "/home/ann/.local/share/Kestrovane/TemporaryRecordings/Segment 1.mov" });
    Seeds seeds { test::readFile(file) };
    ledger.protectPendingRetrySources({ "/private/var/folders/a.mov", "/home/ann/b.mov" });
    ledger.protectUnsavedEditorSource("/home/ann/Videos/Kestrovane Recording 2.mov");
    ledger.protectUnsavedEditorSource("/home/ann/Videos/Kestrovane Recording 2.mov");
    seeds.push_back(test::readFile(file));
    return seeds;
}

// Frames of both services' requests, as the application writes them on a service link.
Seeds serviceFrameSeeds()
{
    int ends[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("no socket pair");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 200));
    const std::string png = encodedImage(picture, "PNG");
    const OCRImageRequest image(std::vector<std::uint8_t>(png.begin(), png.end()), 4096);
    const TranscriptionJobRequest job("job-1", "/home/ann/.local/share/Kestrovane/Models/ggml-base.bin", "/run/user/1000/kestrovane/a.pcm",
        16000, "en", "ja", { "Kestrovane", "PipeWire" });
    ServiceFrame::write(ends[0], nlohmann::json::parse(image.encode().dump()));
    ServiceFrame::write(ends[0], nlohmann::json::parse(job.encode().dump()));
    ::close(ends[0]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t count; (count = ::read(ends[1], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[1]);
    return { bytes };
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
    writeSeeds(corpus / "strict_json", strictJsonSeeds());
    writeSeeds(corpus / "mcp_stdio_line", mcpStdioLineSeeds());
    writeSeeds(corpus / "bridge_response", bridgeResponseSeeds());
    writeSeeds(corpus / "automation_request", automationRequestSeeds());
    writeSeeds(corpus / "project_package", projectPackageSeeds(preferences));
    writeSeeds(corpus / "rescue_manifest", rescueManifestSeeds());
    writeSeeds(corpus / "session_journal", sessionJournalSeeds());
    writeSeeds(corpus / "input_sidecar", inputSidecarSeeds());
    writeSeeds(corpus / "image_import", imageImportSeeds());
    writeSeeds(corpus / "movie_probe", movieProbeSeeds());
    writeSeeds(corpus / "registration_json_structure", registrationJSONStructureSeeds());
    writeSeeds(corpus / "claude_mcp_entry", claudeMCPEntrySeeds());
    writeSeeds(corpus / "codex_configuration", codexConfigurationSeeds());
    writeSeeds(corpus / "style_presets", stylePresetSeeds());
    writeSeeds(corpus / "recovery_notice_journal", recoveryNoticeJournalSeeds());
    writeSeeds(corpus / "recovery_ownership", recoveryOwnershipSeeds());
    writeSeeds(corpus / "service_frame", serviceFrameSeeds());
    return 0;
}
