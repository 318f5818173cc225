#include "app/model/project/AppPreferences.h"

#include "app/model/project/HotkeyBindingRules.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/Url.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

namespace kestrovane {

namespace {

using Key = AppPreferences::Key;
using Slot = AppPreferences::HotkeySlot;

constexpr std::array allSlots { Slot::area, Slot::toolbar, Slot::recordingPause, Slot::recordingStop };

std::string_view keyName(Key key)
{
    return rawValue(key);
}

// An integer as stored, or a whole-valued double that fits in 64 bits; nothing for every other kind.
std::optional<std::int64_t> storedInteger(const DefaultsReading& defaults, Key key)
{
    auto stored = defaults.value(keyName(key));
    if (!stored)
        return std::nullopt;
    if (const auto* integer = stored->as<std::int64_t>())
        return *integer;
    if (const auto* number = stored->as<double>()) {
        // 2^63 itself does not fit; every whole double below it does.
        if (std::isfinite(*number) && std::trunc(*number) == *number && *number >= -9223372036854775808.0
            && *number < 9223372036854775808.0)
            return static_cast<std::int64_t>(*number);
    }
    return std::nullopt;
}

// A Boolean as stored, or the integers 0 and 1.
bool storedBoolean(const DefaultsReading& defaults, Key key, bool fallback)
{
    auto stored = defaults.value(keyName(key));
    if (!stored)
        return fallback;
    if (const auto* boolean = stored->as<bool>())
        return *boolean;
    if (const auto* integer = stored->as<std::int64_t>(); integer && (*integer == 0 || *integer == 1))
        return *integer == 1;
    return fallback;
}

int countdownSeconds(const DefaultsReading& defaults, Key key)
{
    const auto& options = key == Key::recordingStartDelaySeconds ? AppPreferences::recordingStartDelayOptions : AppPreferences::screenshotStartDelayOptions;
    auto stored = storedInteger(defaults, key);
    const bool offered = stored && std::find(options.begin(), options.end(), *stored) != options.end();
    return offered ? static_cast<int>(*stored) : 0;
}

std::optional<std::uint32_t> storedUnsigned32(const DefaultsReading& defaults, Key key)
{
    auto stored = storedInteger(defaults, key);
    if (!stored || *stored < 0 || *stored > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*stored);
}

Key keyCodeKey(Slot slot)
{
    switch (slot) {
    case Slot::area:
        return Key::hotkeyAreaKeyCode;
    case Slot::toolbar:
        return Key::hotkeyToolbarKeyCode;
    case Slot::recordingPause:
        return Key::hotkeyRecordingPauseKeyCode;
    case Slot::recordingStop:
        return Key::hotkeyRecordingStopKeyCode;
    }
    return Key::hotkeyAreaKeyCode;
}

Key modifiersKey(Slot slot)
{
    return static_cast<Key>(static_cast<int>(keyCodeKey(slot)) + 1);
}

Key filenameKey(AppPreferences::FilenameKind kind)
{
    return kind == AppPreferences::FilenameKind::screenshot ? Key::filenameNameScreenshot : Key::filenameNameRecording;
}

using Bindings = std::map<Slot, HotkeyBinding>;

}

AppPreferences::StoredKind AppPreferences::storedKind(Key key)
{
    switch (key) {
    case Key::screenshotSaveDirectory:
        return StoredKind::fileUrl;
    case Key::filenameNameScreenshot:
    case Key::filenameNameRecording:
    case Key::microphoneDeviceUniqueID:
    case Key::videoAnnotationEntrance:
        return StoredKind::string;
    case Key::capturesSystemAudio:
    case Key::capturesMicrophone:
    case Key::recordsKeystrokes:
    case Key::screenshotTextRecognitionEnabled:
    case Key::followCameraZoomEnabled:
    case Key::automationServerEnabled:
    case Key::diagnosticsReportingEnabled:
    case Key::keepsRecordingBarVisible:
        return StoredKind::boolean;
    case Key::recordingStartDelaySeconds:
    case Key::screenshotStartDelaySeconds:
    case Key::screenshotHistoryRetentionDays:
    case Key::hotkeyAreaKeyCode:
    case Key::hotkeyAreaModifiers:
    case Key::hotkeyToolbarKeyCode:
    case Key::hotkeyToolbarModifiers:
    case Key::hotkeyRecordingPauseKeyCode:
    case Key::hotkeyRecordingPauseModifiers:
    case Key::hotkeyRecordingStopKeyCode:
    case Key::hotkeyRecordingStopModifiers:
        return StoredKind::integer;
    case Key::annotationColorText:
    case Key::annotationColorNumber:
    case Key::annotationColorArrow:
    case Key::annotationColorRectangle:
    case Key::annotationColorEllipse:
    case Key::annotationColorLine:
    case Key::annotationColorFreehand:
        return StoredKind::data;
    }
    return StoredKind::string;
}

bool AppPreferences::capturesSystemAudio(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::capturesSystemAudio, false); }
bool AppPreferences::capturesMicrophone(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::capturesMicrophone, false); }
bool AppPreferences::recordsKeystrokes(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::recordsKeystrokes, true); }
bool AppPreferences::keepsRecordingBarVisible(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::keepsRecordingBarVisible, false); }
bool AppPreferences::followCameraZoomEnabled(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::followCameraZoomEnabled, true); }
bool AppPreferences::automationServerEnabled(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::automationServerEnabled, false); }
bool AppPreferences::diagnosticsReportingEnabled(const DefaultsReading& defaults) { return storedBoolean(defaults, Key::diagnosticsReportingEnabled, true); }

