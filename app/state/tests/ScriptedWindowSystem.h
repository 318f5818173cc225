#pragma once

#include "app/state/AppWindow.h"
#include "app/state/WindowSystem.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {

// The application's windows as a script: closing a window takes it out of the application's list, as
// the toolkit does, while the caller's reference still answers its identifier.
class ScriptedWindowSystem final : public WindowSystem {
public:
    class Window final : public AppWindow {
    public:
        Window(ScriptedWindowSystem& system, std::string identifier, bool visible, bool miniaturized)
            : visible(visible), miniaturized(miniaturized), m_system(system), m_identifier(std::move(identifier)) { }

        std::string identifier() const override { return m_identifier; }
        bool isVisible() const override { return visible; }
        bool isMiniaturized() const override { return miniaturized; }
        void close() override
        {
            closed = true;
            visible = false;
            m_system.remove(this);
        }

        bool visible;
        bool miniaturized;
        bool closed = false;

    private:
        ScriptedWindowSystem& m_system;
        std::string m_identifier;
    };

    std::shared_ptr<Window> add(std::string identifier, bool visible = true, bool miniaturized = false)
    {
        auto window = std::make_shared<Window>(*this, std::move(identifier), visible, miniaturized);
        m_windows.push_back(window);
        return window;
    }

    std::vector<std::shared_ptr<AppWindow>> windows() const override { return { m_windows.begin(), m_windows.end() }; }
    std::shared_ptr<AppWindow> keyWindow() const override { return key; }

    std::shared_ptr<AppWindow> key;

private:
    void remove(const Window* window)
    {
        std::erase_if(m_windows, [&](const auto& candidate) { return candidate.get() == window; });
    }

    std::vector<std::shared_ptr<Window>> m_windows;
};

}
