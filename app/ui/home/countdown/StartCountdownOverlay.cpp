#include "app/ui/home/countdown/StartCountdownOverlay.h"

#include "app/ui/home/countdown/StartCountdownState.h"
#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/text/Localizer.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using DS::Colors::System;

// Every digit takes the widest digit's advance, so that a number of the same length never shifts
// sideways as it changes.
qreal widestDigit(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

void drawMonospacedDigits(QPainter& painter, const QString& text, const QFont& font, const QRectF& box)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal digit = widestDigit(metrics);
    qreal width = 0;
    for (const QChar character : text)
        width += character.isDigit() ? digit : metrics.horizontalAdvance(character);
    QPointF pen(box.center().x() - width / 2, box.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    for (const QChar character : text) {
        const qreal own = metrics.horizontalAdvance(character);
        const qreal advance = character.isDigit() ? digit : own;
        painter.drawText(pen + QPointF((advance - own) / 2, 0), QString(character));
        pen.rx() += advance;
    }
}

// The one element assistive technology reads: the caption, the number and the hint.
class CountdownAccessible final : public DSLeafAccessible {
public:
    explicit CountdownAccessible(StartCountdownOverlay& overlay)
        : DSLeafAccessible(&overlay, QAccessible::StaticText)
        , m_overlay(overlay)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return m_overlay.caption();
        case QAccessible::Value:
            return m_overlay.numberText();
        case QAccessible::Description:
            return StartCountdownOverlay::hintText();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

private:
    StartCountdownOverlay& m_overlay;
};

}

// The three lines of the stack, laid out in the overlay.
struct StartCountdownOverlay::Stack {
    QFont captionFont = DS::Typography::captureOverlayTitle();
    QFont numberFont;
    QFont hintFont = DS::Typography::caption();
    QRectF captionBox;
    QRectF numberBox;
    QRectF hintBox;
    QRectF bounds;

    Stack(const QString& caption, const QString& number, const QRectF& area)
    {
        // The number shrinks to fit the width, down to 0.6 of its size.
        numberFont = DSTextFit::fit(number, DS::Typography::welcomeMegaNumber(), static_cast<int>(area.width()), numberMinimumScaleFactor).font;
        const QFontMetricsF captionMetrics(captionFont);
        const QFontMetricsF numberMetrics(numberFont);
        const QFontMetricsF hintMetrics(hintFont);
        const qreal width = std::min(area.width(),
            std::max({ captionMetrics.horizontalAdvance(caption), widestDigit(numberMetrics) * std::max<qsizetype>(number.size(), 1),
                hintMetrics.horizontalAdvance(hintText()) }) + 2);
        const qreal height = captionMetrics.height() + stackSpacing + numberMetrics.height() + stackSpacing + hintTopPadding + hintMetrics.height();
        bounds = QRectF(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
        captionBox = QRectF(bounds.left(), bounds.top(), width, captionMetrics.height());
        numberBox = QRectF(bounds.left(), captionBox.bottom() + stackSpacing, width, numberMetrics.height());
        hintBox = QRectF(bounds.left(), numberBox.bottom() + stackSpacing + hintTopPadding, width, hintMetrics.height());
    }
};

StartCountdownOverlay::StartCountdownOverlay(QRect screenFrame, QString caption, std::shared_ptr<const StartCountdownState> state,
    const MotionPreferences& motion, QWidget* parent)
    : QWidget(parent)
    , m_screenFrame(screenFrame)
    , m_caption(std::move(caption))
    , m_state(std::move(state))
    , m_motion(motion)
    , m_transitionAnimator(new DSMovementAnimator(1, [this](double progress) {
        m_transition = progress;
        update();
    }, this))
{
    setObjectName("startCountdown_overlay");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    m_shownText = numberText();
    m_stateConnection = m_state->remainingSecondsChanged().connect([this] { stateChanged(); });
    DSAccessible::installFactory();
}

StartCountdownOverlay::~StartCountdownOverlay() = default;

QString StartCountdownOverlay::numberText() const
{
    return QString::fromStdString(fillPlaceholders(Localizer::shared().localizedString("%lld"), { std::to_string(m_state->remainingSeconds()) }));
}

void StartCountdownOverlay::setNote(const QString& text)
{
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setObjectName("startCountdown_note");
        m_note->setTextFormat(Qt::PlainText);
        m_note->setWordWrap(true);
        m_note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_note->setFont(DS::Typography::label());
        QPalette palette = m_note->palette();
        palette.setColor(QPalette::WindowText, DS::Colors::resolved(System::label));
        m_note->setPalette(palette);
        m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_note->setText(text);
    placeNote();
    m_note->show();
}

QString StartCountdownOverlay::note() const
{
    return m_note ? m_note->text() : QString();
}

void StartCountdownOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeNote();
}

