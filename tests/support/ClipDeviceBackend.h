#pragma once

#include "app/capture/device/backend/DeviceCaptureBackend.h"
#include "platform/audio/VideoNodeSoundSource.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kestrovane {
class ManualClock;
}

namespace kestrovane::test {

// Capture devices served by clip files through the same live input, decoder and converter as a
// video4linux node: each device plays its clip at the pace of a manual clock from the moment its
// session first reads, and can be told to withhold its size, go silent, fail a read or be withdrawn.
class ClipDeviceBackend final : public DeviceCaptureBackend {
public:
    struct Clip {
        DeviceInfo info;
        std::filesystem::path file;
        // The input announces 0 × 0 as its active format.
        bool withholdsSize = false;
        // The sound card the device claims: its sound comes from the sound server's source of it.
        std::optional<VideoNodeSoundCard> soundCard;
        // The device stamps its packets on a clock this many seconds ahead of the host clock (0: on the
        // host clock itself, as drivers do); none: its stamps are media times only.
        std::optional<double> stampClockOffset;
    };

    explicit ClipDeviceBackend(const ManualClock&);
    ~ClipDeviceBackend() override;

    void addClip(Clip);
    // Leaves the enumeration and counts as gone for a failing read; the removal monitor hears of it
    // only when it is announced (a system without a udev daemon announces nothing).
    void withdraw(const std::string& uniqueID, bool announced = true);
    // Reads give nothing while silent.
    void setSilent(const std::string& uniqueID, bool);
    // The next read fails with this system error number.
    void failNextRead(const std::string& uniqueID, int errorNumber);
    // How many inputs are open now.
    int openInputCount() const;
    // How many frames the device's inputs have served.
    int framesServed(const std::string& uniqueID) const;

    std::vector<EnumeratedDevice> enumerateDevices() override;
    std::unique_ptr<DeviceCaptureInput> openInput(const EnumeratedDevice&) override;
    void startRemovalMonitor(std::function<void(const std::string&)>) override;

    struct DeviceState {
        Clip clip;
        bool withdrawn = false;
        bool silent = false;
        std::optional<int> failure;
        int framesServed = 0;
    };
    struct Shared {
        mutable std::mutex lock;
        std::map<std::string, DeviceState> devices;
        std::vector<std::string> order;
        int openInputs = 0;
    };

private:
    const ManualClock& m_clock;
    std::shared_ptr<Shared> m_shared;
    std::function<void(const std::string&)> m_removed;
};

}
