#include "app/ui/editor/timeline/TimelineSpeedPopoverContent.h"

#include "app/ui/editor/timeline/ClipSpeedRules.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QLabel>

namespace kestrovane {

namespace {

QString speedPopoverText(const char* key) { return QString::fromStdString(Localizer::shared().localizedString(key)); }

QString colourStyle(DS::Colors::System colour)
{
    return QString("color: %1; background: transparent;").arg(DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(colour)).name(QColor::HexArgb));
}

}

TimelineSpeedPopoverContent::TimelineSpeedPopoverContent(double selectedSpeed, std::string accessibilityIdentifier,
    std::function<void(double)> onSpeedChange, std::function<void(bool)> onOptionFocusChange, QWidget* parent)
    : QWidget(parent)
    , m_selectedSpeed(selectedSpeed)
    , m_onSpeedChange(std::move(onSpeedChange))
    , m_onOptionFocusChange(std::move(onOptionFocusChange))
    , m_title(new QLabel(speedPopoverText("Speed"), this))
    , m_value(new QLabel(this))
{
    setObjectName("timelineSpeedPopover");
    m_title->setFont(DS::Typography::caption());
    m_title->setStyleSheet(colourStyle(DS::Colors::System::secondaryLabel));
    m_value->setObjectName("timelineSpeedPopover_value");
    m_value->setFont(DS::Typography::value());
    m_value->setStyleSheet(colourStyle(DS::Colors::System::label));
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_slider = new LiquidCompactSlider(
        { [this] { return shownSpeed(); },
            [this](double value) {
                const double reach = presetDetentReach / rowWidth * (ClipSpeedRules::maximumSpeed - ClipSpeedRules::minimumSpeed);
                const bool plainDrag = m_slider->isDragging() && !m_slider->isFineDragging();
                m_draftSpeed = ClipSpeedRules::normalisedSpeed(plainDrag ? ClipSpeedRules::detentedSpeed(value, reach) : value);
                refresh();
            } },
        ClipSpeedRules::minimumSpeed, ClipSpeedRules::maximumSpeed, ClipSpeedRules::sliderStep, false, {},
        [this](bool editing) { handleEditingChanged(editing); }, {}, this);
    m_slider->setObjectName(QString::fromStdString(accessibilityIdentifier));
    m_slider->setAccessibleName(speedPopoverText("Speed"));
    m_slider->setAccessibilityValueText([](double speed) { return ClipSpeedRules::speedText(speed); });

    const int rowHeight = m_value->sizeHint().height();
    m_title->setGeometry(static_cast<int>(insets), static_cast<int>(insets), static_cast<int>(rowWidth / 2), rowHeight);
    m_value->setGeometry(static_cast<int>(insets + rowWidth / 2), static_cast<int>(insets), static_cast<int>(rowWidth / 2), rowHeight);
    m_slider->setGeometry(static_cast<int>(insets), static_cast<int>(insets + rowHeight + rowSpacing), static_cast<int>(rowWidth),
        static_cast<int>(sliderHeight));
    resize(sizeHint());

    m_draftSpeed = m_selectedSpeed;
    m_lastCommittedSpeed.reset();
    refresh();
    if (m_onOptionFocusChange)
        m_onOptionFocusChange(true);
}

QSize TimelineSpeedPopoverContent::sizeHint() const
{
    const int rowHeight = m_value->sizeHint().height();
    return QSize(static_cast<int>(rowWidth + 2 * insets), static_cast<int>(2 * insets + rowHeight + rowSpacing + sliderHeight));
}

void TimelineSpeedPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_slider->setFocus(Qt::PopupFocusReason);
}

void TimelineSpeedPopoverContent::setSelectedSpeed(double speed)
{
    if (speed == m_selectedSpeed)
        return;
    m_selectedSpeed = speed;
    if (m_isEditing)
        return;
    m_draftSpeed = speed;
    m_lastCommittedSpeed.reset();
    refresh();
}

void TimelineSpeedPopoverContent::removed()
{
    if (std::exchange(m_removed, true))
        return;
    commitDraftIfNeeded();
    if (m_onOptionFocusChange)
        m_onOptionFocusChange(false);
}

void TimelineSpeedPopoverContent::handleEditingChanged(bool editing)
{
    m_isEditing = editing;
    if (editing) {
        if (!m_draftSpeed)
            m_draftSpeed = m_selectedSpeed;
        return;
    }
    commitDraftIfNeeded();
}

void TimelineSpeedPopoverContent::commitDraftIfNeeded()
{
    if (!m_draftSpeed)
        return;
    const double normalised = ClipSpeedRules::normalisedSpeed(*m_draftSpeed);
    m_draftSpeed = normalised;
    refresh();
    if (normalised == m_selectedSpeed || m_lastCommittedSpeed == normalised)
        return;
    m_lastCommittedSpeed = normalised;
    m_onSpeedChange(normalised);
}

void TimelineSpeedPopoverContent::refresh()
{
    m_value->setText(QString::fromStdString(ClipSpeedRules::speedText(shownSpeed())));
    m_slider->refreshValue();
}

}
