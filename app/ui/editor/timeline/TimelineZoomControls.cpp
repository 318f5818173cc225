#include "app/ui/editor/timeline/TimelineZoomControls.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/editor/timeline/TimelineZoomValueBubble.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/FixedPointText.h"
#include "platform/text/Localizer.h"

#include <QHBoxLayout>

#include <algorithm>

namespace kestrovane {

namespace {

// The system font at 12 points, medium.
QFont stepFont()
{
    return DS::Typography::controlValue();
}

PlaybackBarIconButton::Inputs stepInputs(const char* icon, const char* label)
{
    return { .icon = icon, .tooltip = Localizer::shared().localizedString(label), .iconFont = stepFont(), .size = { 20, 28 },
        .restForeground = DS::Colors::resolved(DS::Colors::System::secondaryLabel) };
}

}

TimelineZoomControls::TimelineZoomControls(double zoomScale, double minimumZoomScale, double maximumZoomScale,
    std::function<void(double)> onZoomScaleChange, std::function<void()> onSpace, LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
    , m_zoomScale(zoomScale)
    , m_minimumZoomScale(minimumZoomScale)
    , m_maximumZoomScale(maximumZoomScale)
    , m_onZoomScaleChange(std::move(onZoomScaleChange))
    , m_services(services)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(spacing));
    m_zoomOut = new PlaybackBarIconButton(stepInputs("minus.magnifyingglass", "Zoom Out"), onSpace, [this] { zoomOut(); }, services, this);
    m_zoomOut->setObjectName("timelineZoom_zoomOut");
    m_zoomOut->setAccessibilityTexts({ .label = QString::fromStdString(Localizer::shared().localizedString("Zoom Out")) });
    m_slider = new LiquidCompactSlider({ [this] { return m_zoomScale; },
                                           [this](double scale) {
                                               if (m_onZoomScaleChange)
                                                   m_onZoomScaleChange(scale);
                                           } },
        m_minimumZoomScale, m_maximumZoomScale, std::nullopt, true, {},
        [this](bool editing) {
            m_isEditing = editing;
            revealZoomValue(!editing);
        },
        services, this);
    m_slider->setObjectName("timelineZoom_slider");
    const QString zoomName = QString::fromStdString(Localizer::shared().localizedString("Timeline Zoom"));
    m_slider->setAccessibleName(zoomName);
    m_slider->setToolTip(zoomName);
    m_slider->setAccessibleDescription(QString::fromStdString(
        Localizer::shared().localizedString("Use the arrow keys or screen reader adjust gesture to change timeline zoom.")));
    m_slider->setAccessibilityValueText([this](double) { return zoomValueText().toStdString(); });
    // Also at a limit, where the buttons are disabled: the step is held at the limit itself.
    m_slider->setAccessibilityAdjustment([this] { zoomIn(); }, [this] { zoomOut(); });
    m_slider->setFixedSize(sliderWidth, sliderHeight);
    m_zoomIn = new PlaybackBarIconButton(stepInputs("plus.magnifyingglass", "Zoom In"), onSpace, [this] { zoomIn(); }, services, this);
    m_zoomIn->setObjectName("timelineZoom_zoomIn");
    m_zoomIn->setAccessibilityTexts({ .label = QString::fromStdString(Localizer::shared().localizedString("Zoom In")) });
    row->addWidget(m_zoomOut, 0, Qt::AlignVCenter);
    row->addWidget(m_slider, 0, Qt::AlignVCenter);
    row->addWidget(m_zoomIn, 0, Qt::AlignVCenter);
    refresh();
}

void TimelineZoomControls::setZoomScale(double zoomScale)
{
    if (zoomScale == m_zoomScale)
        return;
    m_zoomScale = zoomScale;
    refresh();
    revealZoomValue(!m_isEditing);
}

TimelineZoomValueBubble* TimelineZoomControls::valueBubble() const
{
    return m_bubble.data();
}

QString TimelineZoomControls::zoomValueText() const
{
    return QString::fromStdString(withOneDecimal(Localizer::shared().localizedString("Timeline %.1fx"), m_zoomScale));
}

void TimelineZoomControls::revealZoomValue(bool autoHide)
{
    m_hideZoomValueWorkItem.cancel();
    presentZoomValue(true);
    if (!autoHide)
        return;
    const QPointer<TimelineZoomControls> self(this);
    m_hideZoomValueWorkItem = m_services.executorOrShared().postAfter(bubbleHideDelay, [self] {
        if (self)
            self->presentZoomValue(false);
    });
}

void TimelineZoomControls::presentZoomValue(bool shown)
{
    m_showsZoomValue = shown;
    if (!m_bubble && shown && window() != this)
        m_bubble = new TimelineZoomValueBubble(m_services.motionOrShared(), window());
    if (!m_bubble)
        return;
    m_bubble->setText(zoomValueText());
    placeBubble();
    m_bubble->raise();
    m_bubble->present(shown);
}

// Centred over the slider, its capsule's top 28 points above the slider's.
void TimelineZoomControls::placeBubble()
{
    const QPoint sliderTop = m_slider->mapTo(window(), QPoint(m_slider->width() / 2, 0));
    m_bubble->move(sliderTop.x() - m_bubble->width() / 2, sliderTop.y() - static_cast<int>(bubbleLift + TimelineZoomValueBubble::margin));
}

// The bubble belongs to the slider: it goes with it, and no hide is left pending.
void TimelineZoomControls::hideEvent(QHideEvent* event)
{
    m_hideZoomValueWorkItem.cancel();
    m_showsZoomValue = false;
    if (m_bubble) {
        m_bubble->present(false);
        m_bubble->hide();
    }
    QWidget::hideEvent(event);
}

TimelineZoomControls::~TimelineZoomControls()
{
    m_hideZoomValueWorkItem.cancel();
    delete m_bubble;
}

double TimelineZoomControls::step() const
{
    return std::max((m_maximumZoomScale - m_minimumZoomScale) / 20, 0.1);
}

void TimelineZoomControls::zoomOut()
{
    if (m_onZoomScaleChange)
        m_onZoomScaleChange(std::max(m_zoomScale - step(), m_minimumZoomScale));
}

void TimelineZoomControls::zoomIn()
{
    if (m_onZoomScaleChange)
        m_onZoomScaleChange(std::min(m_zoomScale + step(), m_maximumZoomScale));
}

void TimelineZoomControls::refresh()
{
    m_zoomOut->setEnabled(m_zoomScale > m_minimumZoomScale);
    m_zoomIn->setEnabled(m_maximumZoomScale > m_zoomScale);
    m_slider->refreshValue();
}

}
