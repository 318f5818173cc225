#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// The journey's side of the driver plugin loaded into the application: what the application reports of
// its widgets by their objectNames. Every question waits for the application to answer.
class JourneyWidgetDriver {
public:
    explicit JourneyWidgetDriver(std::filesystem::path socketPath);
    ~JourneyWidgetDriver();
    JourneyWidgetDriver(const JourneyWidgetDriver&) = delete;
    JourneyWidgetDriver& operator=(const JourneyWidgetDriver&) = delete;

    // Lets go of the application asked so far, so that the next question goes to one started after it.
    void forgetApplication();

    // The shown widgets of that objectName, each as the plugin describes it (objectName, className,
    // global x, y, width, height, enabled, text, checked, value, window, windowTitle).
    std::vector<nlohmann::json> find(const std::string& objectName);
    // The items of the shown menus (a context menu, say) that read that text, without mnemonic marks.
    std::vector<nlohmann::json> menuItems(const std::string& text);
    // The visible top-level windows.
    std::vector<nlohmann::json> windows();
    // Every objectName shown now, for a failure's message.
    std::string shownNames();

    // Waits until a shown widget of that objectName satisfies the condition (any shown one when none is
    // given) and answers it; nothing when none did within the time.
    std::optional<nlohmann::json> waitFor(const std::string& objectName, const std::function<bool(const nlohmann::json&)>& condition = {},
        std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits until no widget of that objectName is shown; false when one still was at the end.
    bool waitUntilGone(const std::string& objectName, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Lets go of the application that ended: the next question connects to the one started next.
    void disconnect();

private:
    nlohmann::json ask(const nlohmann::json& request);
    bool connect();

    std::filesystem::path m_socketPath;
    int m_socket = -1;
    std::string m_buffer;
};

}
