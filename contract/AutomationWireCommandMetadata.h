#pragma once

#include "platform/json/EnumRawValues.h"

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include <vector>

namespace kestrovane {

// How a command relates to the "projectId" request key.
enum class AutomationProjectBinding { none, optionalExactProject, optionalForInitialSelection, required };

// Whether a command yields a project.
enum class AutomationProjectOutputBinding { none, producesRequired, producesOrPending };

// How a command relates to the "jobId" request key.
enum class AutomationJobBinding { none, produces, required, requiredAndProduces };

// The kind of change a command makes. Every command that is not readOnly carries a caller-made
// "operationId", and so does "operation.status".
enum class AutomationMutationKind { readOnly, lifecycle, additiveEdit, absoluteEdit, removalEdit, filesystemWrite };

enum class AutomationWireRisk {
    screenMetadata,
    screenCapture,
    readsScreenContent,
    privacySensitive,
    readsProject,
    modifiesProject,
    modifiesExportSettings,
    readsUserPresets,
    opensUserFile,
    writesFile,
    mayOverwrite,
    controlsJob,
    readsJob,
    userVisible,
    longRunning,
    discardsOwnedCapture,
};

enum class AutomationWireTimeout { standard, discovery, long_, recordingFinalization };

bool isRetrySafe(AutomationMutationKind);
int seconds(AutomationWireTimeout);

struct AutomationWireCommandMetadata {
    AutomationProjectBinding projectBinding = AutomationProjectBinding::none;
    AutomationProjectOutputBinding projectOutputBinding = AutomationProjectOutputBinding::none;
    AutomationJobBinding jobBinding = AutomationJobBinding::none;
    AutomationMutationKind mutation = AutomationMutationKind::readOnly;
    std::vector<AutomationWireRisk> risks;
    AutomationWireTimeout timeout = AutomationWireTimeout::standard;

    int timeoutSeconds() const { return seconds(timeout); }
    bool isRetrySafe() const { return kestrovane::isRetrySafe(mutation); }

    bool operator==(const AutomationWireCommandMetadata&) const = default;

    // The six keys in field order, enumerations as raw strings; reading requires all six.
    nlohmann::ordered_json toJson() const;
    static AutomationWireCommandMetadata fromJson(const nlohmann::json&, const CodingPath& = {});
};

template<>
struct EnumRawValues<AutomationProjectBinding> {
    static constexpr std::string_view typeName = "AutomationProjectBinding";
    using enum AutomationProjectBinding;
    static constexpr RawValueCase<AutomationProjectBinding> cases[] = {
        { none, "none" },
        { optionalExactProject, "optionalExactProject" },
        { optionalForInitialSelection, "optionalForInitialSelection" },
        { required, "required" },
    };
};
template<>
struct EnumRawValues<AutomationProjectOutputBinding> {
    static constexpr std::string_view typeName = "AutomationProjectOutputBinding";
    using enum AutomationProjectOutputBinding;
    static constexpr RawValueCase<AutomationProjectOutputBinding> cases[] = {
        { none, "none" },
        { producesRequired, "producesRequired" },
        { producesOrPending, "producesOrPending" },
    };
};
template<>
struct EnumRawValues<AutomationJobBinding> {
    static constexpr std::string_view typeName = "AutomationJobBinding";
    using enum AutomationJobBinding;
    static constexpr RawValueCase<AutomationJobBinding> cases[] = {
        { none, "none" },
        { produces, "produces" },
        { required, "required" },
        { requiredAndProduces, "requiredAndProduces" },
    };
};
template<>
struct EnumRawValues<AutomationMutationKind> {
    static constexpr std::string_view typeName = "AutomationMutationKind";
    using enum AutomationMutationKind;
    static constexpr RawValueCase<AutomationMutationKind> cases[] = {
        { readOnly, "readOnly" },
        { lifecycle, "lifecycle" },
        { additiveEdit, "additiveEdit" },
        { absoluteEdit, "absoluteEdit" },
        { removalEdit, "removalEdit" },
        { filesystemWrite, "filesystemWrite" },
    };
};
template<>
struct EnumRawValues<AutomationWireRisk> {
    static constexpr std::string_view typeName = "AutomationWireRisk";
    using enum AutomationWireRisk;
    static constexpr RawValueCase<AutomationWireRisk> cases[] = {
        { screenMetadata, "screenMetadata" },
        { screenCapture, "screenCapture" },
        { readsScreenContent, "readsScreenContent" },
        { privacySensitive, "privacySensitive" },
        { readsProject, "readsProject" },
        { modifiesProject, "modifiesProject" },
        { modifiesExportSettings, "modifiesExportSettings" },
        { readsUserPresets, "readsUserPresets" },
        { opensUserFile, "opensUserFile" },
        { writesFile, "writesFile" },
        { mayOverwrite, "mayOverwrite" },
        { controlsJob, "controlsJob" },
        { readsJob, "readsJob" },
        { userVisible, "userVisible" },
        { longRunning, "longRunning" },
        { discardsOwnedCapture, "discardsOwnedCapture" },
    };
};
template<>
struct EnumRawValues<AutomationWireTimeout> {
    static constexpr std::string_view typeName = "AutomationWireTimeout";
    using enum AutomationWireTimeout;
    static constexpr RawValueCase<AutomationWireTimeout> cases[] = {
        { standard, "standard" },
        { discovery, "discovery" },
        { long_, "long" },
        { recordingFinalization, "recordingFinalization" },
    };
};

}
