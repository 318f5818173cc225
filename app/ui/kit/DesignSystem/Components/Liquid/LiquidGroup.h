#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace kestrovane {

class LiquidGroupHeader;

// A titled section of an inspector: its header, then 12 points below it the content, a column whose
// items are 12 points apart and centred on each other, the column itself at the group's leading edge.
// A column holding an item that can grow is as wide as the group, and such items take its width.
class LiquidGroup final : public QWidget {
public:
    static constexpr int spacing = 12;

    // The group owns the content and the accessory.
    LiquidGroup(const std::string& title, std::vector<QWidget*> content, QWidget* parent = nullptr);
    LiquidGroup(const std::string& title, QWidget* accessory, std::vector<QWidget*> content, QWidget* parent = nullptr);

    bool hasAccessory() const;
    LiquidGroupHeader* header() const { return m_header; }
    QWidget* contentColumn() const { return m_content; }

private:
    LiquidGroupHeader* m_header;
    QWidget* m_content;
};

}
