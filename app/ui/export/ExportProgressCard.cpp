#include "app/ui/export/ExportProgressCard.h"

#include "app/ui/export/ExportProgressText.h"
#include "app/ui/export/ExportSheetTextButton.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSTabularDigitsLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kestrovane {

namespace {

QString localizedLabel(std::string_view english)
{
    return QString::fromStdString(Localizer::shared().localizedString(english));
}

}

// The capsule track and its fill, which is laid out at the track's width and squeezed from its
// leading edge to the fill's share.
class ExportProgressCard::Bar final : public QWidget {
public:
    Bar(double progress, QWidget* parent)
        : QWidget(parent)
        , m_progress(new DSMovementAnimator(ExportProgressText::shownProgress(progress), [this](double) { update(); }, this))
    {
        setObjectName("exportSheet_progress");
        setFixedHeight(static_cast<int>(ExportProgressText::barHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void moveTo(double progress, const std::optional<DSAnimation>& animation)
    {
        m_progress->animateTo(ExportProgressText::shownProgress(progress), animation);
    }

    double fillFraction() const { return ExportProgressText::fillFraction(m_progress->value(), width()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        QPainterPath capsule;
        capsule.addRoundedRect(track, radius, radius);
        painter.setClipPath(capsule);
        painter.fillPath(capsule, DS::Colors::toQColor(DS::Glass::wellFill));
        painter.scale(fillFraction(), 1);
        painter.fillPath(capsule, DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, 0.9)));
    }

private:
    DSMovementAnimator* m_progress;
};

ExportProgressCard::ExportProgressCard(Fields fields, std::function<void()> onCancel, const MotionPreferences& motion, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields)
    , m_motion(motion)
{
    auto* column = DS::column(10, this);
    column->setContentsMargins(0, 8, 0, 8);
    m_bar = new Bar(fields.progress, this);
    column->addWidget(m_bar);

    auto* row = DS::row(4);
    column->addLayout(row);
    const QColor secondary = DS::Colors::resolved(DS::Colors::System::secondaryLabel);
    const QColor tertiary = DS::Colors::resolved(DS::Colors::System::tertiaryLabel);
    m_caption = DS::textLabel({}, DS::Typography::caption(), secondary, false, this);
    m_caption->setObjectName("exportSheet_phase");
    // The dot is the same in every language.
    m_dot = DS::textLabel(QStringLiteral("\u00B7"), DS::Typography::caption(), tertiary, false, this);
    m_remaining = new DSTabularDigitsLabel({}, DS::Typography::caption(), tertiary, this);
    m_remaining->setObjectName("exportSheet_eta");
    m_percent = new DSTabularDigitsLabel({}, DS::Typography::caption(), secondary, this);
    m_percent->setObjectName("exportSheet_progressPercent");
    m_cancel = makeExportSheetTextButton(localizedLabel("Cancel"), this);
    m_cancel->setObjectName("exportSheet_cancel");
    QObject::connect(m_cancel, &QAbstractButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    row->addWidget(m_caption);
    row->addWidget(m_dot);
    row->addWidget(m_remaining);
    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(m_percent);
    row->addWidget(m_cancel);

    showTexts();
}

void ExportProgressCard::setFields(const Fields& fields)
{
    if (fields.progress != m_fields.progress)
        m_bar->moveTo(fields.progress, dsMovementAnimation(DS::Motion::progress, m_motion.reduceMotion()));
    m_fields = fields;
    showTexts();
}

void ExportProgressCard::showTexts()
{
    const auto& fields = m_fields;
    m_caption->setText(QString::fromStdString(ExportProgressText::phaseCaption(fields.format, fields.progress, fields.isRetryingWithFallbackEncoder)));
    const auto remaining = ExportProgressText::estimatedRemainingText(fields.estimatedRemaining);
    m_dot->setVisible(remaining.has_value());
    m_remaining->setVisible(remaining.has_value());
    m_remaining->setText(remaining ? QString::fromStdString(*remaining) : QString());
    m_percent->setText(QString::fromStdString(ExportProgressText::percentText(fields.progress)));
}

double ExportProgressCard::drawnFillFraction() const
{
    return m_bar->fillFraction();
}

}
