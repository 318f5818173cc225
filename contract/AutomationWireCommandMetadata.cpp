#include "contract/AutomationWireCommandMetadata.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using ContractCoding::appending;
using ContractCoding::requireMember;

template<typename Enum>
Enum readMember(const nlohmann::json& object, const char* key, const CodingPath& path)
{
    return readRawValue<Enum>(requireMember(object, key, path), appending(path, key));
}

}

KV_RAW_VALUE_TABLE(AutomationProjectBinding,
    { none, "none" },
    { optionalExactProject, "optionalExactProject" },
    { optionalForInitialSelection, "optionalForInitialSelection" },
    { required, "required" })

KV_RAW_VALUE_TABLE(AutomationProjectOutputBinding,
    { none, "none" },
    { producesRequired, "producesRequired" },
    { producesOrPending, "producesOrPending" })

KV_RAW_VALUE_TABLE(AutomationJobBinding,
    { none, "none" },
    { produces, "produces" },
    { required, "required" },
    { requiredAndProduces, "requiredAndProduces" })

KV_RAW_VALUE_TABLE(AutomationMutationKind,
    { readOnly, "readOnly" },
    { lifecycle, "lifecycle" },
    { additiveEdit, "additiveEdit" },
    { absoluteEdit, "absoluteEdit" },
    { removalEdit, "removalEdit" },
    { filesystemWrite, "filesystemWrite" })

KV_RAW_VALUE_TABLE(AutomationWireRisk,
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
    { discardsOwnedCapture, "discardsOwnedCapture" })

KV_RAW_VALUE_TABLE(AutomationWireTimeout,
    { standard, "standard" },
    { discovery, "discovery" },
    { long_, "long" },
    { recordingFinalization, "recordingFinalization" })

bool isRetrySafe(AutomationMutationKind mutation)
{
    return mutation == AutomationMutationKind::readOnly;
}

int seconds(AutomationWireTimeout timeout)
{
    switch (timeout) {
    case AutomationWireTimeout::standard:
        return 20;
    case AutomationWireTimeout::discovery:
        return 60;
    case AutomationWireTimeout::long_:
        return 120;
    case AutomationWireTimeout::recordingFinalization:
        return 1800;
    }
    return 20;
}

nlohmann::ordered_json AutomationWireCommandMetadata::toJson() const
{
    auto riskNames = nlohmann::ordered_json::array();
    for (auto risk : risks)
        riskNames.push_back(rawValue(risk));
    return {
        { "projectBinding", rawValue(projectBinding) },
        { "projectOutputBinding", rawValue(projectOutputBinding) },
        { "jobBinding", rawValue(jobBinding) },
        { "mutation", rawValue(mutation) },
        { "risks", std::move(riskNames) },
        { "timeout", rawValue(timeout) },
    };
}

AutomationWireCommandMetadata AutomationWireCommandMetadata::fromJson(const nlohmann::json& json, const CodingPath& path)
{
    const auto& object = ContractCoding::requireObject(json, path);
    AutomationWireCommandMetadata metadata;
    metadata.projectBinding = readMember<AutomationProjectBinding>(object, "projectBinding", path);
    metadata.projectOutputBinding = readMember<AutomationProjectOutputBinding>(object, "projectOutputBinding", path);
    metadata.jobBinding = readMember<AutomationJobBinding>(object, "jobBinding", path);
    metadata.mutation = readMember<AutomationMutationKind>(object, "mutation", path);
    metadata.risks = readRawValueArray<AutomationWireRisk>(requireMember(object, "risks", path), appending(path, "risks"));
    metadata.timeout = readMember<AutomationWireTimeout>(object, "timeout", path);
    return metadata;
}

}
