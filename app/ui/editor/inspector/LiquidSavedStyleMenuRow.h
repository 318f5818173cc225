#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/ui/editor/inspector/LiquidStyleActionsMenu.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

class LiquidStyleActionsMenu;
class LiquidStyleInlineActionButton;
class LiquidStyleMenuRow;

// A saved style in the style menu: its row (the name verbatim, tooltip and accessible name the whole
// name) with the "Style Actions" button ("ellipsis") over the clear square before the checkmark, 18 in
// from the content's trailing edge. The button is at full strength while the row is hovered, its focus shows or
// its actions are open, else at 0.56, and highlighted while they are open; the row stays lit while they
// are open. Open, the actions menu hangs 38 below the row's top and 10 in from its trailing edge, over
// the rows that follow: "Rename Style" and "Delete Style" each close it first, then act.
class LiquidSavedStyleMenuRow final : public QWidget {
public:
    static constexpr double restingActionsOpacity = 0.56;
    static constexpr int actionsTrailingPadding = 18;
    static constexpr QPoint actionsMenuInset { 10, 38 };

    struct Actions {
        std::function<void()> onTap;
        std::function<void()> onRename;
        std::function<void()> onDelete;
        std::function<void()> onToggleActions;
        std::function<void()> onDismissActions;
        std::function<void(bool)> onHover;
    };

    LiquidSavedStyleMenuRow(const QString& label, CanvasPolishThumbnail, bool isSelected, const QString& accessibilityIdentifier, Actions,
        QWidget* parent = nullptr);
    ~LiquidSavedStyleMenuRow() override;

    void setHovered(bool);
    void setActionMenuOpen(bool);
    bool isActionMenuOpen() const { return m_actionMenuOpen; }

    LiquidStyleMenuRow& contentButton() const { return *m_content; }
    LiquidStyleInlineActionButton& actionsButton() const { return *m_actionsButton; }
    double actionsOpacity() const;
    // While open.
    LiquidStyleActionsMenu* actionsMenu() const { return m_actionsMenu; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void follow();
    void placeActionsMenu();

    Actions m_actions;
    LiquidStyleMenuRow* m_content;
    LiquidStyleInlineActionButton* m_actionsButton;
    QPointer<LiquidStyleActionsMenu> m_actionsMenu;
    bool m_actionMenuOpen = false;
};

}
