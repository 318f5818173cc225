#include "app/ui/preview/ScreenshotPreviewCardLook.h"

#include "platform/text/AbbreviatedDurationFormatter.h"
#include "platform/text/ByteCountFormatter.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

ScreenshotPreviewCardFlags ScreenshotPreviewCardFlags::of(const ScreenshotPreviewStackStore::Entry& entry, bool isActive, bool isHovered,
    const ScreenshotPreviewFeedback::States& states, bool saving, bool textRecognitionEnabled)
{
    const bool isScreenshot = entry.project.mediaKind == MediaKind::screenshot;
    return {
        .isScreenshot = isScreenshot,
        .isActive = isActive,
        .showsActions = isActive && isHovered,
        .copied = states.copiedEntryID == entry.id,
        .textCopied = states.copiedTextEntryID == entry.id,
        .textNotFound = states.textNotFoundEntryID == entry.id,
        .textUnavailable = states.textUnavailableEntryID == entry.id,
        .recognizingThis = states.recognizingTextEntryID == entry.id,
        .recognizingAny = states.recognizingTextEntryID.has_value(),
        .saving = saving,
        .offersTextCopy = isScreenshot && textRecognitionEnabled,
    };
}

ScreenshotPreviewCardShadow ScreenshotPreviewCardShadow::of(bool isActive, bool isHovered)
{
    if (!isActive)
        return { 0.24, 6, 2 };
    return isHovered ? ScreenshotPreviewCardShadow { 0.55, 12, 4 } : ScreenshotPreviewCardShadow { 0.36, 8, 3 };
}

namespace ScreenshotPreviewCardLook {

std::string previewAccessibilityLabel(const ScreenshotPreviewStackStore::Entry& entry, const Localizer& localizer)
{
    return localizer.localizedString(entry.project.mediaKind == MediaKind::screenshot ? "Screenshot preview" : "Video preview");
}

std::string textRecognitionHelpText(bool textWasNotFound, bool textWasUnavailable, const Localizer& localizer)
{
    if (textWasUnavailable)
        return localizer.localizedString("Couldn’t read text");
    if (textWasNotFound)
        return localizer.localizedString("No text found in screenshot");
    return localizer.localizedString("Copy text");
}

std::optional<std::string> textStateBubble(const ScreenshotPreviewCardFlags& flags, const Localizer& localizer)
{
    if (flags.textUnavailable)
        return localizer.localizedString("Couldn’t read text");
    if (flags.textNotFound)
        return localizer.localizedString("No text");
    return std::nullopt;
}

std::vector<TooltipButton::Content> labelButtons(const ScreenshotPreviewCardFlags& flags, const Localizer& localizer)
{
    std::vector<TooltipButton::Content> buttons;
    if (flags.isScreenshot) {
        buttons.push_back({ .label = localizer.localizedString("Copy"),
            .tooltip = localizer.localizedString("Copy"),
            .systemName = flags.copied ? "checkmark" : "square.on.square",
            .testID = "screenshotPreview_copy",
            .shortcut = copyShortcut });
    }
    buttons.push_back({ .label = localizer.localizedString("Save"),
        .tooltip = localizer.localizedString("Save"),
        .systemName = "arrow.down.to.line",
        .testID = "screenshotPreview_save",
        .shortcut = saveShortcut,
        .isDisabled = flags.saving });
    buttons.push_back({ .label = localizer.localizedString("Edit"),
        .tooltip = localizer.localizedString("Open in Editor"),
        .systemName = "pencil.line",
        .testID = "screenshotPreview_edit",
        .shortcut = editShortcut,
        .isDisabled = flags.saving });
    return buttons;
}

PreviewCornerIconButton::Content copyTextButton(const ScreenshotPreviewCardFlags& flags, const Localizer& localizer)
{
    return {
        .systemName = flags.textCopied ? "checkmark" : "text.viewfinder",
        .accessibilityLabel = localizer.localizedString("Copy text"),
        .helpText = textRecognitionHelpText(flags.textNotFound, flags.textUnavailable, localizer),
        .testID = "screenshotPreview_copyText",
        .isLoading = flags.recognizingThis,
        .isDisabled = flags.saving || flags.recognizingAny,
        .suppressesTooltip = flags.textNotFound || flags.textUnavailable,
    };
}

std::string durationText(double seconds, const Localizer& localizer)
{
    return AbbreviatedDurationFormatter::text(seconds, localizer);
}

std::string sizeText(std::int64_t bytes, const Localizer& localizer)
{
    constexpr ByteCountFormatter fileSize { .smallestUnit = ByteCountUnit::kilobytes, .largestUnit = ByteCountUnit::gigabytes };
    return fileSize.text(bytes < 1 ? 0 : bytes, localizer);
}

}

}
