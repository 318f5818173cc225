#pragma once

#include "app/ui/kit/DesignSystem/Components/HoverTooltipTiming.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace kestrovane {

class DSMovementAnimator;

// The bubble an editor toolbar tooltip shows: one line of caption text in white (0.96, then 0.88) on
// the floating bar background (radius 10, standard prominence and shadow), sized to its text, lying in
// the control's window so it may reach past the control's bar. It grows in from 0.9 about its bottom
// edge as it fades in, and fades out quickly. It takes no click and is no element for assistive
// technology (the control carries its own texts). The widget holds the bubble's shadow around it.
class EditorToolbarTooltipLabel final : public QWidget {
public:
    static constexpr qreal radius = 10;
    static constexpr qreal horizontalPadding = 8;
    static constexpr qreal verticalPadding = 4;
    static constexpr double enteringScale = 0.9;

    // The bubble within the widget.
    QRect bubbleRect() const;

    explicit EditorToolbarTooltipLabel(QWidget& window);

    QString text() const { return m_text; }
    void setText(const QString&);
    // How much of it shows now, 0 to 1.
    double shownOpacity() const;
    bool isPresented() const { return m_presented; }
    void present(bool shown);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    bool m_presented = false;
    DSMovementAnimator* m_presence;
};

// The tooltip of an editor toolbar control, after HoverTooltipTiming: once the pointer has rested on
// the control, the bubble's top edge lies 32 above the control's, centred on it and kept inside the
// window (below the control when the window has no room above). It follows the control when a view
// between the control and the window moves. It belongs to its control.
class EditorToolbarTooltip final : public QObject {
public:
    // How far the bubble's top lies above the control's top.
    static constexpr int rise = 32;
    // Between the control and a bubble placed below it.
    static constexpr qreal gap = 6;

    // No text means no tooltip.
    EditorToolbarTooltip(QWidget& control, std::optional<std::string> text, LiquidControlServices = {});
    ~EditorToolbarTooltip() override;

    const std::optional<std::string>& text() const { return m_text; }
    void setText(std::optional<std::string>);
    // The host's hover flag for the control (false while the control is disabled).
    void setHovered(bool hovered) { m_timing.setHovering(hovered); }
    void setSuppressed(bool suppressed) { m_timing.setSuppressed(suppressed); }

    bool showsTooltip() const { return m_timing.showsTooltip(); }
    bool isWaiting() const { return m_timing.isWaiting(); }
    // None before it first shows.
    EditorToolbarTooltipLabel* label() const { return m_label; }

    bool eventFilter(QObject*, QEvent*) override;

private:
    void showsChanged(bool shows);
    void placeLabel();

    QWidget& m_control;
    std::optional<std::string> m_text;
    QPointer<EditorToolbarTooltipLabel> m_label;
    HoverTooltipTiming m_timing;
};

// Attaches the tooltip to the control; returns it, owned by the control.
EditorToolbarTooltip* editorToolbarTooltip(QWidget& control, std::optional<std::string> text, LiquidControlServices = {});

}
