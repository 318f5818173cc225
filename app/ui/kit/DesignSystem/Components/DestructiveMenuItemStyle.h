#pragma once

#include <QProxyStyle>
#include <QStringList>

namespace kestrovane {

// Draws the items of a menu whose texts it names in the destructive red (the desktop's red as the dark
// appearance resolves it); every other item as the style beneath draws it. Set on the menu it belongs to.
class DestructiveMenuItemStyle final : public QProxyStyle {
public:
    explicit DestructiveMenuItemStyle(QStringList texts);

    void drawControl(ControlElement, const QStyleOption*, QPainter*, const QWidget*) const override;

private:
    QStringList m_texts;
};

}
