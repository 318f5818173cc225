#pragma once

#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/recording/HotkeyBinding.h"
#include "platform/json/EnumRawValues.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

namespace HotkeyBindingRules {
struct SanitizationResult;
}

// The application's preference keys and their typed reads. Every reader goes through here, so the key
// table is the one reference for names, stored kinds and defaults. Reads never write, except that the
// retention read drops a value it cannot use; only the shortcut sanitizer rewrites values.
//
// Kinds, decided once for every key: an Integer key takes a stored integer, or a whole-valued double
// within the 64-bit range; a Boolean, text such as "3" or a list reads as the default. A Boolean key
// takes a stored Boolean or the integers 0 and 1. Stored values keep their form: shortcut key codes
// stay macOS virtual key codes and modifiers Carbon bits.
struct AppPreferences {
    enum class Key {
        screenshotSaveDirectory,
        filenameNameScreenshot,
        filenameNameRecording,
        capturesSystemAudio,
        capturesMicrophone,
        microphoneDeviceUniqueID,
        recordsKeystrokes,
        screenshotTextRecognitionEnabled,
        followCameraZoomEnabled,
        recordingStartDelaySeconds,
        screenshotStartDelaySeconds,
        screenshotHistoryRetentionDays,
        hotkeyAreaKeyCode,
        hotkeyAreaModifiers,
        hotkeyToolbarKeyCode,
        hotkeyToolbarModifiers,
        hotkeyRecordingPauseKeyCode,
        hotkeyRecordingPauseModifiers,
        hotkeyRecordingStopKeyCode,
        hotkeyRecordingStopModifiers,
        annotationColorText,
        annotationColorNumber,
        annotationColorArrow,
        annotationColorRectangle,
        annotationColorEllipse,
        annotationColorLine,
        annotationColorFreehand,
        videoAnnotationEntrance,
        automationServerEnabled,
        diagnosticsReportingEnabled,
        keepsRecordingBarVisible,
    };

    // What a key holds on disk. A file URL is stored as its text.
    enum class StoredKind { fileUrl, string, boolean, integer, data };
    static StoredKind storedKind(Key);

    enum class HotkeySlot { area, toolbar, recordingPause, recordingStop };
    enum class FilenameKind { screenshot, recording };
    enum class ScreenshotHistoryRetention { sevenDays = 7, thirtyDays = 30, never = 0 };
    // The slot of each default annotation colour. Rectangles and rounded rectangles share a slot.
    enum class AnnotationColorSlot { text, number, arrow, rectangle, ellipse, line, freehand };

    static constexpr const char* defaultFilenameName = "Kestrovane";
    static constexpr std::uint32_t defaultHotkeyModifiers = 4608; // Control and Shift
    static constexpr const char* diagnosticsReportingEnabledKey = "diagnostics.reportingEnabled";
    static constexpr const char* screenshotTextRecognitionEnabledKey = "screenshot.textRecognition.enabled";
    static constexpr const char* videoAnnotationEntranceKey = "annotation.video.entrance";

    // The stored Boolean of an on/off key, or the key's default: on for keystrokes, text recognition,
    // the follow camera and diagnostics; off for the two audio sources and the automation server.
    static bool capturesSystemAudio(const DefaultsReading&);
    static bool capturesMicrophone(const DefaultsReading&);
    static bool recordsKeystrokes(const DefaultsReading&);
    // Whether the recording bar stays on a recorded screen that the desktop casts with our windows in
    // it (a Wayland desktop with one screen); off unless stored.
    static bool keepsRecordingBarVisible(const DefaultsReading&);
    static bool screenshotTextRecognitionEnabled(const DefaultsReading&);
    static bool followCameraZoomEnabled(const DefaultsReading&);
    static bool automationServerEnabled(const DefaultsReading&);
    // The gate of every crash-reporter call.
    static bool diagnosticsReportingEnabled(const DefaultsReading&);

    // The delays the capture toolbar offers before a recording or a screenshot starts, in seconds.
    static constexpr std::array<int, 3> recordingStartDelayOptions { 0, 3, 5 };
    static constexpr std::array<int, 3> screenshotStartDelayOptions { 0, 3, 5 };

    // The countdowns before a recording or a screenshot: 0, 3 or 5 seconds as stored, 0 for anything else.
    static int recordingStartDelaySeconds(const DefaultsReading&);
    static int screenshotStartDelaySeconds(const DefaultsReading&);

