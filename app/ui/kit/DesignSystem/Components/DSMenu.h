#pragma once

#include <QMenu>

namespace kestrovane {

// A menu that shows an item marked destructive with red text, as a destructive command reads
// everywhere in the application.
class DSMenu final : public QMenu {
public:
    explicit DSMenu(QWidget* parent = nullptr);

    static void setDestructive(QAction&, bool);
    static bool isDestructive(const QAction&);
    // The colour of a destructive item's text.
    static QColor destructiveColor();

protected:
    void initStyleOption(QStyleOptionMenuItem*, const QAction*) const override;
};

}
