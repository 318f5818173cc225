#include "app/capture/permissions/ScreenCastPreferences.h"

#include "app/capture/log/RecorderLog.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

const char* restoreTokenKey(ScreenCastSourceType type)
{
    return type == ScreenCastSourceType::window ? ScreenCastPreferences::windowRestoreTokenKey : ScreenCastPreferences::monitorRestoreTokenKey;
}

std::optional<std::string> storedText(const DefaultsReading& defaults, std::string_view key)
{
    const auto stored = defaults.value(key);
    if (!stored)
        return std::nullopt;
    if (const auto* text = stored->as<std::string>())
        return *text;
    return std::nullopt;
}

// A preference write that fails leaves the value in memory; the capture goes on either way.
void writeSafely(const std::function<void()>& write)
{
    try {
        write();
    } catch (const std::exception& error) {
        recorderLog().error("Screen cast preference could not be written: %{private}s", { privateField("error", std::string(error.what())) });
    }
}

}

CaptureBackend ScreenCastPreferences::backend(const DefaultsReading* defaults)
{
    return CaptureBackendChoice::choose(defaults ? storedText(*defaults, CaptureBackendChoice::preferenceKey) : std::nullopt);
}

ScreenCastGrantStore ScreenCastPreferences::grantStore(std::shared_ptr<UserDefaults> defaults)
{
    if (!defaults)
        return {};
    return {
        .restoreToken = [defaults](ScreenCastSourceType type) { return storedText(*defaults, restoreTokenKey(type)); },
        .keepRestoreToken =
            [defaults](ScreenCastSourceType type, const std::optional<std::string>& token) {
                writeSafely([&] {
                    if (token)
                        defaults->set(restoreTokenKey(type), *token);
                    else
                        defaults->remove(restoreTokenKey(type));
                });
            },
        .recordAnswer = [defaults](bool granted) { writeSafely([&] { defaults->set(permissionKey, granted ? "granted" : "denied"); }); },
    };
}

ScreenCapturePermissionStatus ScreenCastPreferences::permissionStatus(const DefaultsReading& defaults)
{
    const auto answer = storedText(defaults, permissionKey);
    if (answer == "granted")
        return ScreenCapturePermissionStatus::granted;
    if (answer == "denied")
        return ScreenCapturePermissionStatus::denied;
    // A token kept without an answer (written before answers were) still stands for a grant.
    for (const auto type : { ScreenCastSourceType::monitor, ScreenCastSourceType::window }) {
        if (storedText(defaults, restoreTokenKey(type)))
            return ScreenCapturePermissionStatus::granted;
    }
    return ScreenCapturePermissionStatus::notDetermined;
}

}