bool AppPreferences::screenshotTextRecognitionEnabled(const DefaultsReading& defaults)
{
    return storedBoolean(defaults, Key::screenshotTextRecognitionEnabled, true);
}

int AppPreferences::recordingStartDelaySeconds(const DefaultsReading& defaults) { return countdownSeconds(defaults, Key::recordingStartDelaySeconds); }
int AppPreferences::screenshotStartDelaySeconds(const DefaultsReading& defaults) { return countdownSeconds(defaults, Key::screenshotStartDelaySeconds); }

AppPreferences::ScreenshotHistoryRetention AppPreferences::screenshotHistoryRetention(UserDefaults& defaults)
{
    auto stored = storedInteger(defaults, Key::screenshotHistoryRetentionDays);
    if (stored && (*stored == 0 || *stored == 7 || *stored == 30))
        return static_cast<ScreenshotHistoryRetention>(*stored);
    if (defaults.value(keyName(Key::screenshotHistoryRetentionDays)))
        defaults.remove(std::string(keyName(Key::screenshotHistoryRetentionDays)));
    return ScreenshotHistoryRetention::thirtyDays;
}

VideoAnnotationTiming::Entrance AppPreferences::videoAnnotationEntrance(const DefaultsReading& defaults)
{
    using Entrance = VideoAnnotationTiming::Entrance;
    auto stored = defaults.stringValue(videoAnnotationEntranceKey);
    if (!stored)
        return Entrance::automatic;
    return enumFromRawValue<Entrance>(*stored).value_or(Entrance::automatic);
}

void AppPreferences::setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance entrance, UserDefaults& defaults)
{
    defaults.set(videoAnnotationEntranceKey, std::string(rawValue(entrance)));
}

std::string AppPreferences::filenameName(FilenameKind kind, const DefaultsReading& defaults)
{
    auto stored = defaults.stringValue(keyName(filenameKey(kind)));
    if (!stored)
        return defaultFilenameName;
    std::string_view trimmed = trimmedWhitespaceAndNewlines(*stored);
    return trimmed.empty() ? std::string(defaultFilenameName) : std::string(trimmed);
}

void AppPreferences::setFilenameName(std::string_view name, FilenameKind kind, UserDefaults& defaults)
{
    const std::string key(keyName(filenameKey(kind)));
    std::string_view trimmed = trimmedWhitespaceAndNewlines(name);
    if (trimmed.empty() || trimmed == defaultFilenameName)
        defaults.remove(key);
    else
        defaults.set(key, std::string(trimmed));
}

