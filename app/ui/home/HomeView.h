#pragma once

#include "app/ui/home/DeviceCaptureMenuTile.h"
#include "app/ui/home/HomeDeviceCaptureOperations.h"
#include "platform/signal/Connection.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace kestrovane {

class AppState;

// The home toolbar's content: for now the Device tile, on its own plate, with the device operations
// behind it. Main thread only.
class HomeView final : public QWidget {
public:
    struct Services {
        HomeDeviceCaptureOperations::Services deviceCapture;
        // Signals announcing a change of what the tile's busy look depends on beyond the state and
        // the device recorder (the screen recorder's).
        std::vector<const Signal<>*> busyChanges;
        DeviceCaptureMenuTile::Services tile;
    };

    HomeView(const std::shared_ptr<AppState>&, Services, QWidget* parent = nullptr);

    DeviceCaptureMenuTile& deviceTile() const { return *m_deviceTile; }
    HomeDeviceCaptureOperations& deviceCapture() const { return *m_deviceCapture; }

    // The device operations, as the tile reaches them.
    Future<DeviceCaptureStartOutcome> prepareDeviceCapture(std::stop_token stop = {}) { return m_deviceCapture->prepareDeviceCapture(stop); }
    void startDeviceRecording(const std::string& deviceUniqueID) { m_deviceCapture->startDeviceRecording(deviceUniqueID); }
    void captureDeviceScreenshot(const std::string& deviceUniqueID) { m_deviceCapture->captureDeviceScreenshot(deviceUniqueID); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The tile's inputs follow the state: a will-change announcement is read on the next turn, once the
    // change is made, and several in one turn are read once.
    void scheduleTileSync();
    void syncTile();

    std::weak_ptr<AppState> m_appState;
    std::shared_ptr<HomeDeviceCaptureOperations> m_deviceCapture;
    DeviceCaptureMenuTile* m_deviceTile;
    std::vector<Connection> m_connections;
    bool m_tileSyncScheduled = false;
    std::shared_ptr<HomeView*> m_self = std::make_shared<HomeView*>(this);
};

}
