#include "contract/AutomationWireCommandMetadata.h"

#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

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
    KeyedReader reader(json, path);
    return {
        .projectBinding = reader.decode("projectBinding", decodeEnum<AutomationProjectBinding>),
        .projectOutputBinding = reader.decode("projectOutputBinding", decodeEnum<AutomationProjectOutputBinding>),
        .jobBinding = reader.decode("jobBinding", decodeEnum<AutomationJobBinding>),
        .mutation = reader.decode("mutation", decodeEnum<AutomationMutationKind>),
        .risks = reader.decode("risks",
            [](const nlohmann::json& risks, const CodingPath& risksPath) {
                return readArray(risks, risksPath, decodeEnum<AutomationWireRisk>);
            }),
        .timeout = reader.decode("timeout", decodeEnum<AutomationWireTimeout>),
    };
}

}
