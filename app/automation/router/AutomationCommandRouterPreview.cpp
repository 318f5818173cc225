#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/ledgers/AutomationPreviewRenderer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace kestrovane::AutomationCommandRouter {

namespace {

// The reply of a preview that worked; "export" is left out when the settings cannot be written.
nlohmann::json previewSuccessPayload(const AutomationPreviewResult& preview)
{
    nlohmann::json reply { { "ok", true }, { "projectId", preview.projectID.string() }, { "previewPath", preview.previewPath },
        { "width", preview.width }, { "height", preview.height }, { "at", preview.at }, { "mimeType", preview.mimeType },
        { "imageBase64", preview.imageBase64 } };
    try {
        auto exportSettings = nlohmann::json::parse(AutomationProjectInfo::ExportInfo::encode(preview.exportInfo).dump());
        if (exportSettings.is_object())
            reply["export"] = std::move(exportSettings);
    } catch (...) {
        // The frame is what the agent asked for; a reply without the settings still carries it.
    }
    return reply;
}

void logPreviewSuccess(const AutomationPreviewResult& preview)
{
    char at[64];
    std::snprintf(at, sizeof at, "%f", preview.at);
    logger().info("[auto] project.preview OK — " + std::to_string(preview.width) + "x" + std::to_string(preview.height) + " at=" + at);
}

}

void previewCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    std::optional<double> at;
    std::optional<double> maxWidth;
    try {
        at = optionalNumberArgument(object, "at");
        maxWidth = optionalNumberArgument(object, "maxWidth");
    } catch (...) {
        return completion(previewFailure(std::current_exception()));
    }
    if (at && (!std::isfinite(*at) || *at < 0))
        return completion(json({ { "ok", false }, { "code", "preview_invalid_argument" },
            { "error", "\"at\" must be a number of timeline seconds, 0 or greater" }, { "details", std::string(previewReadOnlyDetails) } }));
    handlers.automationRenderedPreview(at, maxWidth, [completion = std::move(completion)](AutomationHandlerResult<AutomationPreviewResult> result) {
        try {
            const auto preview = result.take();
            logPreviewSuccess(preview);
            completion(json(previewSuccessPayload(preview)));
        } catch (...) {
            logger().error("[auto] project.preview FAILED", { privateField("error", errorDescription(std::current_exception())) });
            completion(previewFailure(std::current_exception()));
        }
    });
}

}
