#pragma once

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorPickBackend.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

namespace kestrovane {

class DesktopPortalRequest;

// The desktop portal's colour picker (the Screenshot portal's PickColor): the desktop shows its own
// picker and answers with a colour in sRGB. Response 1 is the user's cancel; every other failure
// (no bus, no portal, no such method, a D-Bus error, response 2 as from a backend that cannot pick)
// leaves the pick to the next way. An answer without a colour of three numbers counts as a cancel.
class PortalColorPicker final : public ScreenColorPickBackend {
public:
    static constexpr const char* interface = "org.freedesktop.portal.Screenshot";

    // The session bus unless another connection is given.
    explicit PortalColorPicker(std::optional<QDBusConnection> = std::nullopt);
    ~PortalColorPicker() override;

    void pick(QWidget* window, Completion) override;

    // The portal's name for the window: "x11:" and its id in hexadecimal on X11, else empty.
    static QString parentWindowIdentifier(QWidget* window);
    // The pick a portal's response stands for.
    static ScreenColorPick pickOf(uint response, const QVariantMap& results);

private:
    QDBusConnection m_connection;
    std::unique_ptr<DesktopPortalRequest> m_request;
};

}
