#pragma once

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorPickBackend.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

// Lets the user pick the colour of one point anywhere on the screen: the desktop portal's picker
// first, and where the portal cannot pick, the frozen screens of the X11 desktop. When no way can run
// the sampling ends as a cancel, and that is logged once for the process.
class ScreenColorSampler {
public:
    using SelectionHandler = std::function<void(std::optional<RGBAColor>)>;

    ScreenColorSampler();
    // The ways to try, in order.
    explicit ScreenColorSampler(std::vector<std::unique_ptr<ScreenColorPickBackend>>);
    ~ScreenColorSampler();
    ScreenColorSampler(const ScreenColorSampler&) = delete;
    ScreenColorSampler& operator=(const ScreenColorSampler&) = delete;

    // The handler gets the picked colour as read (not clamped), or none when the user cancelled or
    // nothing could pick; it is not called when the sampler goes first. A request while a pick runs is
    // ignored and returns false.
    bool showSampler(QWidget* window, SelectionHandler);
    bool isSampling() const { return bool(m_handler); }

private:
    void tryBackend(std::size_t index);
    void finish(std::optional<RGBAColor>);

    std::vector<std::unique_ptr<ScreenColorPickBackend>> m_backends;
    // The window may go while the portal has the pick.
    QPointer<QWidget> m_window;
    SelectionHandler m_handler;
};

}
