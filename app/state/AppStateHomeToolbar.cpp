#include "app/state/AppState.h"

namespace kestrovane {

namespace {

constexpr double videoModeWidth = 802;
constexpr double screenshotModeWidth = 660;
constexpr double betaUpdateExtraWidth = 76;
constexpr double toolbarHeight = 66;
constexpr double toolbarHeightWithHotkeyNotice = 138;

}

double AppState::currentHomeWindowWidth() const
{
    const double width = captureMode.get() == CaptureMode::screenshot ? screenshotModeWidth : videoModeWidth;
    return betaUpdateAvailable.get() ? width + betaUpdateExtraWidth : width;
}

double AppState::currentHomeWindowHeight() const
{
    return failedHotkeyActions.get().empty() ? toolbarHeight : toolbarHeightWithHotkeyNotice;
}

}
