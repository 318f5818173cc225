#include "app/ui/home/view/HomeCapturePermissionNoticeView.h"

#include "app/state/permissions/ScreenRecordingPermissionStatus.h"

#include "app/ui/home/view/HomeToolbarNoticePlate.h"
#include "app/ui/kit/DesignSystem/Components/HomeToolbarNoticeContent.h"
#include "platform/paths/Paths.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QUrl>

#include <algorithm>

namespace kestrovane {

namespace {

bool contains(const std::vector<HomeCapturePermissionKind>& missing, HomeCapturePermissionKind kind)
{
    return std::ranges::find(missing, kind) != missing.end();
}

bool missesBoth(const std::vector<HomeCapturePermissionKind>& missing)
{
    return contains(missing, HomeCapturePermissionKind::screenRecording) && contains(missing, HomeCapturePermissionKind::accessibility);
}

}

HomeCapturePermissionNoticeView::Texts HomeCapturePermissionNoticeView::texts(HomeCapturePermissionKind primary,
    const std::vector<HomeCapturePermissionKind>& missing)
{
    if (missesBoth(missing))
        return { "Screen Recording and Accessibility Access Required",
            "Allow Screen Recording first. Accessibility is needed next to detect cursor movement and shortcuts." };
    if (primary == HomeCapturePermissionKind::accessibility)
        return { "Accessibility Access Required", "Allow Accessibility access to detect cursor movement, text cursor changes, clicks, and shortcuts." };
    return { "Screen Recording Access Required", "Allow Screen Recording access in Settings to record your screen." };
}

const char* HomeCapturePermissionNoticeView::containerIdentifier(HomeCapturePermissionKind primary,
    const std::vector<HomeCapturePermissionKind>& missing)
{
    if (primary == HomeCapturePermissionKind::accessibility)
        return "home_accessibilityPermission";
    return missesBoth(missing) ? "home_capturePermissions_screenRecordingFirst" : "home_screenRecordingPermission";
}

QUrl HomeCapturePermissionNoticeView::helpURL(HomeCapturePermissionKind primary)
{
    const std::string_view deepLink = primary == HomeCapturePermissionKind::accessibility ? accessibilitySettingsURL : screenRecordingSettingsURL;
    // The help page's sections are named after the panes' anchors.
    const std::string_view anchor = deepLink.substr(deepLink.find('?') + 1);
    QUrl page = QUrl::fromLocalFile(QString::fromStdString((Paths::resourceDirectory() / "help" / "permissions.html").string()));
    page.setFragment(QString::fromUtf8(anchor.data(), qsizetype(anchor.size())));
    return page;
}

std::function<void()> HomeCapturePermissionNoticeView::helpOpening(HomeCapturePermissionKind primary, URLOpener openURL)
{
    if (!openURL)
        openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return [openURL = std::move(openURL), url = helpURL(primary)] { openURL(url); };
}

HomeCapturePermissionNoticeView::HomeCapturePermissionNoticeView(HomeCapturePermissionKind primary, std::vector<HomeCapturePermissionKind> missing,
    std::function<void()> openSettings, const Localizer& localizer, URLOpener openURL, QWidget* parent)
    : QWidget(parent)
{
    const bool accessibility = primary == HomeCapturePermissionKind::accessibility;
    const Texts shown = texts(primary, missing);
    if (!openSettings)
        openSettings = helpOpening(primary, std::move(openURL));
    build(accessibility ? "accessibility" : "record.circle", localizer.localizedString(shown.title), localizer.localizedString(shown.detail), actionTitle,
        accessibility ? "home_accessibilityPermission_openSettings" : "home_screenRecordingPermission_openSettings", std::move(openSettings), localizer);
    setObjectName(containerIdentifier(primary, missing));
}

HomeCapturePermissionNoticeView::HomeCapturePermissionNoticeView(AskingTheDesktop asking, const Localizer& localizer, QWidget* parent)
    : QWidget(parent)
{
    const std::vector missing { HomeCapturePermissionKind::screenRecording };
    build("record.circle", localizer.localizedString(texts(HomeCapturePermissionKind::screenRecording, missing).title),
        localizer.localizedString(asking.refused ? ScreenRecordingPermissionStatus::refusedByTheDesktopNote : askingDetail), askingActionTitle,
        "home_screenRecordingPermission_openSettings", std::move(asking.ask), localizer);
    setObjectName(containerIdentifier(HomeCapturePermissionKind::screenRecording, missing));
}

HomeCapturePermissionNoticeView::HomeCapturePermissionNoticeView(const std::string& unavailableReason, const Localizer& localizer, URLOpener openURL,
    QWidget* parent)
    : QWidget(parent)
{
    build("record.circle", localizer.localizedString(unavailableTitle), unavailableReason, unavailableActionTitle,
        (std::string(unavailableIdentifier) + "_learnMore").c_str(), helpOpening(HomeCapturePermissionKind::screenRecording, std::move(openURL)),
        localizer);
    setObjectName(unavailableIdentifier);
}

void HomeCapturePermissionNoticeView::build(const std::string& icon, const std::string& title, const std::string& detail, const char* buttonTitle,
    const char* actionIdentifier, std::function<void()> action, const Localizer& localizer)
{
    m_content = new HomeToolbarNoticeContent(
        { .icon = icon,
            .title = title,
            .detail = detail,
            .detailLineLimit = 2,
            .actionTitle = buttonTitle,
            .actionTitleDefault = std::nullopt,
            .actionAccessibilityIdentifier = actionIdentifier },
        std::move(action), localizer);
    setAccessibleName(QString::fromStdString(m_content->content().title));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(outerPadding, 0, outerPadding, 0);
    layout->addWidget(new HomeToolbarNoticePlate(m_content, QMargins(12, 8, 12, 8), this));
}

}
