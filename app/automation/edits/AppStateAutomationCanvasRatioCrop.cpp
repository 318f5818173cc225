#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <cmath>

namespace kestrovane {

namespace {

using Names = std::vector<std::string>;

std::string joined(const Names& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The first of the names that the text matches once trimmed, letter case aside.
std::optional<std::string> matchingName(std::string_view text, const Names& names)
{
    const auto wanted = lowercasedEnglishPOSIX(trimmedWhitespaceAndNewlines(text));
    for (const auto& name : names) {
        if (lowercasedEnglishPOSIX(name) == wanted)
            return name;
    }
    return std::nullopt;
}

// Shows the text exactly as it came, so an agent sees what it sent rather than what was compared.
std::string gotSuffix(std::string_view text)
{
    return " (got " + std::string(text) + ")";
}

bool isSourceAspectRatioKnown(const EditorViewModel& editor)
{
    const auto& ratio = *editor.sourceAspectRatio;
    return ratio && std::isfinite(*ratio) && *ratio > 0;
}

std::string rectText(const AutomationRectInfo& rect)
{
    return "(" + NumberText::shortest(rect.x) + ", " + NumberText::shortest(rect.y) + ", " + NumberText::shortest(rect.width) + ", "
        + NumberText::shortest(rect.height) + ")";
}

Names presetsWithRatio()
{
    Names names;
    for (const auto& name : AutomationMCPToolSchemas::aspectPresets()) {
        if (const auto preset = enumFromRawValue<ExportPreset>(name); preset && aspectRatio(*preset))
            names.push_back(name);
    }
    return names;
}

// The aspect is a coalesced setting, filed after the editor's usual delay; filing it now keeps it
// inside the command's one step rather than as a step of its own later.
void fileCoalescedChangesNow(EditorViewModel& editor)
{
    editor.flushPendingEditorSnapshotUndos();
}

std::string mediaKindText(const EditorViewModel& editor)
{
    return std::string(rawValue(editor.project->mediaKind));
}

}

ExportPreset AppStateAutomation::automationAspectPreset(const std::string& text)
{
    const auto& names = AutomationMCPToolSchemas::aspectPresets();
    if (const auto name = matchingName(text, names)) {
        if (const auto preset = enumFromRawValue<ExportPreset>(*name))
            return *preset;
    }
    throw AutomationCommandError::editFailed("\"preset\" must be one of: " + joined(names) + gotSuffix(text));
}

AutomationAspectFit AppStateAutomation::automationAspectFit(const std::optional<std::string>& text)
{
    if (!text)
        return AutomationAspectFit::contain;
    const auto& names = AutomationMCPToolSchemas::aspectFits();
    if (const auto name = matchingName(*text, names))
        return *enumFromRawValue<AutomationAspectFit>(*name);
    throw AutomationCommandError::editFailed("\"fit\" must be one of: " + joined(names) + gotSuffix(*text));
}

void AppStateAutomation::automationSetAspect(const std::optional<std::string>& preset, const std::optional<std::string>& fit,
    AutomationHandlerCompletion<AutomationProjectInfo> completion)
{
    using Result = AutomationHandlerResult<AutomationProjectInfo>;
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    automationEditorViewModel([weakState, preset, fit, completion](AutomationHandlerResult<EditorViewModel*> outcome) {
        try {
            auto* editor = outcome.take();
            auto state = weakState.lock();
            if (!state || !editor)
                throw AutomationCommandError::noEditor();
            if (state->automationAspectFit(fit) == AutomationAspectFit::contain)
                return completion(Result::success(state->automationSetAspect(preset, fit, *editor)));
            auto weakEditor = editor->weak_from_this();
            state->automationAwaitSourceAspectRatio(*editor, sourceAspectRatioAttempts, sourceAspectRatioInterval,
                [weakState, weakEditor, preset, fit, completion](AutomationHandlerResult<AutomationDone>) {
                    try {
                        auto state = weakState.lock();
                        auto editor = weakEditor.lock();
                        if (!state || !editor)
                            throw AutomationCommandError::noEditor();
                        completion(Result::success(state->automationSetAspect(preset, fit, *editor)));
                    } catch (...) {
                        completion(Result::failure(std::current_exception()));
                    }
                });
        } catch (...) {
            completion(Result::failure(std::current_exception()));
        }
    });
}

AutomationProjectInfo AppStateAutomation::automationSetAspect(const std::optional<std::string>& presetText, const std::optional<std::string>& fitText,
    EditorViewModel& editor)
{
    const auto& received = presetText ? *presetText : std::string();
    const auto preset = automationAspectPreset(received);
    if (automationAspectFit(fitText) == AutomationAspectFit::contain) {
        editor.performAsSingleUndoStep([&] {
            editor.look().applyAspectPreset(preset);
            fileCoalescedChangesNow(editor);
        });
        return automationProjectInfo(editor);
    }
    const auto ratio = aspectRatio(preset);
    if (!ratio)
        throw AutomationCommandError::editFailed("\"fit\": \"cover\" needs a preset with a fixed ratio to crop to, and " + received
            + " follows the source instead. Use one of: " + joined(presetsWithRatio()) + ", or leave \"fit\" out to keep the whole picture");
    if (editor.project->mediaKind != MediaKind::video)
        throw AutomationCommandError::editFailed("\"fit\": \"cover\" crops the source, which needs a video project; this is a " + mediaKindText(editor)
            + " project. A screenshot crop rewrites the image pixels instead of storing a rect, so frame a still with shot {area} / shot "
              "{windowArea} and set the canvas shape with \"preset\" alone");
    if (!isSourceAspectRatioKnown(editor))
        throw AutomationCommandError::editFailed("this project's source size is not known yet, so \"fit\": \"cover\" cannot be turned into a crop: "
                                                 "the metrics land a moment after the editor opens, so retry, or set the canvas with \"preset\" "
                                                 "alone and send edit.crop yourself");
    editor.performAsSingleUndoStep([&] {
        editor.crop().applyHeadlessVideoCrop(std::nullopt, HeadlessCropRatio::fixed(*ratio));
        editor.look().applyAspectPreset(preset);
        fileCoalescedChangesNow(editor);
    });
    return automationProjectInfo(editor);
}

// Every pause is a fresh post on the executor, so the main thread goes on registering the editor's
// metrics meanwhile; the wait itself never blocks it.
void AppStateAutomation::automationAwaitSourceAspectRatio(EditorViewModel& editor, int attempts, double interval,
    AutomationHandlerCompletion<AutomationDone> completion)
{
    using Result = AutomationHandlerResult<AutomationDone>;
    if (attempts <= 0 || isSourceAspectRatioKnown(editor))
        return completion(Result::success({}));
    auto weakState = std::weak_ptr(std::static_pointer_cast<AppStateAutomation>(shared_from_this()));
    environment().mainExecutor.postAfter(interval,
        [weakState, weakEditor = editor.weak_from_this(), attempts, interval, completion = std::move(completion)]() mutable {
            auto state = weakState.lock();
            auto editor = weakEditor.lock();
            if (!state || !editor)
                return completion(Result::failure(std::make_exception_ptr(AutomationCommandError::noEditor())));
            // No look after the last pause: the caller's own check reports a shape still unknown.
            if (attempts == 1)
                return completion(Result::success({}));
            state->automationAwaitSourceAspectRatio(*editor, attempts - 1, interval, std::move(completion));
        });
}

AutomationProjectInfo AppStateAutomation::automationSetCrop(const AutomationCropRequest& request, EditorViewModel& editor)
{
    const int present = int(request.rect.has_value()) + int(request.ratio.has_value()) + int(request.clear.has_value());
    if (present == 0)
        throw AutomationCommandError::editFailed("edit.crop needs one of \"rect\" (the part of the source to keep, in 0-1 frame fractions), \"ratio\" "
                                                 "(free, 1:1, 4:3, 3:2, 16:9, 9:16, 3:4) or \"clear\": true");
    if (present > 1)
        throw AutomationCommandError::editFailed("edit.crop accepts exactly one of \"rect\", \"ratio\" or \"clear\"");
    if (request.clear == false)
        throw AutomationCommandError::editFailed("\"clear\" must be true to remove the crop; send a \"rect\" or a \"ratio\" to set one");
    if (editor.project->mediaKind != MediaKind::video)
        throw AutomationCommandError::editFailed("edit.crop needs a video project; this is a " + mediaKindText(editor)
            + " project. A screenshot crop rewrites the image pixels instead of storing a rect, so it can neither be replaced absolutely nor "
              "cleared: set \"aspect\" for the canvas shape, or capture just the region you want with shot {area}");
    std::optional<Rect> rect;
    if (request.rect)
        rect = automationCropRect(*request.rect);
    std::optional<HeadlessCropRatio> ratio;
    if (request.ratio) {
        const auto fixed = aspectRatio(automationCropRatio(*request.ratio));
        if (fixed && !isSourceAspectRatioKnown(editor))
            throw AutomationCommandError::editFailed("this project's source size is not known yet, so \"ratio\" cannot be turned into a crop: the "
                                                     "metrics land a moment after the editor opens, so retry, or send an exact \"rect\"");
        ratio = fixed ? HeadlessCropRatio::fixed(*fixed) : HeadlessCropRatio::free();
    }
    editor.performAsSingleUndoStep([&] { editor.crop().applyHeadlessVideoCrop(rect, ratio); });
    return automationProjectInfo(editor);
}

Rect AppStateAutomation::automationCropRect(const AutomationRectInfo& received)
{
    if (!std::isfinite(received.x) || !std::isfinite(received.y) || !std::isfinite(received.width) || !std::isfinite(received.height))
        throw AutomationCommandError::editFailed("\"rect\" is not a finite rect: " + rectText(received));
    const auto rect = Rect { received.x, received.y, received.width, received.height }.standardized();
    if (!(rect.width > 0) || !(rect.height > 0))
        throw AutomationCommandError::editFailed("\"rect\" must have a width and height greater than 0");
    if (rect.x < 0 || rect.x > 1 || rect.y < 0 || rect.y > 1)
        throw AutomationCommandError::editFailed("\"rect\" is outside the frame: " + rectText(received)
            + ". A crop rect is 0-1 fractions of the recorded frame (0,0 = top-left, 1,1 = bottom-right), not pixels");
    const auto clipped = rect.intersection(Rect::unit());
    if (clipped.isNull() || !(clipped.width > minimumCropFraction) || !(clipped.height > minimumCropFraction)) {
        const auto size = clipped.isNull() ? Size {} : clipped.size();
        throw AutomationCommandError::editFailed("\"rect\" keeps too little of the frame to be a crop: " + NumberText::shortest(size.width) + " x "
            + NumberText::shortest(size.height) + " after clipping to the frame, and each side must be greater than "
            + NumberText::shortest(minimumCropFraction));
    }
    return clipped;
}

CropRatioPreset AppStateAutomation::automationCropRatio(const std::string& text)
{
    const auto& names = AutomationMCPToolSchemas::cropRatios();
    if (const auto name = matchingName(text, names)) {
        for (const auto& entry : EnumRawValues<CropRatioPreset>::cases) {
            if (lowercasedEnglishPOSIX(entry.rawValue) == *name)
                return entry.value;
        }
    }
    throw AutomationCommandError::editFailed("\"ratio\" must be one of: " + joined(names) + gotSuffix(text));
}

}
