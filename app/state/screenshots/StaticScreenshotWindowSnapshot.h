#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

namespace kestrovane {

class AppWindow;

// One suppression of the application's windows from captures, until ended.
class CaptureSuppression {
public:
    virtual ~CaptureSuppression() = default;
    // Restores the windows' sharing state; ending twice does nothing more.
    virtual void end() = 0;
    // Keeps windows shown since the last refresh out of captures too, while the suppression lasts.
    virtual void refresh(std::string_view reason) = 0;
};

// What hiding the application's windows for a screenshot changed, so that it can be put back.
struct StaticScreenshotWindowSnapshot {
    std::shared_ptr<AppWindow> toolbarWindow;
    // The preview stack was hidden for the capture and comes back afterwards.
    bool shouldRestoreScreenshotPreview = false;
    // X window ids.
    std::set<std::uint64_t> hiddenWindowNumbers;
    std::shared_ptr<CaptureSuppression> captureSuppression;
};

}
