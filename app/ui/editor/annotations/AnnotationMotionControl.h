#pragma once

#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class AnnotationMotionMiniPreview;
class Clock;
class DSHoverAnimation;
class EditorToolbarTooltip;
class EditorViewModel;
class LiquidDropdownTriggerContent;

// One choice of the motion picker: the entrance's looping preview over its title, on a card.
class AnnotationMotionTile final : public QAbstractButton {
public:
    static constexpr double cornerRadius = 13;

    AnnotationMotionTile(VideoAnnotationTiming::Entrance, bool isSelected, const Clock&, double openedAt, std::function<void()> action,
        QWidget* parent = nullptr);

    VideoAnnotationTiming::Entrance entrance() const { return m_entrance; }
    bool isSelected() const { return m_isSelected; }
    AnnotationMotionMiniPreview& preview() const { return *m_preview; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VideoAnnotationTiming::Entrance m_entrance;
    bool m_isSelected;
    std::function<void()> m_action;
    AnnotationMotionMiniPreview* m_preview;
    DSHoverAnimation* m_hover;
};

// The three tiles, auto, fade and none, all playing from the picker's opening; none is marked when the
// targets are mixed.
class AnnotationMotionPicker final : public QWidget {
public:
    AnnotationMotionPicker(std::optional<VideoAnnotationTiming::Entrance> selection, std::function<void(VideoAnnotationTiming::Entrance)> onSelect,
        const Clock&, QWidget* parent = nullptr);

    const std::vector<AnnotationMotionTile*>& tiles() const { return m_tiles; }
    double openedAt() const { return m_openedAt; }

private:
    double m_openedAt;
    std::vector<AnnotationMotionTile*> m_tiles;
};

// The video toolbar's motion control: a dropdown button naming the targets' entrance ("Mixed" when they
// differ) that opens the picker; a choice applies the entrance to the targets and closes the picker.
// While the pointer is on the button or the picker is open, the lane marks the targets.
class AnnotationMotionControl final : public QAbstractButton {
public:
    AnnotationMotionControl(EditorViewModel&, LiquidBinding<bool> isPresented, bool showsTitle, QWidget* parent = nullptr);
    ~AnnotationMotionControl() override;

    std::string title() const;
    static std::vector<std::string> allTitles();
    std::string tooltipText() const;
    bool isHovering() const;
    DSPopover* popover() const { return m_popover; }
    AnnotationMotionPicker* picker() const { return m_picker; }
    LiquidDropdownTriggerContent& trigger() const { return *m_trigger; }
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void toggle();
    void syncScope();
    void syncPopover();

    EditorViewModel& m_viewModel;
    LiquidBinding<bool> m_isPresented;
    bool m_showsTitle;
    DSHoverAnimation* m_hover = nullptr;
    Uuid m_focusID = Uuid::random();
    LiquidDropdownTriggerContent* m_trigger;
    EditorToolbarTooltip* m_tooltip;
    QPointer<DSPopover> m_popover;
    QPointer<AnnotationMotionPicker> m_picker;
    NextTurnRefresh m_laterRefresh;
    std::vector<Connection> m_connections;
};

}
