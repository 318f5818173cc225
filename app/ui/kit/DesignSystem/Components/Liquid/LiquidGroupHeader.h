#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace kestrovane {

// The title line of a group: the title (a text key, looked up) in upper case, in the caption label
// font with 0.4 points of tracking and the secondary label colour, 2 points in from the leading edge.
// Alone it keeps its natural width; with an accessory it spans the width offered and the accessory
// sits over its trailing edge, vertically centred, without shortening the title.
class LiquidGroupHeader final : public QWidget {
public:
    explicit LiquidGroupHeader(const std::string& title);
    // The header owns the accessory.
    LiquidGroupHeader(const std::string& title, QWidget* accessory, QWidget* parent = nullptr);

    static constexpr qreal titleInset = 2;
    static constexpr qreal tracking = 0.4;

    bool hasAccessory() const { return m_accessory != nullptr; }
    QWidget* accessory() const { return m_accessory; }
    QLabel* titleLabel() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QSize accessorySize() const;

    QLabel* m_title;
    QWidget* m_accessory = nullptr;
};

}
