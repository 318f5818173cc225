#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/model/coding/TimeFormatting.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include "app/ui/kit/DesignSystem/Components/DSVirtualChildrenAccessible.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <tuple>

namespace kestrovane {

namespace {


// What one element of the lane stands for: a chip or a pill by its first member, a dot by its marker.
struct LaneItemIdentity {
    enum class Kind { chip, overflow, dot } kind = Kind::chip;
    Uuid id;
    int marker = 0;

    auto operator<=>(const LaneItemIdentity&) const = default;
};

using Item = std::variant<VideoAnnotationChip, VideoAnnotationOverflow, VideoAnnotationClickMarker>;

// The lane's items in reading order: chips, then pills, then the dots shown. Items of broken times are
// not drawn, so they are not read either.
std::vector<std::pair<LaneItemIdentity, Item>> laneItems(const VideoAnnotationLaneView& lane)
{
    std::vector<std::pair<LaneItemIdentity, Item>> items;
    const auto& layout = lane.inputs().layout;
    const double scale = lane.inputs().pixelsPerSecond;
    for (const auto& chip : layout.chips)
        if (VideoAnnotationLaneGeometry::chipRect(chip, scale).isFinite())
            items.push_back({ { LaneItemIdentity::Kind::chip, chip.id(), 0 }, chip });
    for (const auto& group : layout.overflow)
        if (VideoAnnotationLaneGeometry::pillRect(group, scale).isFinite())
            items.push_back({ { LaneItemIdentity::Kind::overflow, group.id(), 0 }, group });
    for (const auto& marker : lane.visibleMarkers())
        items.push_back({ { LaneItemIdentity::Kind::dot, Uuid(), marker.id }, marker });
    return items;
}

class LaneItemAccessible final : public DSVirtualAccessibleElement {
public:
    LaneItemAccessible(VideoAnnotationLaneView& lane, LaneItemIdentity identity)
        : DSVirtualAccessibleElement(lane)
        , m_lane(&lane)
        , m_identity(identity)
    {
    }

    std::optional<Item> item() const
    {
        if (!m_lane)
            return std::nullopt;
        for (auto& [identity, item] : laneItems(*m_lane))
            if (identity == m_identity)
                return item;
        return std::nullopt;
    }

    bool isValid() const override { return item().has_value(); }

    QString text(QAccessible::Text kind) const override
    {
        const auto shown = item();
        if (!shown)
            return {};
        if (const auto* chip = std::get_if<VideoAnnotationChip>(&*shown))
            return chipText(*chip, kind);
        if (const auto* group = std::get_if<VideoAnnotationOverflow>(&*shown)) {
            if (kind == QAccessible::Name)
                return QString::fromStdString(overflowText(static_cast<int>(group->chips.size())));
            if (kind == QAccessible::UserText)
                return QString::fromStdString("videoAnnotationOverflow_" + group->id().string());
            return {};
        }
        const auto& marker = std::get<VideoAnnotationClickMarker>(*shown);
        if (kind == QAccessible::Name)
            return localizedText("Click") + ", " + QString::fromStdString(TimeFormatting::preciseTime(marker.displayTime));
        if (kind == QAccessible::Description || kind == QAccessible::Help)
            return localizedText("Add Arrow");
        return {};
    }

