#include "app/model/project/ProjectDocument.h"

#include "app/model/annotations/VideoAnnotationTimingMigration.h"
#include "app/model/captions/TranscriptError.h"
#include "app/model/coding/PersistedUnknownFields.h"
#include "app/model/project/ProjectBundleError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/json/ParsedJsonDocument.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::optional<std::int64_t> readVersion(const KeyedReader& reader, std::string_view key)
{
    return reader.decodeIfPresent(key, [](const nlohmann::json& value, const CodingPath& path) { return readInt64(value, path); });
}

std::int64_t annotationReaderVersion(const Project& project)
{
    bool needsTimedAnnotations = std::any_of(project.annotations.begin(), project.annotations.end(),
        [](const Annotation& annotation) { return annotation.videoTiming || std::holds_alternative<Annotation::Mosaic>(annotation.kind); });
    return needsTimedAnnotations ? 5 : ProjectDocument::lowestWrittenVersion;
}

// The steps of the transcript's own reader version; `reading` adds the layout it was read from.
std::int64_t transcriptVersion(const TranscriptDocument& transcript, bool reading)
{
    if (!transcript.legacyEdits())
        return 6;
    const auto& pending = transcript.pendingRecognition();
    if (pending && pending->hasWordTimings())
        return 6;
    if (reading && transcript.decodedSchemaVersion() == TranscriptDocument::captionListSchemaVersion)
        return 6;
    const TranscriptSource& source = transcript.recognition().source();
    if (source.audioTrackIDs().size() > 1 || (pending && !(pending->recognition().source() == source)))
        return 4;
    return 3;
}

}

std::int64_t ProjectDocument::transcriptReaderVersion(const Project& project, bool reading)
{
    return project.transcript ? transcriptVersion(*project.transcript, reading) : lowestWrittenVersion;
}

std::int64_t ProjectDocument::requiredReaderVersion(const Project& project)
{
    return std::max(annotationReaderVersion(project), transcriptReaderVersion(project, false));
}

ProjectDocument ProjectDocument::forSaving(Project project, EditorStateSnapshot editorState)
{
    std::int64_t version = requiredReaderVersion(project);
    editorState.unknownRawValues = project.unknownFields.editorStateRawValues;
    return { version, version, VideoAnnotationTimingMigration::currentRevision, std::move(project), std::move(editorState), std::nullopt };
}

ProjectDocument ProjectDocument::decode(const nlohmann::json& value, const CodingPath& path, const DefaultsReading& preferences,
    const ParsedJsonDocument* document)
{
    KeyedReader reader(value, path);
    std::int64_t formatVersion = readVersion(reader, "formatVersion").value_or(1);
    std::int64_t minReaderVersion = readVersion(reader, "minReaderVersion").value_or(1);
    if (minReaderVersion >= firstUnreadableVersion)
        throw ProjectBundleError::unsupportedReaderVersion(minReaderVersion);
    if (formatVersion >= firstUnreadableVersion)
        throw ProjectBundleError::unsupportedFormatVersion(formatVersion);

    Project project = reader.decode("project", [&](const nlohmann::json& member, const CodingPath& memberPath) {
        return Project::decode(member, memberPath, preferences, document);
    });
    auto timingRevision = readVersion(reader, "videoAnnotationTimingRevision");
    if (!timingRevision || *timingRevision < VideoAnnotationTimingMigration::currentRevision)
        project.annotations = VideoAnnotationTimingMigration::migrated(project.annotations, project.clips);

    if (project.transcript) {
        std::int64_t needed = transcriptReaderVersion(project, true);
        if (formatVersion < needed || minReaderVersion < needed)
            throw TranscriptError(TranscriptError::Kind::unsupportedSchemaVersion);
    }

    auto editorState = reader.decodeIfPresent("editorState", EditorStateSnapshot::decode).value_or(EditorStateSnapshot {});
    project.unknownFields.editorStateRawValues = editorState.unknownRawValues;
    project.unknownFields.document = PersistedUnknownFields::decode(reader, codingKeys, document);
    return { formatVersion, minReaderVersion, VideoAnnotationTimingMigration::currentRevision, std::move(project), std::move(editorState), std::nullopt };
}

nlohmann::json ProjectDocument::encode(const ProjectDocument& document, const CodingPath& path, StreamedJsonArrays* streamed)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeInt64("formatVersion", document.formatVersion);
    writer.writeInt64("minReaderVersion", document.minReaderVersion);
    writer.writeInt64("videoAnnotationTimingRevision", document.videoAnnotationTimingRevision);
    writer.encode("project", document.project, [&](const Project& project, const CodingPath& memberPath) { return Project::encode(project, memberPath, streamed); });
    writer.encode("editorState", document.editorState, EditorStateSnapshot::encode);
    PersistedUnknownFields::encode(document.project.unknownFields.document, writer, codingKeys, streamed);
    return object;
}

std::vector<CodingPath> ProjectDocument::longArrayPaths(const CodingPath& at)
{
    const CodingPath withinDocument[] = { { "project", "cursorRecording", "samples" }, { "project", "keystrokeRecording", "events" } };
    std::vector<CodingPath> paths;
    for (const auto& path : withinDocument) {
        CodingPath& full = paths.emplace_back(at);
        full.insert(full.end(), path.begin(), path.end());
    }
    return paths;
}

std::vector<JsonSourceTextRule> ProjectDocument::sourceTextRules(const CodingPath& at)
{
    CodingPath project = at;
    project.emplace_back("project");
    return { PersistedUnknownFields::sourceTextRule(at, codingKeys), PersistedUnknownFields::sourceTextRule(project, Project::codingKeys) };
}

ProjectDocument ProjectDocument::decodeText(const std::string& text, const DefaultsReading& preferences)
{
    ParsedJsonDocument document(text, longArrayPaths(), defaultMaximumJsonDepth, text.capacity() - text.size(), sourceTextRules());
    return decode(document.value(), {}, preferences, &document);
}

std::string ProjectDocument::encodeText(const ProjectDocument& document)
{
    StreamedJsonArrays streamed;
    return prettyJsonText(encode(document, {}, &streamed), streamed);
}

}
