#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/preview/ScreenshotPreviewPermissionBannerLabel.h"
#include "app/ui/preview/ScreenshotPreviewView.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>

#include <cmath>

namespace kestrovane {

// The banner about the shortcuts' permission, over every card at the top of the canvas while the
// preview's keys cannot be caught. Its button opens the desktop's accessibility settings.
void ScreenshotPreviewView::updateBanner()
{
    using Status = ScreenshotPreviewPresentationState::ShortcutPermissionStatus;
    const bool shows = m_presentation.shortcutPermissionStatus.get() == Status::accessibilityDenied;
    if (!shows) {
        delete m_bannerStack;
        m_bannerStack = nullptr;
        m_banner = nullptr;
        return;
    }
    if (!m_bannerStack) {
        const Localizer& localizer = *m_services.localizer;
        m_bannerStack = new QWidget(this);
        m_bannerStack->setObjectName("screenshotPreview_bannerStack");
        m_bannerStack->setAttribute(Qt::WA_NoSystemBackground);
        new DSPresentationEffect(*m_bannerStack);
        auto* column = new QVBoxLayout(m_bannerStack);
        column->setContentsMargins(0, 0, 0, 0);
        m_banner = new ScreenshotPreviewPermissionBannerLabel(Status::accessibilityDenied, [this] { openAccessibilitySettings(); }, localizer,
            m_bannerStack);
        m_banner->setObjectName("screenshotPreview_shortcutPermissionBanner");
        m_banner->setToolTip(QString::fromStdString(localizer.localizedString(
            "Open System Settings to grant Accessibility access.", "Open Settings to grant Accessibility access.")));
        column->addWidget(m_banner);
        applyAppearance(m_appearance->value());
        m_bannerStack->show();
    }
    m_bannerStack->raise();
    placeBanner();
}

void ScreenshotPreviewView::placeBanner()
{
    if (!m_bannerStack)
        return;
    const QRectF stack = stackFrame();
    const int height = m_banner->hasHeightForWidth() ? m_banner->heightForWidth(static_cast<int>(bannerWidth)) : m_banner->sizeHint().height();
    m_bannerStack->setGeometry(static_cast<int>(std::floor(stack.center().x() - bannerWidth / 2)), static_cast<int>(std::floor(stack.top() + bannerTopInset)),
        static_cast<int>(bannerWidth), height);
}

void ScreenshotPreviewView::openAccessibilitySettings()
{
    using Status = ScreenshotPreviewPresentationState::ShortcutPermissionStatus;
    if (m_presentation.shortcutPermissionStatus.get() == Status::accessibilityDenied && m_services.openAccessibilitySettings)
        m_services.openAccessibilitySettings();
}

}
