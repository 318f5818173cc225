#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientAngleChip.h"

#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "platform/text/Localizer.h"
#include "platform/text/NumberText.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kestrovane {

using DS::Colors::System;

std::string GradientAngleRules::degreeText(double angle)
{
    return NumberText::whole(angle);
}

std::optional<double> GradientAngleRules::parse(std::string_view typed)
{
    const auto blank = [](char character) { return character == ' ' || character == '\t'; };
    while (!typed.empty() && blank(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && blank(typed.back()))
        typed.remove_suffix(1);
    bool negative = false;
    if (!typed.empty() && (typed.front() == '+' || typed.front() == '-')) {
        negative = typed.front() == '-';
        typed.remove_prefix(1);
    }
    // One sign only: the number reader would take a second minus itself.
    if (typed.empty() || typed.front() == '+' || typed.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), value, std::chars_format::general);
    if (error != std::errc() || end != typed.data() + typed.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

double GradientAngleRules::wrap(double degrees)
{
    double remainder = std::fmod(degrees, 360.0);
    if (remainder < 0)
        remainder += 360;
    // A tiny negative remainder plus a full turn rounds to the full turn itself, which is no angle of
    // the range; it is the turn's start. Adding 0 turns a negative zero into zero.
    if (remainder >= 360)
        remainder = 0;
    return remainder + 0.0;
}

namespace {

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The chip read as one field named "Angle", with the typed text or the angle in degrees as its value;
// the field inside stays reachable for typing.
class GradientAngleChipAccessible final : public QAccessibleWidget {
public:
    explicit GradientAngleChipAccessible(GradientAngleChip& chip)
        : QAccessibleWidget(&chip, QAccessible::Grouping)
        , m_chip(chip)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return QString::fromStdString(Localizer::shared().localizedString("Angle"));
        if (kind == QAccessible::Value)
            return m_chip.accessibilityValue();
        return QAccessibleWidget::text(kind);
    }

private:
    GradientAngleChip& m_chip;
};

}

GradientAngleChip::GradientAngleChip(LiquidBinding<double> angle, std::function<void(bool)> onEditingChanged, QWidget* parent)
    : QWidget(parent)
    , m_angle(std::move(angle))
    , m_onEditingChanged(std::move(onEditingChanged))
    , m_pendingInputOwner(Uuid::random())
    , m_emphasis(new DSMovementAnimator(0, [this](double) { update(); }, this))
{
    DSAccessible::installFactory();
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    const QFont font = DS::Typography::controlValue();
    m_field = new QLineEdit;
    m_field->setObjectName("gradientAngleField");
    m_field->setFrame(false);
    m_field->setFont(font);
    m_field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_field->setFixedWidth(28);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_field->palette();
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setColor(group, QPalette::Text, DS::Colors::resolved(System::label));
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    m_field->setPalette(palette);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { typed(text); });
    // Return only ends the typing; the loss of focus commits.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_field->clearFocus(); });
    auto* degree = DS::textLabel("°", font, DS::Colors::resolved(System::secondaryLabel), false);
    auto* row = DS::row(1, this);
    row->setContentsMargins(7, 3, 7, 3);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    row->addWidget(degree, 0, Qt::AlignVCenter);
    syncText();
}

GradientAngleChip::~GradientAngleChip()
{
    // Deleted while shown: text still being typed is committed all the same.
    if (m_text != m_editingSnapshot)
        commit();
    // The field's own destruction moves focus away from it after this chip is gone.
    m_field->removeEventFilter(this);
    disconnect(m_field, nullptr, this, nullptr);
}

EditorPendingInputCommit* GradientAngleChip::pendingInputCommit() const
{
    return ViewEnvironment::find(*this, editorPendingInputCommit);
}

void GradientAngleChip::setPending(bool pending)
{
    if (auto* coordinator = pendingInputCommit())
        coordinator->setPending(pending, m_pendingInputOwner);
}

void GradientAngleChip::refreshAngle()
{
    if (!sameBits(m_angle.get(), m_editingSnapshotAngle))
        syncText();
}

void GradientAngleChip::syncText()
{
    m_text = QString::fromStdString(GradientAngleRules::degreeText(m_angle.get()));
    m_editingSnapshot = m_text;
    m_editingSnapshotAngle = m_angle.get();
    if (m_field->text() != m_text)
        m_field->setText(m_text);
    setPending(false);
}

void GradientAngleChip::typed(const QString& text)
{
    m_text = text;
    setPending(m_text != m_editingSnapshot);
}

void GradientAngleChip::commit()
{
    // Text typed against an angle that has changed since is dropped, as is text that names no number.
    const double bound = m_angle.get();
    if (sameBits(bound, m_editingSnapshotAngle) && m_text != m_editingSnapshot) {
        if (const auto typedAngle = GradientAngleRules::parse(m_text.toStdString())) {
            const double wrapped = GradientAngleRules::wrap(*typedAngle);
            if (wrapped != bound) {
                if (m_onEditingChanged)
                    m_onEditingChanged(true);
                m_angle.set(wrapped);
                if (m_onEditingChanged)
                    m_onEditingChanged(false);
            }
        }
    }
    syncText();
}

double GradientAngleChip::borderOpacity() const
{
    return 0.3 + 0.1 * m_emphasis->value();
}

QString GradientAngleChip::accessibilityValue() const
{
    if (m_field->hasFocus())
        return m_text;
    return QString::fromStdString(GradientAngleRules::degreeText(m_angle.get())) + "°";
}

QAccessibleInterface* GradientAngleChip::createAccessibleInterface()
{
    return new GradientAngleChipAccessible(*this);
}

void GradientAngleChip::followEmphasis()
{
    m_emphasis->animateTo(m_hovering || m_field->hasFocus() ? 1 : 0, DS::Motion::hover);
}

bool GradientAngleChip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        followEmphasis();
        // A window going inactive takes focus away for a while and gives it back.
        if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            commit();
    }
    return QWidget::eventFilter(watched, event);
}

void GradientAngleChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::toQColor(DS::Glass::ultraThinMaterial));
    painter.drawPath(DSShapes::capsule(bounds));
    const RGBAColor border = DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), borderOpacity());
    DSShapes::strokeInside(painter, bounds, std::min(bounds.width(), bounds.height()) / 2, border, 1);
}

void GradientAngleChip::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    followEmphasis();
}

void GradientAngleChip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    followEmphasis();
}

void GradientAngleChip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const auto* coordinator = pendingInputCommit();
    if (coordinator != m_subscribedTo) {
        m_subscribedTo = coordinator;
        m_commitRequests = coordinator ? coordinator->requests().connect([this] { commit(); }) : Connection();
    }
    syncText();
}

void GradientAngleChip::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    commit();
}

}
