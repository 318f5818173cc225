#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class ColorBackgroundModeTab;
class GradientAngleChip;
class GradientPreview;
class HSBColorPickerView;

// What the gradient editor reads and writes of the list of gradient colours, apart from any widget:
// only the first two colours are stops; a list too short for a stop gives opaque black there.
namespace GradientStops {

RGBAColor start(const std::vector<RGBAColor>&);
RGBAColor end(const std::vector<RGBAColor>&);
// The whole list after the start (the end) stop is set: a list shorter than two becomes [c, c] ([start,
// c]); a longer one has that element replaced and keeps the rest.
std::vector<RGBAColor> withStart(std::vector<RGBAColor>, const RGBAColor&);
std::vector<RGBAColor> withEnd(std::vector<RGBAColor>, const RGBAColor&);

}

// The editor of a two-colour gradient: the preview with the angle chip over its top-trailing corner
// (only when an angle is given), the "Start Color" and "End Color" tabs, and the colour picker of the
// chosen stop; every change writes the whole list once. Switching stops writes nothing and makes a
// fresh picker that starts from that stop's colour. The owner calls refresh() after changing the
// colours or the angle itself.
class GradientDualColorPickerContent final : public QWidget {
public:
    GradientDualColorPickerContent(LiquidBinding<std::vector<RGBAColor>> selection, std::optional<LiquidBinding<double>> angle = std::nullopt,
        std::function<void(bool)> onAngleEditingChanged = {}, QWidget* parent = nullptr);

    void refresh();

    bool isEditingEnd() const { return m_editingEnd; }
    void setEditingEnd(bool);

    GradientPreview* preview() const { return m_preview; }
    // None without an angle.
    GradientAngleChip* angleChip() const { return m_chip; }
    ColorBackgroundModeTab* startTab() const { return m_startTab; }
    ColorBackgroundModeTab* endTab() const { return m_endTab; }
    HSBColorPickerView* stopPicker() const { return m_stopPicker; }

    bool eventFilter(QObject*, QEvent*) override;

private:
    void makeStopPicker();
    void placeChip();
    void written();

    LiquidBinding<std::vector<RGBAColor>> m_selection;
    std::optional<LiquidBinding<double>> m_angle;
    bool m_editingEnd = false;
    GradientPreview* m_preview = nullptr;
    GradientAngleChip* m_chip = nullptr;
    ColorBackgroundModeTab* m_startTab = nullptr;
    ColorBackgroundModeTab* m_endTab = nullptr;
    QPointer<HSBColorPickerView> m_stopPicker;
    QLayout* m_column = nullptr;
};

}
