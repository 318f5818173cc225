#include "app/ui/preview/ScreenshotPreviewPermissionBannerLabel.h"

#include "app/ui/kit/DesignSystem/Components/HomeToolbarNoticeContent.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QPainter>

namespace kestrovane {

namespace {

constexpr const char* settingsKey = "Open System Settings";
// What the key reads as here, where the desktop's settings are not the macOS application.
constexpr const char* settingsText = "Open Settings";

}

ScreenshotPreviewPermissionBannerLabel::Fields ScreenshotPreviewPermissionBannerLabel::fields(Status status, const Localizer& localizer)
{
    Fields fields { .actionTitle = settingsKey, .actionAccessibilityIdentifier = "screenshotPreview_shortcutPermissionBannerButton" };
    switch (status) {
    case Status::granted:
        fields.icon = "exclamationmark.triangle.fill";
        break;
    case Status::accessibilityDenied:
        fields.icon = "accessibility";
        fields.title = localizer.localizedString("Accessibility Access Required");
        fields.detail = localizer.localizedString("Allow Accessibility access to detect cursor movement, text cursor changes, clicks, and shortcuts.");
        break;
    case Status::backgroundShortcutFallback:
        fields.icon = "keyboard";
        break;
    }
    return fields;
}

ScreenshotPreviewPermissionBannerLabel::ScreenshotPreviewPermissionBannerLabel(Status status, std::function<void()> action,
    const Localizer& localizer, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields(status, localizer))
    , m_notice(new HomeToolbarNoticeContent(
          { .icon = m_fields.icon,
              .title = m_fields.title,
              .detail = m_fields.detail,
              .detailLineLimit = detailLineLimit,
              .actionTitle = m_fields.actionTitle,
              .actionTitleDefault = settingsText,
              .actionAccessibilityIdentifier = m_fields.actionAccessibilityIdentifier },
          std::move(action), localizer, this))
{
    setObjectName("screenshotPreview_shortcutPermissionBannerLabel");
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(m_notice);
}

void ScreenshotPreviewPermissionBannerLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidFloatingBarBackground { radius }.paint(painter, QRectF(rect()));
}

}
