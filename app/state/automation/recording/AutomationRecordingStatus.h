#pragma once

#include "app/model/project/ProjectMarker.h"
#include "app/state/automation/recording/RecordingTargetInfo.h"
#include "platform/json/CodingError.h"
#include "platform/json/EnumRawValues.h"
#include "platform/time/Iso8601.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What is being recorded right now and which project the automation session is bound to.
struct AutomationRecordingStatus {
    enum class Source { screen, device };

    bool isRecording = false;
    // Of the recorder that records; false when nothing records.
    bool isPaused = false;
    std::optional<Source> source;
    // Only during a screen recording.
    std::optional<bool> keystrokes;
    // A visible editor window that is not minimised exists.
    bool isEditorOpen = false;
    // Only during a screen recording.
    std::optional<Iso8601::Instant> startedAt;
    // Recorded content, pauses left out; absent when idle.
    std::optional<double> recordedSeconds;
    std::optional<std::vector<ProjectMarker>> markers;
    std::optional<RecordingTargetInfo> target;
    // Canonical identifiers of every open editor, minimised and hidden ones included, sorted.
    std::vector<std::string> openProjectIDs;
    std::optional<std::string> projectID;
    bool isProjectPending = false;
    bool rescuePending = false;

    // Absent fields are left out on writing and read as absent; the Boolean fields and
    // "openProjectIDs" are required. "startedAt" is the wire timestamp text.
    static AutomationRecordingStatus decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationRecordingStatus&, const CodingPath& = {});

    bool operator==(const AutomationRecordingStatus&) const = default;
};

template<>
struct EnumRawValues<AutomationRecordingStatus::Source> {
    static constexpr std::string_view typeName = "AutomationRecordingStatus.Source";
    static constexpr RawValueCase<AutomationRecordingStatus::Source> cases[] = { { AutomationRecordingStatus::Source::screen, "screen" },
        { AutomationRecordingStatus::Source::device, "device" } };
};

}
