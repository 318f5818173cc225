#include "app/storage/drafts/EditDraftEnvelope.h"

#include "app/model/project/ProjectMarker.h"
#include "app/storage/bundle/ApplicationBundleInfo.h"
#include "platform/crypto/Base64.h"
#include "platform/fs/Url.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/JsonText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

std::uint64_t decodeUInt64(const nlohmann::json& value, const CodingPath& path)
{
    return readUInt64(value, path);
}

std::vector<std::uint8_t> decodeBytes(const nlohmann::json& value, const CodingPath& path)
{
    if (auto bytes = base64Decode(readString(value, path)))
        return *bytes;
    throw CodingError(CodingError::Kind::dataCorrupted, path, "Encountered Data is not valid Base64.");
}

void writeUInt64IfPresent(KeyedWriter& writer, std::string_view key, const std::optional<std::uint64_t>& value)
{
    if (value)
        writer.writeUInt64(key, *value);
}

nlohmann::json encodeOrigin(const EditDraftEnvelope::Origin& origin, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("filePath", origin.filePath);
    if (origin.baseFingerprint)
        writer.writeString("baseFingerprint", base64Encode(*origin.baseFingerprint));
    writeUInt64IfPresent(writer, "parentDevice", origin.parentDevice);
    writeUInt64IfPresent(writer, "parentInode", origin.parentInode);
    writeUInt64IfPresent(writer, "device", origin.device);
    writeUInt64IfPresent(writer, "inode", origin.inode);
    return object;
}

EditDraftEnvelope::Origin decodeOrigin(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        reader.readString("filePath"),
        reader.decodeIfPresent("baseFingerprint", decodeBytes),
        reader.decodeIfPresent("parentDevice", decodeUInt64),
        reader.decodeIfPresent("parentInode", decodeUInt64),
        reader.decodeIfPresent("device", decodeUInt64),
        reader.decodeIfPresent("inode", decodeUInt64),
    };
}

nlohmann::json encodeMedia(const EditDraftEnvelope::Media& media, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeBool("isTemporaryRecording", media.isTemporaryRecording);
    writer.writeString("path", media.path);
    writer.writeString("role", media.role);
    return object;
}

EditDraftEnvelope::Media decodeMedia(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readString("role"), reader.readString("path"), reader.readBool("isTemporaryRecording") };
}

// The lenient reading of one "media" element: whatever is not of the expected type is absent.
EditDraftEnvelope::ProtectionProbe::ProbeMedia probeMedia(const nlohmann::json& element)
{
    EditDraftEnvelope::ProtectionProbe::ProbeMedia media;
    if (!element.is_object())
        return media;
    if (auto path = element.find("path"); path != element.end() && path->is_string())
        media.path = path->get<std::string>();
    if (auto flag = element.find("isTemporaryRecording"); flag != element.end() && flag->is_boolean())
        media.isTemporaryRecording = flag->get<bool>();
    return media;
}

}

std::string EditDraftEnvelope::encode(const EditDraftEnvelope& envelope)
{
    // nlohmann's default object keeps its keys in a std::map: byte order, which for UTF-8 is code
    // point order, at every level, the document's included.
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeInt64("schemaVersion", envelope.schemaVersion);
    writer.encode("draftID", envelope.draftID, Uuid::encode);
    writer.encode("sessionID", envelope.sessionID, Uuid::encode);
    writer.encode("writtenAt", envelope.writtenAt, encodeDocumentDate);
    writer.writeString("appVersion", envelope.appVersion);
    writer.writeString("build", envelope.build);
    // The recordings' long arrays are written straight into the text, never held as trees.
    StreamedJsonArrays streamed;
    writer.encode("document", envelope.document, [&](const ProjectDocument& document, const CodingPath& path) { return ProjectDocument::encode(document, path, &streamed); });
    writer.encodeIfPresent("origin", envelope.origin, encodeOrigin);
    writer.writeJson("media", encodeArray(envelope.media, writer.pathFor("media"), encodeMedia));
    if (envelope.screenshotImageName)
        writer.writeString("screenshotImageName", *envelope.screenshotImageName);
    try {
        return compactJsonText(object, streamed);
    } catch (const nlohmann::json::exception& error) {
        // Text that is not UTF-8 cannot be written as JSON.
        throw CodingError(CodingError::Kind::invalidValue, {}, error.what());
    }
}

