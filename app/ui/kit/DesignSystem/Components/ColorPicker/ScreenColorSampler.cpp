#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorSampler.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/FrozenScreenColorPicker.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/PortalColorPicker.h"
#include "platform/log/Log.h"

#include <atomic>

namespace kestrovane {

namespace {

std::vector<std::unique_ptr<ScreenColorPickBackend>> desktopBackends()
{
    std::vector<std::unique_ptr<ScreenColorPickBackend>> backends;
    backends.push_back(std::make_unique<PortalColorPicker>());
    backends.push_back(std::make_unique<FrozenScreenColorPicker>());
    return backends;
}

void reportNoWayToPick()
{
    static std::atomic<bool> reported = false;
    if (!reported.exchange(true))
        Log("colorSampler").notice("No way to pick a colour from the screen here: no desktop portal that can, and no X11 display");
}

}

ScreenColorSampler::ScreenColorSampler()
    : ScreenColorSampler(desktopBackends())
{
}

ScreenColorSampler::ScreenColorSampler(std::vector<std::unique_ptr<ScreenColorPickBackend>> backends)
    : m_backends(std::move(backends))
{
}

ScreenColorSampler::~ScreenColorSampler() = default;

bool ScreenColorSampler::showSampler(QWidget* window, SelectionHandler handler)
{
    if (m_handler)
        return false;
    m_window = window;
    m_handler = std::move(handler);
    tryBackend(0);
    return true;
}

void ScreenColorSampler::tryBackend(std::size_t index)
{
    if (index >= m_backends.size()) {
        reportNoWayToPick();
        return finish(std::nullopt);
    }
    m_backends[index]->pick(m_window.data(), [this, index](ScreenColorPick pick) {
        switch (pick.outcome) {
        case ScreenColorPick::Outcome::picked:
            return finish(pick.color);
        case ScreenColorPick::Outcome::cancelled:
            return finish(std::nullopt);
        case ScreenColorPick::Outcome::unavailable:
            return tryBackend(index + 1);
        }
    });
}

void ScreenColorSampler::finish(std::optional<RGBAColor> color)
{
    m_window = nullptr;
    // The handler may start the next pick.
    auto handler = std::move(m_handler);
    m_handler = nullptr;
    handler(color);
}

}
