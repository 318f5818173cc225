#pragma once

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace kestrovane {

// One entry of the canvas's context menu as plain data, so what the menu offers can be read without
// showing it: its title, the shortcut it shows ("Ctrl+C", none for most) and what it does. Destructive
// entries are shown in red; a separator has neither title nor action.
struct AnnotationCanvasMenuItem {
    enum class Role { normal, destructive, separator };

    std::string title;
    std::string shortcut;
    Role role = Role::normal;
    std::function<void()> action;

    static AnnotationCanvasMenuItem separator() { return { {}, {}, Role::separator, {} }; }

    // Adds the entries to a menu. The shortcuts are only shown: the canvas's key handling owns the keys.
    static void fill(QMenu&, const std::vector<AnnotationCanvasMenuItem>&);
};

}
