#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"

#include "app/ui/kit/DesignSystem/Components/DSMenu.h"
#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

namespace kestrovane {

namespace {

InspectorMoreMenu::Content fixedItems(std::vector<InspectorMoreMenu::Item> items)
{
    return [items = std::move(items)](QMenu& menu) {
        for (const auto& item : items) {
            QAction* action = menu.addAction(item.title);
            QObject::connect(action, &QAction::triggered, &menu, [perform = item.perform] {
                if (perform)
                    perform();
            });
        }
    };
}

}

InspectorMoreMenu::InspectorMoreMenu(std::vector<Item> items, QWidget* parent)
    : InspectorMoreMenu(fixedItems(std::move(items)), parent)
{
}

InspectorMoreMenu::InspectorMoreMenu(Content content, QWidget* parent)
    : DSButton(DSIconButtonStyle { cornerRadius, side }, {}, parent)
    , m_menu(new DSMenu(this))
    , m_content(std::move(content))
    , m_hover(hoverHighlight(*this, cornerRadius))
{
    const QColor tint = DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel));
    setIcon(QIcon(DSSymbol::pixmap("ellipsis", iconSide, tint)));
    setIconSize(QSize(iconSide, iconSide));
    setFixedSize(side, side);
    rebuildMenu();
    // Opens on the press, as a menu button does, with the items as they are at that moment.
    // The open menu holds the pointer, so the button hears no leave when the pointer went elsewhere
    // meanwhile: it is told once the menu closes, and its hover wash goes.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(this, &leave);
        }
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
        rebuildMenu();
        m_menu->popup(mapToGlobal(QPoint(0, height())));
        setDown(false);
    });
}

void InspectorMoreMenu::rebuildMenu()
{
    m_menu->clear();
    if (m_content)
        m_content(*m_menu);
}

}