std::optional<std::filesystem::path> AppPreferences::chosenScreenshotSaveDirectory(const DefaultsReading& defaults)
{
    if (auto stored = defaults.stringValue(keyName(Key::screenshotSaveDirectory))) {
        if (auto url = Url::fromString(*stored); url && url->isFileUrl()) {
            if (auto path = url->localFilePath(); path && !path->empty())
                return std::filesystem::path(*path);
        }
    }
    return std::nullopt;
}

std::filesystem::path AppPreferences::screenshotSaveDirectory(const DefaultsReading& defaults)
{
    return chosenScreenshotSaveDirectory(defaults).value_or(Paths::picturesDirectory());
}

AppPreferences::ScreenshotSaveFolder AppPreferences::screenshotSaveFolder(const DefaultsReading& defaults)
{
    if (auto chosen = chosenScreenshotSaveDirectory(defaults))
        return { std::move(*chosen), std::nullopt };
    auto pictures = Paths::picturesDirectory();
    std::error_code unknown;
    if (std::filesystem::is_directory(pictures, unknown))
        return { std::move(pictures), std::nullopt };
    return { Paths::homeDirectory(), std::move(pictures) };
}

void AppPreferences::setScreenshotSaveDirectory(const std::filesystem::path& folder, UserDefaults& defaults)
{
    std::string path = folder.string();
    if (path.empty() || path.back() != '/')
        path += '/';
    defaults.set(std::string(keyName(Key::screenshotSaveDirectory)), Url::fileUrl(path).string());
}

HotkeyBinding AppPreferences::defaultHotkeyBinding(HotkeySlot slot)
{
    switch (slot) {
    case Slot::area:
        return { 21, defaultHotkeyModifiers };
    case Slot::toolbar:
        return { 23, defaultHotkeyModifiers };
    case Slot::recordingPause:
        return { 18, defaultHotkeyModifiers };
    case Slot::recordingStop:
        return { 19, defaultHotkeyModifiers };
    }
    return { 21, defaultHotkeyModifiers };
}

std::string_view AppPreferences::hotkeyKeyCodeKey(HotkeySlot slot) { return keyName(keyCodeKey(slot)); }
std::string_view AppPreferences::hotkeyModifiersKey(HotkeySlot slot) { return keyName(modifiersKey(slot)); }

HotkeyBinding AppPreferences::hotkeyBinding(HotkeySlot slot, const DefaultsReading& defaults)
{
    const auto fallback = defaultHotkeyBinding(slot);
    return { storedUnsigned32(defaults, keyCodeKey(slot)).value_or(fallback.keyCode),
        storedUnsigned32(defaults, modifiersKey(slot)).value_or(fallback.modifiers) };
}

