#pragma once

#include "app/model/timeline/Clip.h"
#include "app/ui/editor/timeline/ClipTrimRules.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class DSHaptics;
class DSMovementAnimator;
class EditorViewModel;
class PointerDragGesture;
class TimelineSpeedControl;
class TrimHandle;
class TrimRestoreHints;

// One clip of the clip track as a rounded glass bar as wide as its display duration. While emphasized
// (selected, hovered, trimmed, or focused with rings shown) it shows a trim handle at each edge and,
// above it, how much media lies hidden beyond each trimmed edge; a wide enough bar hosts the speed
// control. A handle drag moves only a live value, snapping to the targets with one tick each, and
// commits once when the button is let go; a drag taken away instead leaves the clip as it was. Either
// way the editor ends the trim once. A click or Return selects the clip, Space plays or pauses.
class ClipView final : public QWidget, public DSAccessible {
public:
    struct Inputs {
        Clip clip;
        bool isSelected = false;
        double pixelsPerSecond = 0;
        ClipTrimRules::ClipSnapTargets snapTargets;
        double snapThreshold = 0;
        bool operator==(const Inputs&) const = default;
    };
    struct Callbacks {
        std::function<void()> onSelect;
        std::function<void()> onTrimBegin;
        std::function<void(double)> onTrimStart;
        std::function<void(double)> onTrimEnd;
    };
    using TrimEdge = ClipTrimRules::TrimEdge;

    static constexpr double cornerRadius = 16;
    static constexpr double speedAreaMinimumWidth = 32;
    static constexpr double speedAreaPadding = 16;
    static constexpr double speedControlPadding = 4;
    static constexpr double popoverWidth = 172;
    static constexpr double hintHeight = 28;
    static constexpr double hintPadding = 14;
    // The hints sit this far above the bar; the view reserves the room above the bar for them.
    static constexpr double hintLift = 16;

    ClipView(Inputs, EditorViewModel&, Callbacks, QWidget* parent = nullptr, DSHaptics* haptics = nullptr);
    ~ClipView() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);

    // Derived values.
    double speed() const;
    double liveDuration() const;
    double committedWidth() const;
    double liveWidth() const;
    double layoutWidth() const;
    double hiddenBefore() const;
    double hiddenAfter() const;
    bool isEmphasized() const;
    bool isFocusRingVisible() const;
    // The bar in the view's coordinates.
    QRectF barRect() const;
    double barHeight() const { return height() - hintLift; }

    bool isTrimming() const { return m_activeTrimEdge.has_value(); }
    std::optional<TrimEdge> activeTrimEdge() const { return m_activeTrimEdge; }
    std::optional<double> liveTrimStart() const { return m_liveTrimStart; }
    std::optional<double> liveTrimEnd() const { return m_liveTrimEnd; }
    std::optional<double> activeSnapTarget() const { return m_activeSnapTarget; }
    bool isHovering() const { return m_isHovering; }
    bool isSpeedFocused() const { return m_isSpeedFocused; }
    std::string accessibilityValue() const;

    TrimHandle& handle(TrimEdge) const;
    TrimRestoreHints& restoreHints() const { return *m_hints; }
    // The speed control shown now, when the bar has room for one.
    TimelineSpeedControl* speedControl() const;

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void dragChanged(TrimEdge, double translationX);
    void dragEnded(TrimEdge, bool commits);
    void updateTrimSnap(std::optional<double> target);
    void setHovering(bool);
    void relayout();

    Inputs m_inputs;
    EditorViewModel& m_editor;
    Callbacks m_callbacks;
    DSHaptics& m_haptics;

    bool m_isHovering = false;
    std::optional<TrimEdge> m_activeTrimEdge;
    std::optional<double> m_trimStartBase;
    std::optional<double> m_trimEndBase;
    bool m_isSpeedFocused = false;
    bool m_isKeyboardFocused = false;
    std::optional<double> m_liveTrimStart;
    std::optional<double> m_liveTrimEnd;
    std::optional<double> m_activeSnapTarget;
    bool m_wasSpeedAreaShown = false;

    TrimHandle* m_startHandle;
    TrimHandle* m_endHandle;
    TrimRestoreHints* m_hints;
    TimelineSpeedControl* m_fullSpeed;
    TimelineSpeedControl* m_compactSpeed;
    std::vector<std::unique_ptr<PointerDragGesture>> m_gestures;
    DSMovementAnimator* m_hoverAmount;
    Connection m_focusVisibility;
};

}
