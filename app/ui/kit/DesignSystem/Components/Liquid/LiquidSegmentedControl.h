#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QFont>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class DSMovementAnimator;
class LiquidSegment;

// The metrics set of a segmented control: tab bars, or the smaller mode switches.
enum class LiquidSegmentedSize { tab, modeSwitch };

struct LiquidSegmentedMetrics {
    qreal height = 0;
    qreal wellRadius = 0;
    qreal thumbRadius = 0;
    QFont labelFont;
    qreal labelSpace = 0;

    static LiquidSegmentedMetrics of(LiquidSegmentedSize);
};

// One segment: the option it selects, its title (a text key, looked up) and the identifier given to
// it, if any.
template<typename Option>
struct LiquidSegmentedItem {
    Option option;
    std::string label;
    std::optional<std::string> accessibilityIdentifier;
};

// A row of equal segments in a glass well, with a raised thumb that slides under the selected one.
// Clicking a segment, or Space or Return on the focused one, selects its option: nothing happens when
// it is already selected, else the level-change haptic plays and the owner's selection is written.
// The label under the pointer or of the selected option is drawn in the label colour, the others in
// the secondary one. Each segment is a button for assistive technology ("Selected" or "Not
// selected"), named by its identifier (empty without one). The well's shadow lies in a 3-point margin
// below it. This is the part that does not depend on the option's type; segments are known by the
// index of the first item with the same option.
class LiquidSegmentedControlView : public QWidget {
public:
    struct Segment {
        std::string label;
        std::optional<std::string> identifier;
        // The first item with the same option.
        std::size_t option = 0;
    };

    static constexpr qreal inset = 3;
    static constexpr qreal shadowMargin = 3;

    LiquidSegmentedControlView(std::vector<Segment>, std::function<std::optional<std::size_t>()> selectedOption,
        std::function<void(std::size_t)> writeOption, LiquidSegmentedSize, LiquidControlServices, QWidget* parent);

    LiquidSegmentedSize size() const { return m_size; }
    const LiquidSegmentedMetrics& metrics() const { return m_metrics; }
    // s = (W − 6) / max(n, 1), 0 on a control under 6 points wide.
    qreal segmentWidth() const;
    // i: the first item of the selection, or 0 when none matches.
    std::size_t selectedIndex() const;
    std::optional<std::size_t> hoveredOption() const { return m_hoveredOption; }
    // The thumb where it is drawn now, on its way to the selected segment.
    QRectF thumbRect() const;
    std::vector<LiquidSegment*> segments() const { return m_segments; }
    // Draws the owner's selection again after the owner changed it: the thumb slides, the labels
    // cross-fade.
    void refreshSelection();

    // What a segment does and shows.
    void select(std::size_t index);
    bool isSelected(std::size_t index) const;
    QColor textColor(std::size_t index) const;
    void hoverEntered(std::size_t index);
    void hoverLeft(std::size_t index);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void layoutSegments();
    void followSelection();
    void followEmphasis(std::size_t index, bool hoverChange);

    std::vector<Segment> m_items;
    std::function<std::optional<std::size_t>()> m_selectedOption;
    std::function<void(std::size_t)> m_writeOption;
    LiquidSegmentedSize m_size;
    LiquidSegmentedMetrics m_metrics;
    LiquidControlServices m_services;
    std::optional<std::size_t> m_hoveredOption;
    std::vector<LiquidSegment*> m_segments;
    // Per segment, how far its label is towards the label colour.
    std::vector<DSMovementAnimator*> m_emphasis;
    DSMovementAnimator* m_thumb;
    std::optional<std::size_t> m_shownSelection;
};

// The segmented control over the owner's option type; options are compared with ==.
template<typename Option>
class LiquidSegmentedControl final : public LiquidSegmentedControlView {
public:
    LiquidSegmentedControl(std::vector<LiquidSegmentedItem<Option>> items, LiquidBinding<Option> selection, LiquidSegmentedSize size,
        LiquidControlServices services = {}, QWidget* parent = nullptr)
        : LiquidSegmentedControlView(segmentsOf(items), selectedOf(items, selection.get), writerOf(items, selection.set), size, services, parent)
    {
    }

private:
    static std::size_t firstWith(const std::vector<LiquidSegmentedItem<Option>>& items, const Option& option)
    {
        for (std::size_t index = 0; index < items.size(); ++index) {
            if (items[index].option == option)
                return index;
        }
        return items.size();
    }
    static std::vector<Segment> segmentsOf(const std::vector<LiquidSegmentedItem<Option>>& items)
    {
        std::vector<Segment> segments;
        for (const auto& item : items)
            segments.push_back({ item.label, item.accessibilityIdentifier, firstWith(items, item.option) });
        return segments;
    }
    static std::function<std::optional<std::size_t>()> selectedOf(std::vector<LiquidSegmentedItem<Option>> items, std::function<Option()> get)
    {
        return [items = std::move(items), get = std::move(get)]() -> std::optional<std::size_t> {
            const std::size_t index = firstWith(items, get());
            return index < items.size() ? std::optional(index) : std::nullopt;
        };
    }
    static std::function<void(std::size_t)> writerOf(std::vector<LiquidSegmentedItem<Option>> items, std::function<void(Option)> set)
    {
        return [items = std::move(items), set = std::move(set)](std::size_t index) { set(items.at(index).option); };
    }
};

}
