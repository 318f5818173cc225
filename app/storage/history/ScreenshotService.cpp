#include "app/storage/history/ScreenshotService.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/UserTrash.h"
#include "platform/log/Log.h"

#include <cmath>

namespace kestrovane {

namespace {

constexpr double snapTolerance = 0.08;

bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

}

double ScreenshotService::snappedPixelScale(double scale)
{
    if (double whole = std::round(scale); std::abs(scale - whole) < snapTolerance)
        return whole;
    if (double half = std::round(scale * 2) * 0.5; std::abs(scale - half) < snapTolerance)
        return half;
    return std::round(scale * 100) / 100;
}

ScreenshotService::ScreenshotService(Environment environment)
    : m_environment(std::move(environment))
{
    if (!m_environment.trash)
        m_environment.trash = moveItemToUserTrash;
}

const Log& ScreenshotService::persistenceLog()
{
    static const Log log("ScreenshotService");
    return log;
}

double ScreenshotService::derivedPixelScale(int pixelWidth, int pixelHeight, Size logicalSize)
{
    if (pixelWidth <= 0 || pixelHeight <= 0 || !isPositiveFinite(logicalSize.width) || !isPositiveFinite(logicalSize.height))
        return 1;
    double sum = 0;
    for (double ratio : { pixelWidth / logicalSize.width, pixelHeight / logicalSize.height }) {
        if (isPositiveFinite(ratio))
            sum += ratio;
    }
    const double scale = sum * 0.5;
    if (!isPositiveFinite(scale))
        return 1;
    return std::max(snappedPixelScale(scale), 1.0);
}

double ScreenshotService::historyDPI(double sourcePixelScale)
{
    if (!std::isfinite(sourcePixelScale))
        return 72;
    return 72 * std::max(sourcePixelScale, 1.0);
}

bool ScreenshotService::permitsHistoryMutation(SharedRecoveryProcessLease* lease)
{
    if (!lease)
        return true;
    try {
        lease->requireMutationOwnership();
        return true;
    } catch (const std::exception& error) {
        persistenceLog().error("Skipped screenshot History mutation without the shared recovery lease: %{private}s",
            { privateField("error", errorDescription(error)) });
        return false;
    }
}

}
