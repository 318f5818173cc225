#include "app/ui/editor/layout/VideoAnnotationToolButton.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

namespace kestrovane::VideoAnnotationToolButton {

PlaybackBarIconButton::Inputs inputs(const EditorViewModel& editor)
{
    return { .icon = "pencil.and.scribble", .isActive = editor.annotations().isVideoAnnotationModeActive(),
        .tooltip = Localizer::shared().localizedString("Annotations"), .iconFont = DS::Icon::control(), .size = { 28, 28 },
        .restForeground = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)) };
}

PlaybackBarIconButton::AccessibilityTexts accessibilityTexts(const EditorViewModel& editor)
{
    return { .label = localizedText("Annotations"), .value = localizedText(editor.annotations().isVideoAnnotationModeActive() ? "On" : "Off") };
}

PlaybackBarIconButton* make(EditorViewModel& editor, LiquidControlServices services, QWidget* parent)
{
    auto* button = new PlaybackBarIconButton(
        inputs(editor), [&editor] { editor.playback().togglePlayPause(); }, [&editor] { editor.annotations().toggleVideoAnnotationMode(); }, services, parent);
    button->setObjectName(identifier);
    button->setAccessibilityTexts(accessibilityTexts(editor));
    return button;
}

void refresh(PlaybackBarIconButton& button, const EditorViewModel& editor)
{
    button.setInputs(inputs(editor));
    button.setAccessibilityTexts(accessibilityTexts(editor));
}

}
