#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QLineEdit;

namespace kestrovane {

class DSMovementAnimator;
class EditorPendingInputCommit;

// How the angle chip reads and shows an angle, apart from any widget.
namespace GradientAngleRules {

// The angle rounded to whole degrees, halves away from zero ("45" for 44.5, "-1" for -0.5); an angle
// that is not finite or beyond the 64-bit integers is written as the double it is.
std::string degreeText(double angle);
// Spaces and tabs around it are dropped; the rest must be one decimal number in full (a sign and an
// exponent allowed, a point as the decimal separator) and finite. Anything else is no angle.
std::optional<double> parse(std::string_view typed);
// Into 0 up to (not including) 360, from either side: 370 gives 10, -90 gives 270, 720 gives 0.
double wrap(double degrees);

}

// The small capsule over the gradient preview in which the angle is typed: a right-aligned number and a
// degree sign. Typing changes nothing until the text is committed, on Return, on a move of focus within
// the window, on the editor's commit request and when the chip is hidden or destroyed; a committed
// number is wrapped into 0 to 360 and written only when it differs, between onEditingChanged(true) and
// (false). Every commit and every change of the angle shows the angle again. While the text differs from
// what was last shown it holds a pending mark with the editor's input channel, if the environment has
// one. No stepper and no arrow keys. The owner calls refreshAngle() after changing the angle itself.
class GradientAngleChip final : public QWidget, public DSAccessible {
public:
    GradientAngleChip(LiquidBinding<double> angle, std::function<void(bool)> onEditingChanged = {}, QWidget* parent = nullptr);
    ~GradientAngleChip() override;

    // Shows the angle again when it changed since the chip last showed it.
    void refreshAngle();
    void commit();

    QLineEdit* field() const { return m_field; }
    const QString& text() const { return m_text; }
    const Uuid& pendingInputOwner() const { return m_pendingInputOwner; }
    bool isHovering() const { return m_hovering; }
    // How strong the border is drawn now, between 0.3 at rest and 0.4 focused or hovered.
    double borderOpacity() const;
    QString accessibilityValue() const;

    QAccessibleInterface* createAccessibleInterface() override;
    bool eventFilter(QObject*, QEvent*) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    EditorPendingInputCommit* pendingInputCommit() const;
    void setPending(bool);
    void syncText();
    void typed(const QString&);
    void followEmphasis();

    LiquidBinding<double> m_angle;
    std::function<void(bool)> m_onEditingChanged;
    QString m_text;
    QString m_editingSnapshot;
    double m_editingSnapshotAngle = 0;
    Uuid m_pendingInputOwner;
    bool m_hovering = false;
    const EditorPendingInputCommit* m_subscribedTo = nullptr;
    Connection m_commitRequests;
    QLineEdit* m_field = nullptr;
    DSMovementAnimator* m_emphasis = nullptr;
};

}