EditDraftEnvelope EditDraftEnvelope::decode(std::string_view bytes, const DefaultsReading& preferences)
{
    ParsedJsonDocument parsed(bytes, ProjectDocument::longArrayPaths({ "document" }), defaultMaximumJsonDepth, 0,
        ProjectDocument::sourceTextRules({ "document" }));
    KeyedReader reader(parsed.value());
    // Braced initialisation reads the members in this order, so the first defect found is reported.
    return EditDraftEnvelope {
        reader.readInt64("schemaVersion"),
        reader.decode("draftID", Uuid::decode),
        reader.decode("sessionID", Uuid::decode),
        reader.decode("writtenAt", decodeDocumentDate),
        reader.readString("appVersion"),
        reader.readString("build"),
        reader.decode("document", [&](const nlohmann::json& member, const CodingPath& path) {
            return ProjectDocument::decode(member, path, preferences, &parsed);
        }),
        reader.decodeIfPresent("origin", decodeOrigin),
        reader.decode("media", [](const nlohmann::json& member, const CodingPath& path) { return readArray(member, path, decodeMedia); }),
        reader.readStringIfPresent("screenshotImageName"),
    };
}

EditDraftEnvelope::ProtectionProbe EditDraftEnvelope::ProtectionProbe::decode(std::string_view bytes)
{
    // The recordings' long arrays are parsed but never built into values: the probe does not read them.
    ParsedJsonDocument parsed(bytes, ProjectDocument::longArrayPaths({ "document" }), defaultMaximumJsonDepth, 0,
        ProjectDocument::sourceTextRules({ "document" }));
    const nlohmann::json& value = parsed.value();
    if (!value.is_object())
        throwTypeMismatch("Dictionary<String, Any>", value, {});

    ProtectionProbe probe;
    if (auto version = value.find("schemaVersion"); version != value.end()) {
        try {
            probe.schemaVersion = readInt64(*version);
        } catch (const CodingError&) {
        }
    }
    if (auto draftID = value.find("draftID"); draftID != value.end() && draftID->is_string())
        probe.draftID = Uuid::fromString(draftID->get<std::string>());
    if (auto media = value.find("media"); media != value.end() && media->is_array()) {
        for (const auto& element : *media) {
            auto entry = probeMedia(element);
            if (entry.path && entry.isTemporaryRecording.value_or(false))
                probe.temporaryRecordingPaths.push_back(*entry.path);
        }
    }
    return probe;
}

std::string EditDraftEnvelope::displayName(const DefaultsReading& preferences) const
{
    if (origin) {
        std::string name = Url::fileUrl(origin->filePath).lastPathComponentDeletingExtension();
        if (!name.empty())
            return name;
    }
    return document.project.resolvedName(preferences);
}

std::vector<std::string> EditDraftEnvelope::temporaryRecordingPaths() const
{
    std::vector<std::string> paths;
    for (const auto& entry : media) {
        if (entry.isTemporaryRecording)
            paths.push_back(entry.path);
    }
    return paths;
}

std::string EditDraftEnvelope::currentAppVersion(const ApplicationBundleInfo& info)
{
    return info.shortVersionString.value_or("unknown");
}

std::string EditDraftEnvelope::currentAppVersion()
{
    return currentAppVersion(ApplicationBundleInfo::main());
}

std::string EditDraftEnvelope::currentBuild(const ApplicationBundleInfo& info)
{
    return info.bundleVersion.value_or("unknown");
}

std::string EditDraftEnvelope::currentBuild()
{
    return currentBuild(ApplicationBundleInfo::main());
}

}
