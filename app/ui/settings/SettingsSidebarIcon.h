#pragma once

#include <QWidget>

#include <string>

namespace kestrovane {

// A sidebar symbol in an 18 × 18 frame, drawn in the text colour of the button that holds it.
class SettingsSidebarIcon final : public QWidget {
public:
    static constexpr int side = 18;

    explicit SettingsSidebarIcon(std::string symbol, QWidget* parent = nullptr);

    const std::string& symbol() const { return m_symbol; }
    QSize sizeHint() const override { return { side, side }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string m_symbol;
};

}