    // 0, 7 or 30 as stored; any other stored value is removed and reads, like an absent key, as 30 days.
    static ScreenshotHistoryRetention screenshotHistoryRetention(UserDefaults&);

    // "fade" and "none" read as themselves; an absent key, another kind and every other text as `automatic`.
    static VideoAnnotationTiming::Entrance videoAnnotationEntrance(const DefaultsReading&);
    // Stores the entrance as its raw value ("auto", "fade" or "none").
    static void setVideoAnnotationEntrance(VideoAnnotationTiming::Entrance, UserDefaults&);

    // The user's file-name base for new screenshots or recordings, trimmed; "Kestrovane" when absent or blank.
    static std::string filenameName(FilenameKind, const DefaultsReading&);
    // Stores the name trimmed; a blank name or exactly "Kestrovane" removes the key instead.
    static void setFilenameName(std::string_view name, FilenameKind, UserDefaults&);

    // The folder for screenshots and exports: the one the person chose, else the user's Pictures folder
    // (which need not exist).
    static std::filesystem::path screenshotSaveDirectory(const DefaultsReading&);
    // Where a screenshot is saved: the folder the person chose (made when it is missing: they asked for
    // it), else their Pictures folder when it exists. A missing Pictures folder is never made behind
    // their back: the home folder takes its place, and missingDefault names the folder that is missing,
    // so that the save and Settings can say where screenshots go.
    struct ScreenshotSaveFolder {
        std::filesystem::path folder;
        std::optional<std::filesystem::path> missingDefault;
        bool operator==(const ScreenshotSaveFolder&) const = default;
    };
    static ScreenshotSaveFolder screenshotSaveFolder(const DefaultsReading&);
    // The folder the person chose for screenshots and exports: the stored file URL's path; none while
    // the default holds.
    static std::optional<std::filesystem::path> chosenScreenshotSaveDirectory(const DefaultsReading&);
    // Stores the folder as a folder's file URL (ending in "/"). Throws PosixError when the suite cannot
    // be written.
    static void setScreenshotSaveDirectory(const std::filesystem::path& folder, UserDefaults&);

    // A slot's shortcut. The key code and the modifiers are each the stored integer when it lies in
    // 0...4294967295, else the slot's default key code or 4608: the two halves fall back on their own.
    static HotkeyBinding hotkeyBinding(HotkeySlot, const DefaultsReading&);
    static void setHotkeyBinding(HotkeyBinding, HotkeySlot, UserDefaults&);
    static HotkeyBinding defaultHotkeyBinding(HotkeySlot);
    static std::string_view hotkeyKeyCodeKey(HotkeySlot);
    static std::string_view hotkeyModifiersKey(HotkeySlot);

    // The keys 3, 6, 7, 8, 9 and 0, in this order, each with Control and Shift: where a default shortcut
    // moves when another slot's chosen shortcut took it.
    static constexpr std::array<std::uint32_t, 6> alternateHotkeyKeyCodes { 20, 22, 26, 28, 25, 29 };
    // The preferred binding unless the list holds it; else the first alternate key with Control and
    // Shift that no binding in the list uses; the preferred binding again when every alternate is taken.
    static HotkeyBinding firstAvailableHotkeyBinding(const std::vector<HotkeyBinding>& avoiding, HotkeyBinding preferred);
    // The slots, in slot order, sharing the binding of the first slot that shares it with another; none
    // when all bindings differ. Slots missing from the map take no part.
    static std::optional<std::vector<HotkeySlot>> firstDuplicateHotkeyGroup(const std::map<HotkeySlot, HotkeyBinding>&);

    // Repairs the stored shortcuts at start-up and from the shortcut settings: a shortcut whose only
    // modifiers are Shift and Option is reset to its default; then duplicates are resolved, a slot still
    // on its default moving to a free alternate key when another slot's user-chosen shortcut took it, and
    // duplicates chosen alike being reset. Writes what it changes and answers what it did.
    static HotkeyBindingRules::SanitizationResult sanitizeStoredHotkeyBindings(UserDefaults&);

    // The key under which a slot's colour is stored, as the JSON of an `RGBAColor`.
    static std::string_view annotationColorKey(AnnotationColorSlot);
};

