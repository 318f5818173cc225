#include "app/ui/home/HomeView.h"

#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/state/AppState.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/Components/ToolbarTileButton.h"
#include "platform/exec/MainExecutor.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrovane {

namespace {

// Around the tile on its plate.
constexpr int platePadding = 8;
constexpr double plateRadius = 14;

}

HomeView::HomeView(const std::shared_ptr<AppState>& state, Services services, QWidget* parent)
    : QWidget(parent)
    , m_appState(state)
    , m_deviceCapture(HomeDeviceCaptureOperations::make(state, std::move(services.deviceCapture)))
{
    setObjectName("home_view");
    std::weak_ptr operations = m_deviceCapture;
    m_deviceTile = new DeviceCaptureMenuTile(
        m_deviceCapture->tileMode(), m_deviceCapture->isDeviceCaptureBusy(),
        [operations](std::stop_token stop) {
            if (auto live = operations.lock())
                return live->prepareDeviceCapture(stop);
            Promise<DeviceCaptureStartOutcome> refused;
            refused.setValue(DeviceCaptureStartOutcome::denied());
            return refused.future();
        },
        [operations](const std::string& deviceUniqueID) {
            if (auto live = operations.lock())
                live->startDeviceCapture(deviceUniqueID);
        },
        services.tile, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_deviceTile, 0, Qt::AlignCenter);
    layout->addStretch();

    auto follow = [this] { scheduleTileSync(); };
    if (state)
        m_connections.push_back(state->objectWillChange().connect(follow));
    if (const auto& recorder = m_deviceCapture->deviceRecorder())
        m_connections.push_back(recorder->objectWillChange().connect(follow));
    for (const Signal<>* changes : services.busyChanges) {
        if (changes)
            m_connections.push_back(changes->connect(follow));
    }
}

void HomeView::scheduleTileSync()
{
    const auto state = m_appState.lock();
    if (m_tileSyncScheduled || !state)
        return;
    m_tileSyncScheduled = true;
    state->environment().mainExecutor.post([self = std::weak_ptr(m_self)] {
        if (auto live = self.lock())
            (*live)->syncTile();
    });
}

void HomeView::syncTile()
{
    m_tileSyncScheduled = false;
    m_deviceTile->setMode(m_deviceCapture->tileMode());
    m_deviceTile->setCapturing(m_deviceCapture->isDeviceCaptureBusy());
}

void HomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(m_deviceTile->geometry());
    LiquidFloatingBarBackground { plateRadius }.paint(painter, tile.adjusted(-platePadding, -platePadding, platePadding, platePadding));
}

}
