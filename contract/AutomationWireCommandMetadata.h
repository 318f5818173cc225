#pragma once

#include "contract/RawValueEnum.h"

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

KV_DECLARE_RAW_VALUES(AutomationProjectBinding);
KV_DECLARE_RAW_VALUES(AutomationProjectOutputBinding);
KV_DECLARE_RAW_VALUES(AutomationJobBinding);
KV_DECLARE_RAW_VALUES(AutomationMutationKind);
KV_DECLARE_RAW_VALUES(AutomationWireRisk);
KV_DECLARE_RAW_VALUES(AutomationWireTimeout);

}
