#pragma once

#include "app/state/permissions/HomeCapturePermissionKind.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QUrl;

namespace kestrovane {

class HomeToolbarNoticeContent;
class Localizer;

// What the toolbar shows instead of its controls while a capture permission is missing: which one,
// and a button to the help on granting the permission to fix first. The desktop has no privacy panes
// to open, so the button opens the installed help page at that permission's section; an action given
// instead replaces it. The whole notice is one container named for its case; the plate is padded 16
// points at the sides.
class HomeCapturePermissionNoticeView final : public QWidget {
public:
    // Where the same notice would lead on a desktop with privacy panes; kept for their anchors.
    static constexpr std::string_view accessibilitySettingsURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    static constexpr std::string_view screenRecordingSettingsURL = "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture";
    static constexpr const char* actionTitle = "Open Settings";
    static constexpr int outerPadding = 16;

    struct Texts {
        const char* title;
        const char* detail;
    };

    // Opens a URL; the desktop's handler by default.
    using URLOpener = std::function<void(const QUrl&)>;

    HomeCapturePermissionNoticeView(HomeCapturePermissionKind primary, std::vector<HomeCapturePermissionKind> missing,
        std::function<void()> openSettings, const Localizer&, URLOpener = {}, QWidget* parent = nullptr);
    // The notice of a desktop that cannot let the screen be captured at all: the reason, already in the
    // user's language, under its own title, and a button to the screen recording help. Nothing can be
    // granted there, so nothing asks for access.
    HomeCapturePermissionNoticeView(const std::string& unavailableReason, const Localizer&, URLOpener = {}, QWidget* parent = nullptr);

    // The notice of screen recording where the desktop asks for the screen itself (the portal's dialog):
    // its button shows that dialog, under the screen recording notice's name and identifiers. After a
    // refusal in that dialog its detail says so.
    struct AskingTheDesktop {
        std::function<void()> ask;
        bool refused = false;
    };
    HomeCapturePermissionNoticeView(AskingTheDesktop, const Localizer&, QWidget* parent = nullptr);

    static constexpr const char* askingDetail = "Choose the screen to share in your desktop\u2019s dialog to record it.";
    static constexpr const char* askingActionTitle = "Allow";
    static constexpr const char* unavailableTitle = "Screen Recording Unavailable";
    static constexpr const char* unavailableIdentifier = "home_screenRecordingUnavailable";
    static constexpr const char* unavailableActionTitle = "Learn More";

    // The title and detail for what is missing, in the order both, accessibility first, screen
    // recording.
    static Texts texts(HomeCapturePermissionKind primary, const std::vector<HomeCapturePermissionKind>& missing);
    static const char* containerIdentifier(HomeCapturePermissionKind primary, const std::vector<HomeCapturePermissionKind>& missing);
    // The installed help page at the permission's section.
    static QUrl helpURL(HomeCapturePermissionKind primary);

    HomeToolbarNoticeContent* content() const { return m_content; }

private:
    void build(const std::string& icon, const std::string& title, const std::string& detail, const char* buttonTitle, const char* actionIdentifier,
        std::function<void()> action, const Localizer&);
    // The help page of the permission when no action is given.
    static std::function<void()> helpOpening(HomeCapturePermissionKind, URLOpener);

    HomeToolbarNoticeContent* m_content = nullptr;
};

}
