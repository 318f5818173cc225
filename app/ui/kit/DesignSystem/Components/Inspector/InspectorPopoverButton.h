#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QAbstractButton>
#include <QPointer>

namespace kestrovane {

class DSKeyboardFocusModifier;
class InspectorFrameTrailingControl;

// What the inspector's popover controls share (the choice buttons, the colour well): a plain button
// drawn as the compact drop-down look around its value; a click, or Space or Return while it has the
// focus (ring of radius 8, 0.62, 1.5 wide), opens its popover below it (above when the window has no
// room) or closes it again; a press outside the popover or Escape closes it too. It is one button for
// assistive technology, named by its label, with its value; the look inside is not read out.
class InspectorPopoverButton : public QAbstractButton, public DSAccessible {
public:
    ~InspectorPopoverButton() override;

    bool isPresented() const { return m_popover; }
    void setPresented(bool);
    void togglePresented() { setPresented(!isPresented()); }
    bool isHovering() const { return m_isHovering; }
    DSPopover* popover() const { return m_popover; }
    // The popover's content while it is open.
    QWidget* popoverContent() const;
    InspectorFrameTrailingControl& trailingControl() const { return *m_trailing; }
    DSKeyboardFocusModifier& focusModifier() const { return *m_focus; }
    QString accessibleValueText() const { return m_valueText; }
    void setAccessibleValueText(const QString&);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    // Owns the value's widget.
    InspectorPopoverButton(QWidget* value, LiquidControlServices, QWidget* parent);

    // A new content for the popover as it opens, and the width the popover gives it.
    virtual QWidget* makePopoverContent() = 0;
    virtual double popoverWidth(const QWidget& content) const = 0;
    // The value's widget changed its size.
    void valueChanged();
    const LiquidControlServices& services() const { return m_services; }

    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint&) const override;

private:
    LiquidControlServices m_services;
    InspectorFrameTrailingControl* m_trailing;
    DSKeyboardFocusModifier* m_focus;
    QPointer<DSPopover> m_popover;
    QString m_valueText;
    bool m_isHovering = false;
};

}
