#include "app/ui/kit/DesignSystem/Components/ShortcutCard.h"

#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSFormFieldLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSOverlay.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/ShortcutKeyVisual.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTextFit.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

using DS::Colors::System;

constexpr int labelMaximumLines = 2;
constexpr double labelMinimumScale = 0.88;
constexpr double focusRingOpacity = 0.62;

// A button whose look is all its own painting: no chrome, no platform focus effect.
void makePlain(QAbstractButton& button)
{
    button.setAttribute(Qt::WA_MacShowFocusRect, false);
    button.setAttribute(Qt::WA_NoSystemBackground);
}

}

// The label: the action's name in the style's font, leading, taking the width the row leaves.
class ShortcutCard::LabelButton final : public QAbstractButton {
public:
    LabelButton(const QString& text, const QFont& font, std::function<void()> onTap)
    {
        setText(text);
        setAccessibleName(text);
        setFont(font);
        makePlain(*this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The row draws the ring for the label and Reset alike; the modifier gives the keys.
        dsKeyboardFocus(*this, 0, 0, 0, onTap);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }

    DSTextFit::FittedLines fitted(int width) const { return DSTextFit::fitLines(text(), font(), width, labelMaximumLines, labelMinimumScale); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const auto lines = fitted(width);
        return QFontMetrics(lines.font).height() * std::max<int>(1, lines.lines.size());
    }
    QSize sizeHint() const override { return QFontMetrics(font()).size(Qt::TextSingleLine, text()); }
    QSize minimumSizeHint() const override { return { 0, QFontMetrics(font()).height() }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto lines = fitted(width());
        painter.setFont(lines.font);
        painter.setPen(DS::Colors::resolved(System::label));
        const QFontMetrics metrics(lines.font);
        const int lineHeight = metrics.height();
        int y = (height() - lineHeight * static_cast<int>(lines.lines.size())) / 2;
        for (const QString& line : lines.lines) {
            painter.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }
};

// The key caps, or the prompt, at their size and never squeezed, popping about their centre; it runs
// onTap on a click and never takes the keyboard.
class ShortcutCard::KeyButton final : public QAbstractButton {
public:
    KeyButton(const ShortcutCard& card, std::function<void()> onTap)
        : m_card(card)
    {
        makePlain(*this);
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
    }

    QSize sizeHint() const override { return ShortcutKeyVisual::size(m_card.keys(), m_card.isRecording(), m_card.m_metrics); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF bounds(rect());
        const double scale = m_card.recordingKeysPopScale();
        painter.translate(bounds.center());
        painter.scale(scale, scale);
        painter.translate(-bounds.center());
        ShortcutKeyVisual::paint(painter, bounds, m_card.keys(), m_card.isRecording(), m_card.m_metrics);
    }

private:
    const ShortcutCard& m_card;
};

// Reset: its text 8 points in from the leading side, at least 28 high, all of it the hit area; drawn
// at the presence the card gives it.
class ShortcutCard::ResetButton final : public QAbstractButton {
public:
    static constexpr int leadingPadding = 8;
    static constexpr int minimumHeight = 28;

    ResetButton(const ShortcutCard& card, std::function<void()> onReset)
        : m_card(card)
    {
        const QString title = localizedText("Reset");
        setText(title);
        setAccessibleName(title);
        setToolTip(title.toHtmlEscaped());
        setFont(DS::Typography::caption());
        makePlain(*this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        dsKeyboardFocus(*this, 0, 0, 0, onReset);
        connect(this, &QAbstractButton::clicked, this, std::move(onReset));
    }

    QSize sizeHint() const override
    {
        const QSize text = QFontMetrics(font()).size(Qt::TextSingleLine, this->text());
        return { leadingPadding + text.width(), std::max(minimumHeight, text.height()) };
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_card.m_resetPresence->value());
        painter.setPen(DS::Colors::resolved(System::secondaryLabel));
        painter.drawText(rect().adjusted(leadingPadding, 0, 0, 0), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }

private:
    const ShortcutCard& m_card;
};

ShortcutCard::ShortcutCard(const std::string& label, std::vector<QString> keys, bool isRecording, bool showsConflict,
    std::optional<Message> message, Style style, bool showsReset, std::function<void()> onReset,
    std::optional<QString> accessibilityIdentifierPrefix, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_metrics(ShortcutCardMetrics::of(style))
    , m_keys(std::move(keys))
    , m_isRecording(isRecording)
    , m_showsConflict(showsConflict)
    , m_showsReset(showsReset)
    , m_onReset(std::move(onReset))
    , m_prefix(std::move(accessibilityIdentifierPrefix))
    , m_onTap(std::move(onTap))
    , m_hover(new DSMovementAnimator(0, [this](double) { refresh(); }, this))
    , m_resetPresence(new DSMovementAnimator(0, [this](double) {
        if (m_reset)
            m_reset->update();
    }, this))
    , m_pop(new DSMovementAnimator(1, [this](double) {
        if (m_keyButton)
            m_keyButton->update();
    }, this))
{
    auto* column = DS::column(cardSpacing, this);
    column->setContentsMargins(m_metrics.cardPadding);
    buildRow(label);
    column->addWidget(m_row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_focusVisibility = DSFocusRingVisibility::shared().changed().connect([this](bool) { refresh(); });
    setMessage(std::move(message));
    refresh();
}

ShortcutCard::~ShortcutCard() = default;

std::optional<QString> ShortcutCard::identifier(const char* part) const
{
    if (!m_prefix)
        return std::nullopt;
    return *m_prefix + "_" + part;
}

void ShortcutCard::buildRow(const std::string& label)
{
    m_row = new QWidget;
    setOptionalAccessibilityIdentifier(*m_row, identifier("card"));
    auto* row = DS::row(rowSpacing, m_row);
    row->setContentsMargins(m_metrics.rowHorizontalPadding, m_metrics.rowVerticalPadding, m_metrics.rowHorizontalPadding, m_metrics.rowVerticalPadding);
    row->addStrut(m_metrics.rowMinHeight);
    const auto tap = [this] {
        if (m_onTap)
            m_onTap();
    };
    m_label = new LabelButton(localizedText(label.c_str()), m_metrics.labelFont, tap);
    setOptionalAccessibilityIdentifier(*m_label, identifier("labelAction"));
    m_label->installEventFilter(this);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    if (m_metrics.offersReset && m_onReset) {
        m_reset = new ResetButton(*this, [this] {
            if (m_onReset)
                m_onReset();
        });
        setOptionalAccessibilityIdentifier(*m_reset, identifier("reset"));
        m_reset->installEventFilter(this);
        row->addWidget(m_reset, 0, Qt::AlignVCenter);
    }
    m_keyButton = new KeyButton(*this, tap);
    setOptionalAccessibilityIdentifier(*m_keyButton, identifier("keyAction"));
    row->addWidget(m_keyButton, 0, Qt::AlignVCenter);
    m_rings = new DSOverlay(*m_row, "shortcutCardRings", [this](QPainter& painter, const QRectF& bounds) { paintRings(painter, bounds); });
    m_rowEffect = new DSPresentationEffect(*m_row);
    if (m_metrics.glassBackground) {
        m_rowEffect->setBackdrop([this](QPainter& painter, const QRectF& bounds) {
            LiquidCardBackground { .radius = m_metrics.ringCornerRadius, .hovered = m_isHovering, .active = m_isRecording }.paint(painter, bounds);
        }, LiquidCardBackground::shadowReach());
    }
}

void ShortcutCard::setKeys(std::vector<QString> keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    if (m_isRecording) {
        m_pop->jumpTo(popScale);
        m_pop->animateTo(1, DS::Motion::keyCapPop);
    }
    refresh();
}

void ShortcutCard::setRecording(bool recording)
{
    if (recording == m_isRecording)
        return;
    m_isRecording = recording;
    if (!recording)
        m_pop->jumpTo(1);
    refresh();
}

void ShortcutCard::setShowsConflict(bool conflict)
{
    m_showsConflict = conflict;
    refresh();
}

void ShortcutCard::setShowsReset(bool showsReset)
{
    m_showsReset = showsReset;
    refresh();
}

void ShortcutCard::setMessage(std::optional<Message> message)
{
    if (message == m_messageValue && (m_message != nullptr) == message.has_value())
        return;
    m_messageValue = std::move(message);
    delete m_messageHolder;
    m_messageHolder = nullptr;
    m_message = nullptr;
    if (!m_messageValue)
        return;
    m_messageHolder = new QWidget;
    auto* holder = DS::column(0, m_messageHolder);
    holder->setContentsMargins(m_metrics.messagePadding);
    m_message = new DSInlineMessage(m_messageValue->text, m_messageValue->icon, m_messageValue->tone);
    setOptionalAccessibilityIdentifier(*m_message, identifier("message"));
    holder->addWidget(m_message);
    static_cast<QBoxLayout*>(layout())->addWidget(m_messageHolder);
}

QAbstractButton* ShortcutCard::labelButton() const
{
    return m_label;
}

QAbstractButton* ShortcutCard::keyButton() const
{
    return m_keyButton;
}

QAbstractButton* ShortcutCard::resetButton() const
{
    return m_reset;
}

double ShortcutCard::recordingKeysPopScale() const
{
    return m_pop->value();
}

bool ShortcutCard::isResetOffered() const
{
    if (!m_reset || !m_showsReset || m_isRecording)
        return false;
    return m_isHovering || (m_reset->hasFocus() && DSFocusRingVisibility::shared().isKeyboardFocusVisible());
}

double ShortcutCard::rowFocusOpacity() const
{
    const bool focused = m_label->hasFocus() || (m_reset && m_reset->hasFocus());
    return focused && DSFocusRingVisibility::shared().isKeyboardFocusVisible() ? focusRingOpacity : 0;
}

QColor ShortcutCard::borderColor() const
{
    using DS::Colors::withOpacity;
    if (m_isRecording)
        return DS::Colors::toQColor(DS::Glass::Surface::activeBorder);
    if (m_showsConflict)
        return DS::Colors::resolved(System::orange, 0.9);
    // Between the resting and the hovered colour as the hover moves.
    const RGBAColor rest = m_style == Style::welcome ? DS::Glass::cardStroke : withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0);
    const RGBAColor hovered
        = m_style == Style::welcome ? DS::Glass::Surface::activeBorder : withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), 0.3);
    return DS::Colors::toQColor(DS::Colors::mix(rest, hovered, m_hover->value()));
}

double ShortcutCard::borderWidth() const
{
    return m_isRecording || m_showsConflict ? 1 : 0.5;
}

void ShortcutCard::paintRings(QPainter& painter, const QRectF& bounds) const
{
    const qreal inset = m_metrics.ringInset;
    const QRectF rings = bounds.adjusted(inset, inset, -inset, -inset);
    const qreal radius = m_metrics.ringCornerRadius;
    const QColor border = borderColor();
    const RGBAColor borderValue { border.redF(), border.greenF(), border.blueF(), border.alphaF() };
    if (isBorderDashed())
        DSShapes::strokeInsideDashed(painter, rings, radius, borderValue, borderWidth(), { 4, 4 });
    else
        DSShapes::strokeInside(painter, rings, radius, borderValue, borderWidth());
    if (m_showsConflict)
        DSShapes::strokeInside(painter, rings, radius, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::orange), 0.9), 2);
    DSShapes::strokeInside(painter, rings, radius, DS::Colors::withOpacity(DS::Glass::Surface::activeBorder, rowFocusOpacity()), 1.5);
}

void ShortcutCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ShortcutCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ShortcutCard::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    m_hover->animateTo(hovering ? 1 : 0, m_metrics.hoverAnimation);
    refresh();
}

bool ShortcutCard::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_label || watched == m_reset) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void ShortcutCard::refresh()
{
    if (m_reset) {
        const bool usable = m_showsReset && !m_isRecording;
        m_reset->setEnabled(usable);
        m_reset->setFocusPolicy(usable ? Qt::StrongFocus : Qt::NoFocus);
        const bool offered = isResetOffered();
        m_reset->setAttribute(Qt::WA_TransparentForMouseEvents, !offered);
        m_resetPresence->animateTo(offered ? 1 : 0, m_metrics.hoverAnimation);
    }
    m_rowEffect->setPresentation({ .scale = 1 + (m_metrics.hoverScale - 1) * m_hover->value() });
    m_keyButton->setAccessibleName(m_isRecording ? ShortcutKeyVisual::prompt() : QStringList(m_keys.begin(), m_keys.end()).join('+'));
    m_keyButton->updateGeometry();
    m_keyButton->update();
    m_row->update();
    m_rings->update();
}

}
