#pragma once

#include "platform/capture/ContentSharingPicker.h"

#include <functional>
#include <thread>
#include <vector>

namespace kestrovane::test {

// A picker that the test makes report, always from a thread of its own, as a system picker would.
class ReportingPicker final : public ContentSharingPicker {
public:
    void setConfiguration(Configuration configuration) override { configurations.push_back(std::move(configuration)); }
    void addObserver(Observer observer) override { observers.push_back(std::move(observer)); }

    void reportCancel() { fromAnotherThread([](const Observer& observer) { observer.didCancel(); }); }
    void reportUpdate(const CaptureContentFilter& filter)
    {
        fromAnotherThread([&](const Observer& observer) { observer.didUpdate(filter); });
    }
    void reportFailure(const CaptureStreamError& error)
    {
        fromAnotherThread([&](const Observer& observer) { observer.didFailToStart(error); });
    }

    std::vector<Configuration> configurations;
    std::vector<Observer> observers;

private:
    void fromAnotherThread(const std::function<void(const Observer&)>& report)
    {
        std::thread reporter([&] {
            for (const auto& observer : observers)
                report(observer);
        });
        reporter.join();
    }
};

// A window the picker hands over.
inline CaptureContentFilter pickedWindow()
{
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = 0x4200007;
    filter.contentRect = { 40, 60, 640, 480 };
    return filter;
}

}
