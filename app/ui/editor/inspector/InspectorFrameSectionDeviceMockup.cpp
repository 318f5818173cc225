#include "app/ui/editor/inspector/InspectorFrameSection.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/DeviceFrameSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/editor/inspector/InspectorColorSwatchGrid.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/editor/inspector/InspectorIdentifiers.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace kestrovane {

namespace {

constexpr InspectorLightDarkVariant lightDarkVariants[] = { InspectorLightDarkVariant::light, InspectorLightDarkVariant::dark };

// The device's symbol at the hero size drawn large, in the label colour while active, else the
// secondary one.
LiquidCursorTile::Content deviceTileGlyph(std::string_view symbol, const LiquidCursorTile& tile)
{
    return [symbol, &tile](QPainter& painter, const QRectF& glyph) {
        QFont font = DS::Icon::hero();
        font.setPixelSize(font.pixelSize() * 4 / 3);
        const auto colour = tile.isActive() ? DS::Colors::System::label : DS::Colors::System::secondaryLabel;
        const QPixmap picture = DS::Icon::symbol(symbol, font, DS::Colors::resolved(colour), painter.device()->devicePixelRatioF());
        const double side = font.pixelSize();
        painter.drawPixmap(QRectF(glyph.center().x() - side / 2, glyph.center().y() - side / 2, side, side), picture, QRectF(picture.rect()));
    };
}

}

QWidget* InspectorFrameSection::makeMockupControls()
{
    auto* controls = new QWidget;
    controls->setObjectName("inspectorDesign_deviceMockup");
    controls->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = DS::column(12, controls);

    m_deviceTiles = new QWidget;
    auto* grid = new QGridLayout(m_deviceTiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const auto& tiles = InspectorDeviceMockup::tiles();
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        const auto& entry = tiles[index];
        auto* tile = new LiquidCursorTile(false, [this, kind = entry.tile] { selectDeviceStyleTile(kind); }, {}, 32);
        tile->setContent(deviceTileGlyph(entry.symbol, *tile));
        tile->setObjectName(inspectorIdentifier("deviceFrame_", entry.tile));
        tile->setAccessibleName(QString::fromStdString(inspectorText(entry.labelKey)));
        tile->setHelpText(tile->accessibleName());
        tile->setMinimumWidth(10);
        grid->addWidget(tile, 0, int(index));
        grid->setColumnStretch(int(index), 1);
        m_tiles[index] = tile;
    }
    column->addWidget(m_deviceTiles);

    const ProjectLook& look = m_editor.project->look;
    m_lookButton = new InspectorFrameLookPopoverButton(InspectorDeviceMockup::currentLook(look.deviceFrameStyle).value_or(DeviceFrameLook::realistic),
        [this](DeviceFrameLook chosen) { selectLook(chosen); }, m_services);
    m_lookRow = new InspectorFramePillRow("deviceFrame.styleLabel", m_lookButton);
    m_lookRow->setObjectName("deviceFrameLookRow");
    column->addWidget(m_lookRow);

    m_colorWell = new InspectorColorPopoverButton({ "deviceFrame.colorLabel", "deviceFrameColorPicker", "deviceFrameColorPopover" },
        [this] { return makeColorPopoverContent(); }, m_services);
    m_colorRow = new InspectorFramePillRow("deviceFrame.colorLabel", m_colorWell);
    m_colorRow->setObjectName("deviceFrameColorRow");
    column->addWidget(m_colorRow);

    m_fitButton = new InspectorFrameFitPopoverButton(look.deviceFrameContentFit, [this](DeviceFrameContentFit fit) { selectFillFit(fit); }, m_services);
    m_displayRow = new InspectorFramePillRow("deviceFrame.displayLabel", m_fitButton);
    column->addWidget(m_displayRow);

    m_orientationButton = new InspectorFrameOrientationPopoverButton(m_editor.look().resolvedDeviceFrameOrientation(),
        [this](DeviceFrameOrientation orientation) { selectOrientation(orientation); }, m_services);
    m_orientationRow = new InspectorFramePillRow("deviceFrame.orientationLabel", m_orientationButton);
    m_orientationRow->setObjectName("deviceFrameOrientationRow");
    column->addWidget(m_orientationRow);
    return controls;
}

