#include "app/ui/editor/annotations/ScreenshotCropBar.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotImageTransform.h"
#include "app/ui/kit/DesignSystem/Components/CropRatioPresetMenu.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DrawToolIconButton.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarPrimaryButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/text/Localizer.h"

#include <QHBoxLayout>

namespace kestrovane {

CropRatioPreset shownCropRatioPreset(const std::optional<double>& ratio)
{
    for (const auto& entry : EnumRawValues<CropRatioPreset>::cases) {
        if (aspectRatio(entry.value) == ratio)
            return entry.value;
    }
    return CropRatioPreset::free;
}

namespace {

// The plain button the dropdown trigger draws on; it only takes the clicks.
class RatioButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { }
};

}

ScreenshotCropBar::ScreenshotCropBar(EditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_isScreenshot(viewModel.project->mediaKind == MediaKind::screenshot)
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("screenshotDraw_cropBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    const auto text = [](const char* key) { return Localizer::shared().localizedString(key); };

    m_cancel = new DrawToolIconButton("xmark", false, m_isScreenshot, text("Cancel Crop"), buttonWidth, [this] { m_viewModel.crop().cancelCropEditing(); }, this);
    m_cancel->setObjectName(m_isScreenshot ? "screenshotDraw_cancelCrop" : "videoCrop_cancel");
    m_cancel->setAccessibleName(localizedText("Cancel Crop"));
    row->addWidget(m_cancel);

    m_ratio = new RatioButton(this);
    m_ratio->setObjectName(m_isScreenshot ? "screenshotDraw_cropRatioButton" : "videoCrop_ratioButton");
    m_ratio->setAccessibleName(localizedText("Aspect Ratio"));
    m_ratio->setFocusPolicy(Qt::StrongFocus);
    auto* leading = DS::symbolLabel("rectangle.ratio", DS::Icon::control(), DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
    m_trigger = new LiquidDropdownTriggerContent({}, leading, m_ratio);
    m_trigger->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* triggerFrame = new QHBoxLayout(m_ratio);
    triggerFrame->setContentsMargins(0, 0, 0, 0);
    triggerFrame->addWidget(m_trigger);
    connect(m_ratio, &QAbstractButton::clicked, this, [this] { toggleRatioMenu(); });
    editorToolbarKeyboardFocus(*m_ratio, 6, { .onActivate = [this] { toggleRatioMenu(); }, .onSpace = {}, .onFocusChange = {}, .spaceActivates = m_isScreenshot });
    m_ratioHover = new DSHoverAnimation(*m_ratio, DS::Motion::hover, [this] { refresh(); });
    row->addWidget(m_ratio);

    if (m_isScreenshot) {
        struct Action {
            const char* icon;
            const char* title;
            const char* identifier;
            void (ScreenshotImageTransform::*call)();
        };
        for (const Action& action : {
                 Action { "rotate.right", "Rotate Right", "screenshotDraw_rotateRight", &ScreenshotImageTransform::rotateClockwise },
                 Action { "arrow.left.and.right.righttriangle.left.righttriangle.right", "Flip Horizontal", "screenshotDraw_flipHorizontal",
                     &ScreenshotImageTransform::flipHorizontally },
                 Action { "arrow.up.and.down.righttriangle.up.righttriangle.down", "Flip Vertical", "screenshotDraw_flipVertical",
                     &ScreenshotImageTransform::flipVertically },
             }) {
            auto* button = new DrawToolIconButton(action.icon, false, true, text(action.title), buttonWidth,
                [this, call = action.call] { (m_viewModel.screenshot().imageTransform().*call)(); }, this);
            button->setObjectName(action.identifier);
            button->setAccessibleName(localizedText(action.title));
            row->addWidget(button);
        }
    }

    m_apply = new EditorToolbarPrimaryButton(localizedText("Apply Crop"), std::nullopt, m_isScreenshot ? "screenshotDraw_applyCrop" : "videoCrop_apply",
        m_isScreenshot, [this] {
            m_viewModel.crop().applyCrop();
            m_viewModel.activeDrawTool.set(std::nullopt);
        }, {}, this);
    row->addSpacing(4);
    row->addWidget(m_apply);

    m_connections.push_back(viewModel.objectWillChange().connect([this] { m_laterRefresh.schedule(); }));
    refresh();
}

ScreenshotCropBar::~ScreenshotCropBar()
{
    m_connections.clear();
    delete m_popover.data();
}

CropRatioPreset ScreenshotCropBar::shownPreset() const { return shownCropRatioPreset(*m_viewModel.crop().cropAspectRatio()); }

void ScreenshotCropBar::toggleRatioMenu()
{
    m_showCropRatio = !m_showCropRatio;
    refresh();
}

void ScreenshotCropBar::choose(CropRatioPreset preset)
{
    m_viewModel.crop().setCropAspectRatioConstraint(aspectRatio(preset));
    m_showCropRatio = false;
    refresh();
}

void ScreenshotCropBar::refresh()
{
    m_laterRefresh.done();
    const CropRatioPreset preset = shownPreset();
    const std::string name = displayName(preset);
    LiquidDropdownTriggerContent::Configuration configuration;
    configuration.title = name;
    configuration.isPresented = m_showCropRatio;
    configuration.isHovering = m_ratioHover && m_ratioHover->isHovering();
    m_trigger->setConfiguration(configuration);
    m_trigger->adjustSize();
    m_ratio->setFixedSize(m_trigger->sizeHint().width(), 32);
    m_ratio->setAccessibleDescription(QString::fromStdString(name));

    if (m_showCropRatio && !m_popover) {
        m_menu = new CropRatioPresetMenu(preset, m_isScreenshot ? "screenshotDraw_cropRatio" : "videoCrop_ratio", [this](CropRatioPreset chosen) { choose(chosen); });
        m_popover = new DSPopover(*m_ratio, m_menu, CropRatioPresetMenu::menuWidth, [this] {
            m_showCropRatio = false;
            refresh();
        });
        m_popover->show();
    } else if (!m_showCropRatio && m_popover) {
        // Closed from inside its own menu's click: it goes once that click is done.
        m_popover->hide();
        m_popover->deleteLater();
        m_popover = nullptr;
        m_menu = nullptr;
    } else if (m_menu) {
        m_menu->setSelection(preset);
    }
    m_apply->setVisible(m_viewModel.crop().cropRect()->has_value());
    adjustSize();
}

}