template<>
struct EnumRawValues<AppPreferences::Key> {
    using Key = AppPreferences::Key;
    static constexpr std::string_view typeName = "AppPreferences.Key";
    static constexpr RawValueCase<Key> cases[] = {
        { Key::screenshotSaveDirectory, "screenshotSaveDirectory" },
        { Key::filenameNameScreenshot, "filenameName.screenshot" },
        { Key::filenameNameRecording, "filenameName.recording" },
        { Key::capturesSystemAudio, "capturesSystemAudio" },
        { Key::capturesMicrophone, "capturesMicrophone" },
        { Key::microphoneDeviceUniqueID, "recording.microphone.deviceUniqueID" },
        { Key::recordsKeystrokes, "recording.keystrokes.enabled" },
        { Key::screenshotTextRecognitionEnabled, "screenshot.textRecognition.enabled" },
        { Key::followCameraZoomEnabled, "FollowCameraZoomEnabled" },
        { Key::recordingStartDelaySeconds, "recordingStartDelaySeconds" },
        { Key::screenshotStartDelaySeconds, "screenshotStartDelaySeconds" },
        { Key::screenshotHistoryRetentionDays, "screenshotHistoryRetentionDays" },
        { Key::hotkeyAreaKeyCode, "hotkey.area.keyCode" },
        { Key::hotkeyAreaModifiers, "hotkey.area.modifiers" },
        { Key::hotkeyToolbarKeyCode, "hotkey.toolbar.keyCode" },
        { Key::hotkeyToolbarModifiers, "hotkey.toolbar.modifiers" },
        { Key::hotkeyRecordingPauseKeyCode, "hotkey.recordingPause.keyCode" },
        { Key::hotkeyRecordingPauseModifiers, "hotkey.recordingPause.modifiers" },
        { Key::hotkeyRecordingStopKeyCode, "hotkey.recordingStop.keyCode" },
        { Key::hotkeyRecordingStopModifiers, "hotkey.recordingStop.modifiers" },
        { Key::annotationColorText, "annotation.color.text" },
        { Key::annotationColorNumber, "annotation.color.number" },
        { Key::annotationColorArrow, "annotation.color.arrow" },
        { Key::annotationColorRectangle, "annotation.color.rectangle" },
        { Key::annotationColorEllipse, "annotation.color.ellipse" },
        { Key::annotationColorLine, "annotation.color.line" },
        { Key::annotationColorFreehand, "annotation.color.freehand" },
        { Key::videoAnnotationEntrance, "annotation.video.entrance" },
        { Key::automationServerEnabled, "automation.serverEnabled" },
        { Key::diagnosticsReportingEnabled, "diagnostics.reportingEnabled" },
        { Key::keepsRecordingBarVisible, "recording.bar.keptVisible" },
    };
};

// A slot's raw value is its storage key, so a key read back names its slot.
template<>
struct EnumRawValues<AppPreferences::AnnotationColorSlot> {
    static constexpr std::string_view typeName = "AnnotationColorSlot";
    static constexpr RawValueCase<AppPreferences::AnnotationColorSlot> cases[] = {
        { AppPreferences::AnnotationColorSlot::text, "annotation.color.text" },
        { AppPreferences::AnnotationColorSlot::number, "annotation.color.number" },
        { AppPreferences::AnnotationColorSlot::arrow, "annotation.color.arrow" },
        { AppPreferences::AnnotationColorSlot::rectangle, "annotation.color.rectangle" },
        { AppPreferences::AnnotationColorSlot::ellipse, "annotation.color.ellipse" },
        { AppPreferences::AnnotationColorSlot::line, "annotation.color.line" },
        { AppPreferences::AnnotationColorSlot::freehand, "annotation.color.freehand" },
    };
};

template<>
struct EnumRawValues<AppPreferences::HotkeySlot> {
    static constexpr std::string_view typeName = "HotkeySlot";
    static constexpr RawValueCase<AppPreferences::HotkeySlot> cases[] = {
        { AppPreferences::HotkeySlot::area, "area" },
        { AppPreferences::HotkeySlot::toolbar, "toolbar" },
        { AppPreferences::HotkeySlot::recordingPause, "recordingPause" },
        { AppPreferences::HotkeySlot::recordingStop, "recordingStop" },
    };
};

}
