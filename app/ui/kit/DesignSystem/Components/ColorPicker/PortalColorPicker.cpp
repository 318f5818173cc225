#include "app/ui/kit/DesignSystem/Components/ColorPicker/PortalColorPicker.h"

#include "app/ui/kit/DesktopPortal/DesktopPortalRequest.h"
#include "platform/log/Log.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QWidget>

namespace kestrovane {

namespace {

const Log& log()
{
    static const Log instance("colorSampler");
    return instance;
}

}

PortalColorPicker::PortalColorPicker(std::optional<QDBusConnection> connection)
    : m_connection(connection ? *connection : QDBusConnection::sessionBus())
{
}

PortalColorPicker::~PortalColorPicker() = default;

QString PortalColorPicker::parentWindowIdentifier(QWidget* window)
{
    if (!window || QGuiApplication::platformName() != "xcb")
        return {};
    return "x11:" + QString::number(quint64(window->window()->winId()), 16);
}

ScreenColorPick PortalColorPicker::pickOf(uint response, const QVariantMap& results)
{
    if (response == 1)
        return { .outcome = ScreenColorPick::Outcome::cancelled };
    if (response != 0)
        return { .outcome = ScreenColorPick::Outcome::unavailable };
    const QVariant color = results.value("color");
    if (color.userType() != qMetaTypeId<QDBusArgument>())
        return { .outcome = ScreenColorPick::Outcome::cancelled };
    const auto argument = color.value<QDBusArgument>();
    if (argument.currentSignature() != "(ddd)")
        return { .outcome = ScreenColorPick::Outcome::cancelled };
    double red = 0, green = 0, blue = 0;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    return { .outcome = ScreenColorPick::Outcome::picked, .color = { red, green, blue, 1 } };
}

void PortalColorPicker::pick(QWidget* window, Completion completion)
{
    m_request = std::make_unique<DesktopPortalRequest>(m_connection, interface, "PickColor", parentWindowIdentifier(window), QVariantMap {},
        [this, completion = std::move(completion)](DesktopPortalRequest::Outcome outcome) {
            // The request is done; it goes once its own call has returned.
            m_request.release()->deleteLater();
            if (!outcome.answered) {
                log().info("The desktop portal cannot pick a colour", { publicField("error", outcome.error.toStdString()) });
                return completion({ .outcome = ScreenColorPick::Outcome::unavailable });
            }
            completion(pickOf(outcome.response, outcome.results));
        });
}

}
