#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientDualColorPickerContent.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundModeTab.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientAngleChip.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientPreview.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientStopPicker.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QBoxLayout>
#include <QEvent>

namespace kestrovane {

namespace {

constexpr RGBAColor opaqueBlack { 0, 0, 0, 1 };
constexpr int chipInset = 5;

}

RGBAColor GradientStops::start(const std::vector<RGBAColor>& colors)
{
    return colors.empty() ? opaqueBlack : colors[0];
}

RGBAColor GradientStops::end(const std::vector<RGBAColor>& colors)
{
    return colors.size() >= 2 ? colors[1] : opaqueBlack;
}

std::vector<RGBAColor> GradientStops::withStart(std::vector<RGBAColor> colors, const RGBAColor& color)
{
    if (colors.size() < 2)
        return { color, color };
    colors[0] = color;
    return colors;
}

std::vector<RGBAColor> GradientStops::withEnd(std::vector<RGBAColor> colors, const RGBAColor& color)
{
    if (colors.size() < 2)
        return { start(colors), color };
    colors[1] = color;
    return colors;
}

GradientDualColorPickerContent::GradientDualColorPickerContent(LiquidBinding<std::vector<RGBAColor>> selection,
    std::optional<LiquidBinding<double>> angle, std::function<void(bool)> onAngleEditingChanged, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection))
    , m_angle(std::move(angle))
{
    auto* column = DS::column(12, this);
    m_column = column;
    m_preview = new GradientPreview([this] { return GradientStops::start(m_selection.get()); }, [this] { return GradientStops::end(m_selection.get()); },
        [this]() -> std::optional<double> {
            if (!m_angle)
                return std::nullopt;
            return m_angle->get();
        });
    column->addWidget(m_preview);
    if (m_angle) {
        m_chip = new GradientAngleChip({ m_angle->get,
                                           [this](double value) {
                                               m_angle->set(value);
                                               m_preview->update();
                                               m_chip->refreshAngle();
                                           } },
            std::move(onAngleEditingChanged), m_preview);
        m_chip->setObjectName("inspectorDesign_gradientAngle");
        m_preview->installEventFilter(this);
    }

    auto* tabs = new QWidget;
    auto* tabRow = DS::row(0, tabs);
    m_startTab = new ColorBackgroundModeTab("Start Color", [this] { setEditingEnd(false); });
    m_endTab = new ColorBackgroundModeTab("End Color", [this] { setEditingEnd(true); });
    m_startTab->setSelected(true);
    tabRow->addWidget(m_startTab, 1);
    tabRow->addWidget(m_endTab, 1);
    auto* plate = new DSInsetCard(8, DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.28)), QColor(Qt::transparent), QMargins(), tabs);
    column->addWidget(plate);
    makeStopPicker();
}

void GradientDualColorPickerContent::refresh()
{
    m_preview->update();
    if (m_chip)
        m_chip->refreshAngle();
    if (m_stopPicker)
        m_stopPicker->refreshColor();
}

void GradientDualColorPickerContent::setEditingEnd(bool editingEnd)
{
    if (editingEnd == m_editingEnd)
        return;
    m_editingEnd = editingEnd;
    m_startTab->setSelected(!editingEnd);
    m_endTab->setSelected(editingEnd);
    makeStopPicker();
}

void GradientDualColorPickerContent::makeStopPicker()
{
    // The picker of the other stop goes: hidden first, so that text typed into it is committed while
    // everything it writes to is there, and deleted once its own calls have returned.
    if (m_stopPicker) {
        m_stopPicker->hide();
        m_column->removeWidget(m_stopPicker);
        m_stopPicker->deleteLater();
    }
    LiquidBinding<RGBAColor> color;
    if (m_editingEnd) {
        color = { [this] { return GradientStops::end(m_selection.get()); },
            [this](RGBAColor value) {
                m_selection.set(GradientStops::withEnd(m_selection.get(), value));
                written();
            } };
    } else {
        color = { [this] { return GradientStops::start(m_selection.get()); },
            [this](RGBAColor value) {
                m_selection.set(GradientStops::withStart(m_selection.get(), value));
                written();
            } };
    }
    m_stopPicker = GradientStopPicker::make(std::move(color));
    m_column->addWidget(m_stopPicker);
}

void GradientDualColorPickerContent::written()
{
    m_preview->update();
}

void GradientDualColorPickerContent::placeChip()
{
    m_chip->adjustSize();
    m_chip->move(m_preview->width() - m_chip->width() - chipInset, chipInset);
}

bool GradientDualColorPickerContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_preview && m_chip && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeChip();
    return QWidget::eventFilter(watched, event);
}

}
