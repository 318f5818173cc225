#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

// The clip track's row behind the clips: the recessed track surface, lighter while the pointer is over
// it. The timeline scrubs on it.
class TimelineTrackBackground final : public QWidget {
public:
    static constexpr double cornerRadius = 16;

    explicit TimelineTrackBackground(std::function<void(bool)> onHoverChange, QWidget* parent = nullptr);

    void setHovered(bool);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    std::function<void(bool)> m_onHoverChange;
    bool m_isHovered = false;
};

}
