#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "app/ui/editor/inspector/LiquidStyleRowButton.h"

#include <QString>

#include <optional>

namespace kestrovane {

// One style in the style menu: its thumbnail (42 × 28), its name on one line cut at its end, an
// optional detail line under it, and a checkmark at the trailing edge in the 14 points always kept for
// it, shown only when the style is the active one. A saved style's row keeps room for its actions
// button before the checkmark and carries its whole name as its tooltip. Read as the name with the value
// "Selected" when selected, else the detail, else the name.
class LiquidStyleMenuRow final : public LiquidStyleRowButton {
public:
    static constexpr double checkmarkWidth = 14;
    // The clear square a saved row keeps for its actions button, and the gap after it.
    static constexpr double actionsRoom = 22 + 4;

    LiquidStyleMenuRow(QString label, std::optional<QString> detailText, CanvasPolishThumbnail, bool isSelected, bool keepsActionsRoom,
        const QString& accessibilityIdentifier, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool);
    // The name as it fits the row now.
    QString shownLabel() const;
    QString accessibleValue() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintContent(QPainter&, const QRectF& content) override;

private:
    QRectF labelRect(const QRectF& content) const;

    QString m_label;
    std::optional<QString> m_detailText;
    CanvasPolishThumbnail m_thumbnail;
    bool m_isSelected;
    bool m_keepsActionsRoom;
};

}
