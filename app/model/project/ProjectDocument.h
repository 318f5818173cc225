#pragma once

#include "app/model/project/EditDraftOpenedBundleStamp.h"
#include "app/model/project/EditorStateSnapshot.h"
#include "app/model/project/Project.h"
#include "platform/fs/Url.h"
#include "platform/json/JsonSourceTextMembers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

class DefaultsReading;

// The content of a package's project.json: a versioned envelope around the project and the editor's
// per-document tool settings. Top-level keys this release does not know travel in the project's
// unknown fields and are written back.
struct ProjectDocument {
    // The name of the document inside a project package.
    static constexpr const char* fileName = "project.json";

    // Which package, in which state, a document was read from; never written.
    struct OpenedVersion {
        Url fileURL;
        EditDraftOpenedBundleStamp stamp;

        bool operator==(const OpenedVersion&) const = default;
    };

    // Documents whose versions reach this are refused before anything else is read.
    static constexpr std::int64_t firstUnreadableVersion = 7;
    static constexpr std::int64_t lowestWrittenVersion = 2;
    static constexpr std::array<std::string_view, 5> codingKeys {
        "formatVersion", "minReaderVersion", "videoAnnotationTimingRevision", "project", "editorState",
    };

    std::int64_t formatVersion = 1;
    std::int64_t minReaderVersion = 1;
    std::int64_t videoAnnotationTimingRevision = 2;
    Project project;
    EditorStateSnapshot editorState;
    std::optional<OpenedVersion> openedVersion;

    // The document the editor saves: both versions at what the content needs, the current timing
    // revision, and the editor state carrying the unrecognised raw values read with the project.
    static ProjectDocument forSaving(Project, EditorStateSnapshot);

    // The lowest reader version (2 to 6) that can read the project's content.
    static std::int64_t requiredReaderVersion(const Project&);
    // The reader version the project's transcript needs (2 without one); `reading` also counts a
    // transcript read from the caption-list layout.
    static std::int64_t transcriptReaderVersion(const Project&, bool reading);

    // Versions are judged first: ProjectBundleError for a document too new, then the project, the
    // annotation timing migration, TranscriptError::unsupportedSchemaVersion for a transcript the
    // stated versions cannot hold, then the editor state.
    // `preferences` names a blank project as a new one would be named.
    static ProjectDocument decode(const nlohmann::json&, const CodingPath&, const DefaultsReading& preferences,
        const ParsedJsonDocument* document = nullptr);
    static nlohmann::json encode(const ProjectDocument&, const CodingPath& = {}, StreamedJsonArrays* streamed = nullptr);

    // The document's file text, read and written without ever holding the recordings' long arrays as
    // trees of values: an hour of pointer samples then reads and writes in a fraction of a second.
    // decodeText fails as decode(parseJson(text)) does; encodeText gives exactly encode(document).dump(2):
    // keys in sorted order, two spaces per level. A text with `jsonParsingPadding` bytes of spare
    // capacity is parsed where it lies instead of being copied first.
    static ProjectDocument decodeText(const std::string& text, const DefaultsReading& preferences);
    // Where a document coded at `at` keeps the arrays that grow with a recording's length: the paths
    // a ParsedJsonDocument of text that holds it may keep aside.
    static std::vector<CodingPath> longArrayPaths(const CodingPath& at = {});
    // Which members of a document coded at `at` a ParsedJsonDocument keeps as their text: those of the
    // document and of its project that this release does not know. A future member of any size then
    // costs its text, is never built into values, and is written back byte for byte.
    static std::vector<JsonSourceTextRule> sourceTextRules(const CodingPath& at = {});
    static std::string encodeText(const ProjectDocument&);
};

}