    QRect rect() const override
    {
        const auto shown = item();
        if (!shown)
            return {};
        const double scale = m_lane->inputs().pixelsPerSecond;
        Rect frame;
        if (const auto* chip = std::get_if<VideoAnnotationChip>(&*shown))
            frame = VideoAnnotationLaneGeometry::chipRect(*chip, scale);
        else if (const auto* group = std::get_if<VideoAnnotationOverflow>(&*shown))
            frame = VideoAnnotationLaneGeometry::pillRect(*group, scale);
        else
            frame = { std::get<VideoAnnotationClickMarker>(*shown).displayTime * scale - 3, VideoAnnotationLaneGeometry::dotCentreY - 3, 6, 6 };
        const QRect local = QRectF(frame.x, frame.y, frame.width, frame.height).toAlignedRect();
        return QRect(m_lane->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto shown = item();
        if (!shown) {
            state.invisible = true;
            return state;
        }
        if (const auto* chip = std::get_if<VideoAnnotationChip>(&*shown)) {
            state.selectable = true;
            state.selected = m_lane->selection(*chip) == VideoAnnotationChipSelectionState::selected;
        } else if (const auto* group = std::get_if<VideoAnnotationOverflow>(&*shown)) {
            state.selectable = true;
            state.selected = m_lane->isOverflowSelected(*group);
        }
        return state;
    }

    QStringList actionNames() const override
    {
        const auto shown = item();
        if (!shown)
            return {};
        if (std::holds_alternative<VideoAnnotationChip>(*shown))
            return { pressAction(), increaseAction(), decreaseAction() };
        return { pressAction() };
    }

    void doAction(const QString& name) override
    {
        const auto shown = item();
        if (!shown)
            return;
        auto& annotations = m_lane->editor().annotations();
        if (const auto* chip = std::get_if<VideoAnnotationChip>(&*shown)) {
            if (name == pressAction())
                annotations.selectVideoAnnotationChip(*chip);
            else if (name == increaseAction())
                m_lane->interactor().nudge(*chip, VideoAnnotationLaneView::nudgeStep);
            else if (name == decreaseAction())
                m_lane->interactor().nudge(*chip, -VideoAnnotationLaneView::nudgeStep);
        } else if (const auto* group = std::get_if<VideoAnnotationOverflow>(&*shown)) {
            if (name == pressAction())
                annotations.selectNextHiddenVideoAnnotationChip(*group);
        } else if (name == pressAction()) {
            annotations.placeVideoAnnotationArrow(std::get<VideoAnnotationClickMarker>(*shown));
        }
    }

private:
    QString chipText(const VideoAnnotationChip& chip, QAccessible::Text kind) const
    {
        const auto selection = m_lane->selection(chip);
        switch (kind) {
        case QAccessible::Name: {
            const auto picked = selection == VideoAnnotationChipSelectionState::partial ? *m_lane->editor().annotations().selectedAnnotationId() : std::nullopt;
            return QString::fromStdString(accessibilityTitle(VideoAnnotationChipContent::make(chip, m_lane->annotationsByIDNow(), m_lane->editor(), picked)));
        }
        case QAccessible::Value:
            return QString::fromStdString(accessibilityValue(chip.displayRange, selection));
        case QAccessible::Description:
        case QAccessible::Help:
            return localizedText("Adjust to move the annotation by 0.1 second.");
        case QAccessible::UserText:
            return QString::fromStdString("videoAnnotationChip_" + chip.id().string());
        default:
            return {};
        }
    }

    QPointer<VideoAnnotationLaneView> m_lane;
    LaneItemIdentity m_identity;
};

// The lane: a grouping "Annotations" whose children are its chips, pills and dots.
class LaneAccessible final : public DSVirtualChildrenAccessible<LaneItemIdentity> {
public:
    explicit LaneAccessible(VideoAnnotationLaneView& lane)
        : DSVirtualChildrenAccessible(&lane, QAccessible::Grouping)
        , m_lane(lane)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::UserText)
            return m_lane.objectName();
        return QAccessibleWidget::text(kind);
    }

private:
    std::vector<LaneItemIdentity> shownKeys() const override
    {
        std::vector<LaneItemIdentity> keys;
        for (const auto& [identity, item] : laneItems(m_lane))
            keys.push_back(identity);
        return keys;
    }
    QAccessibleInterface* makeElement(const LaneItemIdentity& identity) const override { return new LaneItemAccessible(m_lane, identity); }

    VideoAnnotationLaneView& m_lane;
};

}

QAccessibleInterface* VideoAnnotationLaneView::createAccessibleInterface() { return new LaneAccessible(*this); }

}
