#pragma once

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorPopoverButton.h"

#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace kestrovane {

class InspectorFrameFitPopoverRow;

// What one member of the choice popover family offers: its rows (each a title key and a raw value),
// the title key of any value, and the keys and identifiers it is known by.
template<typename Value>
struct InspectorFrameChoices;

template<>
struct InspectorFrameChoices<DeviceFrameContentFit> {
    static constexpr std::array items { DeviceFrameContentFit::fill, DeviceFrameContentFit::fit };
    static constexpr std::string_view labelKey = "deviceFrame.displayLabel";
    static constexpr std::string_view buttonID = "deviceFrameFit";
    static constexpr std::string_view rowPrefix = "deviceFrameFit_";
    static constexpr std::string_view title(DeviceFrameContentFit fit) { return fit == DeviceFrameContentFit::fit ? "Fit" : "Fill"; }
};

// `automatic` is never offered: it reads as portrait.
template<>
struct InspectorFrameChoices<DeviceFrameOrientation> {
    static constexpr std::array items { DeviceFrameOrientation::portrait, DeviceFrameOrientation::landscape };
    static constexpr std::string_view labelKey = "deviceFrame.orientationLabel";
    static constexpr std::string_view buttonID = "deviceFrameOrientation";
    static constexpr std::string_view rowPrefix = "deviceFrameOrientation_";
    static constexpr std::string_view title(DeviceFrameOrientation orientation)
    {
        return orientation == DeviceFrameOrientation::landscape ? "deviceFrame.orientationLandscape" : "deviceFrame.orientationPortrait";
    }
};

template<>
struct InspectorFrameChoices<DeviceFrameLook> {
    static constexpr std::array items { DeviceFrameLook::realistic, DeviceFrameLook::flat };
    static constexpr std::string_view labelKey = "deviceFrame.styleLabel";
    static constexpr std::string_view buttonID = "deviceFrameLook";
    static constexpr std::string_view rowPrefix = "deviceFrameLook_";
    static constexpr std::string_view title(DeviceFrameLook look) { return look == DeviceFrameLook::flat ? "deviceFrame.lookFlat" : "deviceFrame.lookRealistic"; }
};

// A choice popover button whatever its value's type: it shows the title of the current value and opens
// a popover 148 points wide of one row per choice, 4 points apart inside 8 points of padding, the
// current choice checked. Choosing a row reports it, also when it is the current one, and only then
// closes the popover; the button never changes its own selection: the owner passes the new one.
class InspectorFrameChoicePopoverButtonView : public InspectorPopoverButton {
public:
    static constexpr double popoverFixedWidth = 148;
    static constexpr int popoverPadding = 8;
    static constexpr int rowSpacing = 4;

    struct Row {
        std::string title;
        std::string rawValue;
    };
    struct Configuration {
        std::string labelKey;
        std::string buttonID;
        std::string rowPrefix;
        std::vector<Row> rows;
    };

    std::optional<std::size_t> selectedRow() const { return m_selectedRow; }
    // The rows of the open popover, in order.
    std::vector<InspectorFrameFitPopoverRow*> rows() const;
    QLabel& valueLabel() const { return *m_value; }

protected:
    InspectorFrameChoicePopoverButtonView(Configuration, std::function<void(std::size_t)> onSelectRow, LiquidControlServices, QWidget* parent);

    // Shows the current value by its title, with the row that holds it, if any, checked.
    void showValue(const std::string& title, std::optional<std::size_t> row);

    QWidget* makePopoverContent() override;
    double popoverWidth(const QWidget&) const override { return popoverFixedWidth; }

private:
    Configuration m_configuration;
    std::function<void(std::size_t)> m_onSelectRow;
    QLabel* m_value;
    std::optional<std::size_t> m_selectedRow;
    std::vector<QPointer<InspectorFrameFitPopoverRow>> m_rows;
};

template<typename Value>
class InspectorFrameChoicePopoverButton final : public InspectorFrameChoicePopoverButtonView {
public:
    using Choices = InspectorFrameChoices<Value>;

    InspectorFrameChoicePopoverButton(Value selection, std::function<void(Value)> onSelect, LiquidControlServices services = {},
        QWidget* parent = nullptr)
        : InspectorFrameChoicePopoverButtonView(configuration(), [onSelect = std::move(onSelect)](std::size_t row) { onSelect(Choices::items.at(row)); },
            services, parent)
        , m_selection(selection)
    {
        setSelection(selection);
    }

    Value selection() const { return m_selection; }
    void setSelection(Value selection)
    {
        m_selection = selection;
        std::optional<std::size_t> row;
        for (std::size_t index = 0; index < Choices::items.size(); ++index) {
            if (Choices::items[index] == selection)
                row = index;
        }
        showValue(std::string(Choices::title(selection)), row);
    }

private:
    static Configuration configuration()
    {
        Configuration configuration { std::string(Choices::labelKey), std::string(Choices::buttonID), std::string(Choices::rowPrefix), {} };
        for (const Value item : Choices::items)
            configuration.rows.push_back({ std::string(Choices::title(item)), std::string(rawValue(item)) });
        return configuration;
    }

    Value m_selection;
};

using InspectorFrameFitPopoverButton = InspectorFrameChoicePopoverButton<DeviceFrameContentFit>;
using InspectorFrameOrientationPopoverButton = InspectorFrameChoicePopoverButton<DeviceFrameOrientation>;
using InspectorFrameLookPopoverButton = InspectorFrameChoicePopoverButton<DeviceFrameLook>;

}