LiquidCursorTile& InspectorFrameSection::deviceTile(InspectorDeviceStyleTile kind) const
{
    const auto& tiles = InspectorDeviceMockup::tiles();
    for (std::size_t index = 0; index < tiles.size(); ++index) {
        if (tiles[index].tile == kind)
            return *m_tiles[index];
    }
    throw std::out_of_range("no tile for the device");
}

std::vector<DeviceFrameColorway> InspectorFrameSection::shownColorways() const
{
    const ProjectLook& look = m_editor.project->look;
    return InspectorDeviceMockup::displayedColorways(look.deviceFrameStyle, look.deviceFrameColorway, m_sessionLegacyColorways);
}

std::vector<DeviceFrameSwatch*> InspectorFrameSection::colorSwatches() const
{
    std::vector<DeviceFrameSwatch*> open;
    if (!m_colorWell->isPresented())
        return open;
    for (const auto& swatch : m_colorSwatches) {
        if (swatch)
            open.push_back(swatch);
    }
    return open;
}

QWidget* InspectorFrameSection::makeColorPopoverContent()
{
    const ProjectLook& look = m_editor.project->look;
    const DeviceFrameStyle style = look.deviceFrameStyle;
    std::vector<QWidget*> cells;
    m_colorSwatches.clear();
    m_colorGridShowsVariants = isWindowFrame(style);
    m_colorGridColorways.clear();
    if (m_colorGridShowsVariants) {
        for (const auto variant : lightDarkVariants) {
            auto* swatch = new DeviceFrameSwatch(InspectorDeviceMockup::variantFill(variant), InspectorDeviceMockup::variantStyle(variant, style) == style,
                [this, variant] { selectLightDarkVariant(variant); }, QString::fromStdString(inspectorText(InspectorDeviceMockup::variantLabel(variant))),
                inspectorIdentifier("deviceFrameBrowser_", variant));
            cells.push_back(swatch);
            m_colorSwatches.emplace_back(swatch);
        }
    } else {
        rememberLegacyColorwayIfNeeded();
        m_colorGridColorways = shownColorways();
        for (const auto colorway : m_colorGridColorways) {
            auto* swatch = new DeviceFrameSwatch(swatchColor(colorway, style), colorway == look.deviceFrameColorway,
                [this, colorway] { selectColorway(colorway); },
                QString::fromStdString(inspectorText(InspectorDeviceMockup::colorwayLabelKey(colorway, style))),
                inspectorIdentifier("deviceFrameColor_", colorway));
            cells.push_back(swatch);
            m_colorSwatches.emplace_back(swatch);
        }
    }
    // Counted before the call: its arguments may be evaluated in either order, the move first.
    const int itemCount = int(cells.size());
    auto* grid = new InspectorColorSwatchGrid(itemCount, std::move(cells));
    grid->setObjectName(m_colorGridShowsVariants ? inspectorIdentifier("deviceFrameLightDarkVariant_", style)
                                                 : inspectorIdentifier("deviceFrameColorwaySelection_", look.deviceFrameColorway));
    m_colorGrid = grid;
    return grid;
}

