#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAbstractButton>
#include <QMarginsF>

namespace kestrovane {

class DSKeyboardFocusModifier;
class LiquidSegmentedControlView;

// One segment of a segmented control: a button over its part of the row, drawing its title in the
// control's colour for it, with the pressable look (0.97) and a focus ring in the thumb's shape.
// Click, Space or Return select its option; a held key selects once.
class LiquidSegment final : public QAbstractButton, public DSAccessible {
public:
    LiquidSegment(LiquidSegmentedControlView&, std::size_t index, const QString& title, QMarginsF outerPadding);

    std::size_t index() const { return m_index; }
    // The title's frame: the segment less its extra points at the control's ends.
    QRectF labelFrame() const;
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    // "Selected" or "Not selected".
    QString accessibleValue() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    LiquidSegmentedControlView& m_control;
    std::size_t m_index;
    QMarginsF m_outerPadding;
    DSKeyboardFocusModifier* m_focus;
};

}