void AppPreferences::setHotkeyBinding(HotkeyBinding binding, HotkeySlot slot, UserDefaults& defaults)
{
    // A failed write keeps the value in memory: both halves are set before the first failure is
    // reported, so a reading never pairs the new key with the old modifiers.
    std::exception_ptr failure;
    const std::pair<std::string_view, std::uint32_t> halves[] = { { hotkeyKeyCodeKey(slot), binding.keyCode },
        { hotkeyModifiersKey(slot), binding.modifiers } };
    for (const auto& [key, value] : halves) {
        try {
            defaults.set(std::string(key), static_cast<std::int64_t>(value));
        } catch (const PosixError&) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

HotkeyBinding AppPreferences::firstAvailableHotkeyBinding(const std::vector<HotkeyBinding>& avoiding, HotkeyBinding preferred)
{
    auto taken = [&](HotkeyBinding candidate) { return std::ranges::find(avoiding, candidate) != avoiding.end(); };
    if (!taken(preferred))
        return preferred;
    for (auto keyCode : alternateHotkeyKeyCodes) {
        const HotkeyBinding alternate { keyCode, defaultHotkeyModifiers };
        if (!taken(alternate))
            return alternate;
    }
    return preferred;
}

std::optional<std::vector<AppPreferences::HotkeySlot>> AppPreferences::firstDuplicateHotkeyGroup(const std::map<HotkeySlot, HotkeyBinding>& bindings)
{
    for (auto slot : allSlots) {
        const auto binding = bindings.find(slot);
        if (binding == bindings.end())
            continue;
        std::vector<Slot> group;
        for (auto other : allSlots) {
            const auto candidate = bindings.find(other);
            if (candidate != bindings.end() && candidate->second == binding->second)
                group.push_back(other);
        }
        if (group.size() > 1)
            return group;
    }
    return std::nullopt;
}

HotkeyBindingRules::SanitizationResult AppPreferences::sanitizeStoredHotkeyBindings(UserDefaults& defaults)
{
    HotkeyBindingRules::SanitizationResult result;
    Bindings& current = result.bindings;
    std::set<Slot> unsupportedResets;
    for (auto slot : allSlots) {
        auto binding = hotkeyBinding(slot, defaults);
        if (HotkeyBinding::isShiftOrOptionOnly(binding.modifiers)) {
            binding = defaultHotkeyBinding(slot);
            setHotkeyBinding(binding, slot, defaults);
            unsupportedResets.insert(slot);
        }
        current[slot] = binding;
    }

    constexpr int maximumPasses = 6;
    for (int pass = 0; pass < maximumPasses; ++pass) {
        const auto group = firstDuplicateHotkeyGroup(current);
        if (!group)
            break;
        std::vector<Slot> notCustomized;
        for (auto slot : *group) {
            if (!defaults.value(hotkeyKeyCodeKey(slot)))
                notCustomized.push_back(slot);
        }
        if (!notCustomized.empty() && notCustomized.size() < group->size()) {
            for (auto slot : notCustomized) {
                std::vector<HotkeyBinding> inUse;
                for (const auto& [other, binding] : current)
                    inUse.push_back(binding);
                auto binding = firstAvailableHotkeyBinding(inUse, defaultHotkeyBinding(slot));
                setHotkeyBinding(binding, slot, defaults);
                current[slot] = binding;
                result.reassignedSlots.insert(slot);
            }
        } else {
            for (auto slot : *group) {
                auto binding = defaultHotkeyBinding(slot);
                setHotkeyBinding(binding, slot, defaults);
                current[slot] = binding;
                result.conflictResetSlots.insert(slot);
            }
        }
    }

    result.resetSlots = unsupportedResets;
    result.resetSlots.insert(result.conflictResetSlots.begin(), result.conflictResetSlots.end());
    return result;
}

std::string_view AppPreferences::annotationColorKey(AnnotationColorSlot slot)
{
    return rawValue(slot);
}

namespace HotkeyBindingRules {

std::optional<std::string> SanitizationResult::resetMessage() const
{
    return resetMessage(Localizer::shared());
}

std::optional<std::string> SanitizationResult::resetMessage(const Localizer& localizer) const
{
    std::vector<std::string> sentences;
    for (auto slot : resetSlots) {
        if (!conflictResetSlots.contains(slot)) {
            sentences.push_back(localizer.localizedString(
                "One or more saved shortcuts were reset because global shortcuts that use Shift or Option without Command, Control, or fn aren\u2019t supported. Choose a shortcut with Command, Control, or fn."));
            break;
        }
    }
    if (!conflictResetSlots.empty())
        sentences.push_back(localizer.localizedString("One or more saved shortcuts were reset because they conflicted with another action."));
    if (!reassignedSlots.empty()) {
        sentences.push_back(localizer.localizedString(
            "A new shortcut\u2019s default key was already in use, so it was assigned a different key. You can change it in Settings."));
    }
    if (sentences.empty())
        return std::nullopt;
    std::string message = sentences.front();
    for (std::size_t index = 1; index < sentences.size(); ++index)
        message += " " + sentences[index];
    return message;
}

}

}