void InspectorFrameSection::syncMockupControls()
{
    const ProjectLook& look = m_editor.project->look;
    const DeviceFrameStyle style = look.deviceFrameStyle;
    const auto& tiles = InspectorDeviceMockup::tiles();
    for (std::size_t index = 0; index < tiles.size(); ++index)
        m_tiles[index]->setActive(InspectorDeviceMockup::isTileActive(tiles[index], style));
    m_deviceTiles->setObjectName(inspectorIdentifier("deviceFrameStyleSelection_", style));

    const bool hasFrame = style != DeviceFrameStyle::none;
    const bool windowFrame = isWindowFrame(style);
    const DSAnimation fade = rowFade();
    InspectorFade::setShown(*m_lookRow, hasFrame && InspectorDeviceMockup::isDeviceStyle(style), fade);
    InspectorFade::setShown(*m_colorRow, hasFrame, fade);
    InspectorFade::setShown(*m_displayRow, hasFrame && !windowFrame, fade);
    InspectorFade::setShown(*m_orientationRow, hasFrame && InspectorDeviceMockup::isRotatable(style), fade);

    if (const auto current = InspectorDeviceMockup::currentLook(style))
        m_lookButton->setSelection(*current);
    const std::string colorLabel = windowFrame ? "deviceFrame.appearanceLabel" : "deviceFrame.colorLabel";
    m_colorRow->setLabel(colorLabel);
    m_colorWell->setAccessibleName(QString::fromStdString(inspectorText(colorLabel)));
    m_colorWell->setFill(InspectorDeviceMockup::colorFill(style, look.deviceFrameColorway));
    m_colorWell->setAccessibleValueText(QString::fromStdString(InspectorDeviceMockup::currentColorLabel(style, look.deviceFrameColorway)));
    m_fitButton->setSelection(look.deviceFrameContentFit);
    m_orientationButton->setSelection(m_editor.look().resolvedDeviceFrameOrientation());

    if (!m_colorWell->isPresented())
        return;
    if (!hasFrame) {
        m_colorWell->setPresented(false);
        return;
    }
    // A popover made for another kind of frame, or another list of colourways, is made anew.
    if (windowFrame != m_colorGridShowsVariants || (!windowFrame && shownColorways() != m_colorGridColorways)) {
        m_colorWell->remakeContent();
        return;
    }
    if (m_colorGrid) {
        m_colorGrid->setObjectName(windowFrame ? inspectorIdentifier("deviceFrameLightDarkVariant_", style)
                                               : inspectorIdentifier("deviceFrameColorwaySelection_", look.deviceFrameColorway));
    }
    for (std::size_t index = 0; index < m_colorSwatches.size(); ++index) {
        if (!m_colorSwatches[index])
            continue;
        const bool selected = windowFrame ? InspectorDeviceMockup::variantStyle(lightDarkVariants[index], style) == style
                                          : m_colorGridColorways.at(index) == look.deviceFrameColorway;
        m_colorSwatches[index]->setSelected(selected);
        if (!windowFrame)
            m_colorSwatches[index]->setFill(swatchColor(m_colorGridColorways[index], style));
    }
}

void InspectorFrameSection::rememberLegacyColorwayIfNeeded()
{
    const ProjectLook& look = m_editor.project->look;
    InspectorDeviceMockup::rememberLegacyColorwayIfNeeded(look.deviceFrameStyle, look.deviceFrameColorway, m_sessionLegacyColorways);
}

void InspectorFrameSection::selectDeviceStyleTile(InspectorDeviceStyleTile kind)
{
    const auto& tiles = InspectorDeviceMockup::tiles();
    const auto tile = std::ranges::find(tiles, kind, &InspectorDeviceMockup::Tile::tile);
    if (tile == tiles.end() || InspectorDeviceMockup::isTileActive(*tile, m_editor.project->look.deviceFrameStyle))
        return;
    styleMutation();
    m_editor.look().setContentBorderEnabled(false);
    m_editor.look().setDeviceFrameStyle(tile->style);
    sync();
}

void InspectorFrameSection::selectLook(DeviceFrameLook chosen)
{
    if (InspectorDeviceMockup::currentLook(m_editor.project->look.deviceFrameStyle) == chosen)
        return;
    styleMutation();
    m_editor.look().setDeviceFrameLook(chosen);
    sync();
}

void InspectorFrameSection::selectColorway(DeviceFrameColorway colorway)
{
    if (colorway == m_editor.project->look.deviceFrameColorway)
        return;
    styleMutation();
    m_editor.look().setDeviceFrameColorway(colorway);
    sync();
}

void InspectorFrameSection::selectLightDarkVariant(InspectorLightDarkVariant variant)
{
    const DeviceFrameStyle current = m_editor.project->look.deviceFrameStyle;
    const DeviceFrameStyle target = InspectorDeviceMockup::variantStyle(variant, current);
    if (target == current)
        return;
    styleMutation();
    m_editor.look().setDeviceFrameStyle(target);
    sync();
}

void InspectorFrameSection::selectFillFit(DeviceFrameContentFit fit)
{
    if (fit == m_editor.project->look.deviceFrameContentFit)
        return;
    styleMutation();
    m_editor.look().setDeviceFrameContentFit(fit);
    sync();
}

// Choosing what `automatic` resolves to stores it, so the choice stays when the content changes shape.
void InspectorFrameSection::selectOrientation(DeviceFrameOrientation orientation)
{
    if (orientation == m_editor.look().resolvedDeviceFrameOrientation() && m_editor.project->look.deviceFrameOrientation != DeviceFrameOrientation::automatic)
        return;
    styleMutation();
    m_editor.look().setDeviceFrameOrientation(orientation);
    sync();
}

}
