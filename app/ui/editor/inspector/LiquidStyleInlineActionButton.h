#pragma once

#include <QAbstractButton>

#include <functional>
#include <string>

namespace kestrovane {

// The small square symbol button of the style rows (22 × 22): the symbol in the secondary colour, or
// red when destructive, on a rounded plate (radius 8) while the pointer is over it or it is selected,
// unless disabled; disabled it does nothing and draws at 0.42. Its label is its tooltip and its
// accessible name; its identifier its object name.
class LiquidStyleInlineActionButton final : public QAbstractButton {
public:
    static constexpr int side = 22;
    static constexpr double disabledOpacity = 0.42;

    LiquidStyleInlineActionButton(std::string systemName, const std::string& label, const QString& accessibilityIdentifier, bool isDestructive,
        std::function<void()> onTap, QWidget* parent = nullptr);

    void setSelected(bool);
    // What the whole button is drawn at besides its disabled dimming (a row's resting actions button).
    void setBaseOpacity(double);
    double baseOpacity() const { return m_baseOpacity; }
    bool isSelected() const { return m_isSelected; }
    bool showsPlate() const;
    double shownOpacity() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    std::string m_systemName;
    bool m_isDestructive;
    bool m_isSelected = false;
    bool m_hovered = false;
    double m_baseOpacity = 1;
};

}