// Under the stack, centred, a third of the screen wide (at least 320 points), as tall as its lines.
void StartCountdownOverlay::placeNote()
{
    if (!m_note)
        return;
    const Stack stack(m_caption, m_shownText, QRectF(rect()));
    const int width = std::min(this->width(), std::max(320, this->width() / 3));
    const int height = m_note->heightForWidth(width);
    m_note->setGeometry(QRect((this->width() - width) / 2, int(std::ceil(stack.bounds.bottom())) + 2 * stackSpacing, width, std::max(height, 0)));
}

QString StartCountdownOverlay::hintText()
{
    return localizedText("Esc to cancel");
}

bool StartCountdownOverlay::isTransitioning() const
{
    return m_transitionAnimator->isRunning();
}

QSize StartCountdownOverlay::sizeHint() const
{
    return m_screenFrame.size();
}

QAccessibleInterface* StartCountdownOverlay::createAccessibleInterface()
{
    return new CountdownAccessible(*this);
}

void StartCountdownOverlay::stateChanged()
{
    const QString next = numberText();
    if (next == m_shownText)
        return;
    m_previousText = m_shownText;
    m_shownText = next;
    const auto animation = dsMovementAnimation(DS::Glass::Motion::pop, m_motion.reduceMotion());
    if (!animation) {
        // Identity: the new number simply stands in the old one's place.
        m_previousText.clear();
        m_transitionAnimator->animateTo(1, std::nullopt);
        m_transition = 1;
    } else {
        m_transitionAnimator->animateTo(0, std::nullopt);
        m_transitionAnimator->animateTo(1, animation);
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_shownText);
        QAccessible::updateAccessibility(&event);
    }
}

QImage StartCountdownOverlay::stackPicture(const Stack& stack) const
{
    const qreal ratio = devicePixelRatioF();
    QImage picture((stack.bounds.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(-stack.bounds.topLeft());

    painter.setFont(stack.captionFont);
    painter.setPen(DS::Colors::resolved(System::secondaryLabel));
    painter.drawText(stack.captionBox, Qt::AlignCenter, m_caption);

    // The number at 0.92 of its size about its centre; while a new one rolls in, the old one moves up
    // and fades as the new one rises from below.
    painter.save();
    const QPointF centre = stack.numberBox.center();
    painter.translate(centre);
    painter.scale(numberScale, numberScale);
    painter.translate(-centre);
    const QColor label = DS::Colors::resolved(System::label);
    const qreal travel = stack.numberBox.height() * 0.35;
    const double progress = m_transition;
    if (!m_previousText.isEmpty() && progress < 1) {
        painter.setPen(DS::Colors::withOpacity(label, std::clamp(1 - progress, 0.0, 1.0)));
        drawMonospacedDigits(painter, m_previousText, stack.numberFont, stack.numberBox.translated(0, -travel * progress));
    }
    painter.setPen(DS::Colors::withOpacity(label, m_previousText.isEmpty() ? 1.0 : std::clamp(progress, 0.0, 1.0)));
    drawMonospacedDigits(painter, m_shownText, stack.numberFont, stack.numberBox.translated(0, m_previousText.isEmpty() ? 0 : travel * (1 - progress)));
    painter.restore();

    painter.setFont(stack.hintFont);
    painter.setPen(DS::Colors::resolved(System::secondaryLabel));
    painter.drawText(stack.hintBox, Qt::AlignCenter, hintText());
    return picture;
}

void StartCountdownOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), DS::Colors::resolved(System::windowBackground, 0.5));

    const Stack stack(m_caption, m_shownText, QRectF(rect()));
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(m_shownText, m_previousText, QString::number(m_transition, 'g', 6))
                            .arg(width())
                            .arg(height());
    if (key != m_pictureKey) {
        m_pictureKey = key;
        m_picture = stackPicture(stack);
        m_shadow = DSShadowCache::castShadow(m_picture, shadowRadius, DS::Glass::Floating::contrastUnderlay);
    }
    const qreal reach = DSShadowCache::reach(shadowRadius, m_picture.devicePixelRatio());
    painter.drawImage(stack.bounds.topLeft() - QPointF(reach, reach), m_shadow);
    painter.drawImage(stack.bounds.topLeft(), m_picture);
}

}
