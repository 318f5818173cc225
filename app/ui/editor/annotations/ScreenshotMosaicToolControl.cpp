#include "app/ui/editor/annotations/ScreenshotMosaicToolControl.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotations/MosaicStyleTexts.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QHBoxLayout>

namespace kestrovane {

namespace {

constexpr MosaicStyle styles[] = { MosaicStyle::pixelate, MosaicStyle::blur };

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}

ScreenshotMosaicStylePickerMenu::ScreenshotMosaicStylePickerMenu(MosaicStyle selection, std::function<void(MosaicStyle)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("screenshotDraw_mosaicStylePicker");
    setAccessibleName(localizedText("Mosaic Style"));
    std::vector<QWidget*> row;
    for (const MosaicStyle style : styles) {
        auto* item = new ScreenshotToolPickerIconButton(ScreenshotToolIcon::system(symbolName(style)), fromStd(localizedName(style)),
            fromStd("screenshotDraw_mosaicStyle_" + std::string(rawValue(style))), style == selection, fromStd(shortcutTooltip(style)),
            [onSelect, style] { onSelect(style); });
        m_items.push_back(item);
        row.push_back(item);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolPickerRow(row, 8, this));
}

void ScreenshotMosaicStylePickerMenu::setSelection(MosaicStyle selection)
{
    for (std::size_t index = 0; index < m_items.size(); ++index)
        m_items[index]->setSelected(styles[index] == selection);
}

ScreenshotMosaicToolControl::ScreenshotMosaicToolControl(EditorViewModel& viewModel, LiquidBinding<bool> isPresented, QWidget* parent)
    : ScreenshotVariantToolControl(viewModel, std::move(isPresented), parent)
{
    start();
}

MosaicStyle ScreenshotMosaicToolControl::style() const { return *editor().annotations().mosaicStyle(); }

ScreenshotSplitToolButton::Configuration ScreenshotMosaicToolControl::configuration()
{
    const MosaicStyle current = style();
    const QString name = fromStd(localizedName(current));
    return {
        .icon = ScreenshotToolIcon::system(symbolName(current)),
        .isSelected = *editor().activeDrawTool == DrawTool::mosaic,
        .isPresented = isPresented(),
        .mainTooltip = shortcutTooltip(current),
        .menuTooltip = localizedText("Mosaic Style").toStdString(),
        .mainAccessibilityLabel = name,
        .mainAccessibilityIdentifier = "screenshotDraw_tool_mosaic",
        .menuAccessibilityLabel = localizedText("Mosaic Style"),
        .menuAccessibilityValue = name,
        .menuAccessibilityIdentifier = "screenshotDraw_mosaicStyleMenuButton",
        .spaceActivates = spaceActivates(),
        .onActivate = [this] { editor().annotations().activateMosaicTool(style()); },
        .onToggleMenu = [this] { togglePresented(); },
    };
}

QWidget* ScreenshotMosaicToolControl::makePicker()
{
    m_picker = new ScreenshotMosaicStylePickerMenu(style(), [this](MosaicStyle chosen) {
        choose([this, chosen] { editor().annotations().activateMosaicTool(chosen); });
    });
    return m_picker;
}

void ScreenshotMosaicToolControl::refreshPicker()
{
    if (m_picker)
        m_picker->setSelection(style());
}

}
