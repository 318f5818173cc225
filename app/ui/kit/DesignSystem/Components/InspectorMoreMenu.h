#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButton.h"

#include <functional>
#include <vector>

class QMenu;

namespace kestrovane {

class HoverHighlight;

// The compact options button: the "ellipsis" symbol in a 28 × 28 square that takes clicks anywhere,
// with the hover wash and, under keyboard navigation, the focus ring, both of corner radius 8. A
// press opens its menu under it at once; there is no menu indicator.
class InspectorMoreMenu final : public DSButton {
public:
    struct Item {
        // Shown as it is.
        QString title;
        std::function<void()> perform;
    };
    // Fills the emptied menu just before it opens, so that it shows the items as they are then.
    using Content = std::function<void(QMenu&)>;

    static constexpr int side = 28;
    static constexpr int iconSide = 16;
    static constexpr qreal cornerRadius = 8;

    explicit InspectorMoreMenu(std::vector<Item>, QWidget* parent = nullptr);
    explicit InspectorMoreMenu(Content, QWidget* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    HoverHighlight* hover() const { return m_hover; }
    // Refills the menu from its content; the button does this itself before it opens the menu.
    void rebuildMenu();

private:
    QMenu* m_menu;
    Content m_content;
    HoverHighlight* m_hover;
};

}
