#include "app/ui/editor/inspector/InspectorBorderControls.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/BorderColorSwatch.h"
#include "app/ui/editor/inspector/DeviceFrameSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/editor/inspector/InspectorColorSwatchGrid.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/editor/inspector/InspectorIdentifiers.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBorderTile.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

struct BorderStyleTileEntry {
    ContentBorderStyle style;
    LiquidBorderTilePreviewStyle preview;
    const char* label;
    // The label colour at this opacity; black for none.
    std::optional<double> labelOpacity;
};

constexpr BorderStyleTileEntry borderStyleTiles[] = {
    { ContentBorderStyle::outline, LiquidBorderTilePreviewStyle::outline, "Outline", 0.55 },
    { ContentBorderStyle::inset, LiquidBorderTilePreviewStyle::inset, "Inset", 0.4 },
    { ContentBorderStyle::glass, LiquidBorderTilePreviewStyle::glass, "Glass", 0.22 },
    { ContentBorderStyle::matte, LiquidBorderTilePreviewStyle::matte, "Matte", std::nullopt },
};

RGBAColor inspectorPreviewColor(const BorderStyleTileEntry& tile)
{
    if (!tile.labelOpacity)
        return DS::Colors::black();
    return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label), *tile.labelOpacity);
}

}

InspectorBorderControls::InspectorBorderControls(EditorViewModel& editor, std::function<void()> onStyleMutation, LiquidControlServices services,
    QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_onStyleMutation(std::move(onStyleMutation))
    , m_services(services)
    , m_laterSync(*this, [this] { sync(); })
{
    auto* column = DS::column(12, this);
    m_tiles = new QWidget;
    auto* grid = new QGridLayout(m_tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (std::size_t index = 0; index < std::size(borderStyleTiles); ++index) {
        const BorderStyleTileEntry& entry = borderStyleTiles[index];
        auto* tile = new LiquidBorderTile(false, entry.preview, inspectorPreviewColor(entry), [this, style = entry.style] { selectBorderStyle(style); }, 14);
        tile->setObjectName(inspectorIdentifier("borderStyle_", entry.style));
        tile->setAccessibleName(QString::fromStdString(inspectorText(entry.label)));
        tile->setHelpText(tile->accessibleName());
        tile->setMinimumWidth(10);
        grid->addWidget(tile, 0, int(index));
        grid->setColumnStretch(int(index), 1);
        m_tileOf[index] = tile;
    }
    column->addWidget(m_tiles);

    m_well = new InspectorColorPopoverButton({ "deviceFrame.colorLabel", "borderColorPicker", "borderColorPopover" }, [this] { return makePopoverContent(); },
        m_services);
    column->addWidget(new InspectorFramePillRow("deviceFrame.colorLabel", m_well));

    m_projectChanges = m_editor.project.changes().connect([this](const Project&) { m_laterSync.schedule(); });
    sync();
}

InspectorBorderControls::~InspectorBorderControls()
{
    m_projectChanges.disconnect();
    // Closed while this is whole: the picker commits a typed colour through it as it hides.
    m_well->setPresented(false);
}

LiquidBorderTile& InspectorBorderControls::tile(ContentBorderStyle style) const
{
    return *m_tileOf.at(static_cast<std::size_t>(style));
}

std::vector<DeviceFrameSwatch*> InspectorBorderControls::swatches() const
{
    std::vector<DeviceFrameSwatch*> open;
    if (!m_well->isPresented())
        return open;
    for (const auto& swatch : m_swatches) {
        if (swatch)
            open.push_back(swatch);
    }
    return open;
}

QWidget* InspectorBorderControls::makePopoverContent()
{
    auto* content = new QWidget;
    auto* column = DS::column(12, content);
    const RGBAColor current = m_editor.project->look.contentBorderColor;
    std::vector<QWidget*> cells;
    m_swatches.clear();
    for (const BorderColorSwatch& entry : BorderColorSwatch::palette()) {
        auto* swatch = new DeviceFrameSwatch(entry.color, entry.matches(current), [this, color = entry.color] { setBorderRGBPreservingBlend(color); },
            QString::fromStdString(inspectorText(entry.labelKey)), "borderColor_" + QString::fromUtf8(entry.id.data(), qsizetype(entry.id.size())));
        m_swatches.emplace_back(swatch);
        cells.push_back(swatch);
    }
    // Counted before the call: its arguments may be evaluated in either order, the move first.
    const int itemCount = int(cells.size());
    auto* grid = new InspectorColorSwatchGrid(itemCount, std::move(cells));
    grid->setObjectName("borderColorSelection");
    column->addWidget(grid);
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette colours = divider->palette();
    colours.setColor(QPalette::Window, DS::Colors::resolved(DS::Colors::System::separator));
    divider->setPalette(colours);
    column->addWidget(divider);
    m_picker = new HSBColorPickerView({ [this] { return m_editor.project->look.contentBorderColor; },
                                          [this](RGBAColor color) { setBorderRGBPreservingBlend(color); } },
        "borderColorCustomPicker");
    column->addWidget(m_picker);
    return content;
}

void InspectorBorderControls::sync()
{
    m_laterSync.done();
    const ProjectLook& look = m_editor.project->look;
    for (std::size_t index = 0; index < std::size(borderStyleTiles); ++index)
        m_tileOf[index]->setActive(borderStyleTiles[index].style == look.contentBorderStyle);
    m_tiles->setObjectName(inspectorIdentifier("borderStyleSelection_", look.contentBorderStyle));
    m_well->setFill(look.contentBorderColor);
    m_well->setAccessibleValueText(QString::fromStdString(BorderColorSwatch::label(look.contentBorderColor)));
    const auto& palette = BorderColorSwatch::palette();
    for (std::size_t index = 0; index < m_swatches.size() && index < palette.size(); ++index) {
        if (m_swatches[index])
            m_swatches[index]->setSelected(palette[index].matches(look.contentBorderColor));
    }
    if (m_picker)
        m_picker->refreshColor();
}

void InspectorBorderControls::selectBorderStyle(ContentBorderStyle style)
{
    const ProjectLook& look = m_editor.project->look;
    if (style == look.contentBorderStyle)
        return;
    if (m_onStyleMutation)
        m_onStyleMutation();
    if (!(look.contentBorderColor.a > 0))
        m_editor.look().setContentBorderBlend(BorderColorSwatch::defaultBlend);
    m_editor.look().setContentBorderStyle(style);
    sync();
}

void InspectorBorderControls::setBorderRGBPreservingBlend(const RGBAColor& color)
{
    const auto chosen = BorderColorSwatch::choosing(color, m_editor.project->look.contentBorderColor);
    if (!chosen)
        return;
    if (m_onStyleMutation)
        m_onStyleMutation();
    m_editor.look().setContentBorderColor(*chosen);
    sync();
}

}
