#include "app/diagnostics/feedback/FeedbackAppDetailsHelpIcon.h"

#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

namespace kestrovane {

namespace {

QFont symbolFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QWidget* helpContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(FeedbackAppDetailsHelpIcon::popoverInset, FeedbackAppDetailsHelpIcon::popoverInset,
        FeedbackAppDetailsHelpIcon::popoverInset, FeedbackAppDetailsHelpIcon::popoverInset);
    auto* text = new QLabel(localizedText(FeedbackAppDetailsHelpIcon::helpSentence));
    text->setObjectName(QStringLiteral("feedback_appDetailsHelpText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(DS::Typography::caption());
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
    text->setPalette(palette);
    layout->addWidget(text);
    return content;
}

}

FeedbackAppDetailsHelpIcon::FeedbackAppDetailsHelpIcon(MainExecutor& executor, QWidget* parent)
    : QAbstractButton(parent)
    , m_state(executor)
{
    setObjectName(QStringLiteral("feedback_appDetailsHelp"));
    setAccessibleName(localizedText("App details"));
    setAccessibleDescription(localizedText(helpSentence));
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
    m_state.onPresentationChange = [this] { presentationChanged(); };
    connect(this, &QAbstractButton::clicked, this, [this] { m_state.handle(HelpIconState::Event::click); });
    dsKeyboardFocus(*this, 10, 0.52, 1, [this] { m_state.handle(HelpIconState::Event::click); }, [this](bool focused) {
        m_state.handle(focused ? HelpIconState::Event::focusGained : HelpIconState::Event::focusLost);
        update();
    });
}

FeedbackAppDetailsHelpIcon::~FeedbackAppDetailsHelpIcon()
{
    m_state.onPresentationChange = nullptr;
    delete m_popover;
}

DSPopover* FeedbackAppDetailsHelpIcon::popover() const
{
    return m_popover;
}

void FeedbackAppDetailsHelpIcon::paintEvent(QPaintEvent*)
{
    const bool emphasised = m_state.isHovering() || m_state.isFocused();
    const auto color = DS::Colors::toQColor(
        DS::Colors::resolveForDarkAppearance(emphasised ? DS::Colors::System::secondaryLabel : DS::Colors::System::tertiaryLabel));
    const QPixmap symbol = DS::Icon::symbol("questionmark.circle", symbolFont(), color, devicePixelRatioF());
    QPainter painter(this);
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

void FeedbackAppDetailsHelpIcon::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_state.handle(HelpIconState::Event::pointerEntered);
    update();
}

void FeedbackAppDetailsHelpIcon::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_state.handle(HelpIconState::Event::pointerLeft);
    update();
}

void FeedbackAppDetailsHelpIcon::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    m_state.handle(HelpIconState::Event::disappeared);
}

bool FeedbackAppDetailsHelpIcon::hitButton(const QPoint& point) const
{
    const QPointF offset = QPointF(point) - QRectF(rect()).center();
    return offset.x() * offset.x() + offset.y() * offset.y() <= (side / 2.0) * (side / 2.0);
}

void FeedbackAppDetailsHelpIcon::presentationChanged()
{
    if (!m_state.isPresentingHelp()) {
        delete m_popover;
        return;
    }
    if (m_popover || !window())
        return;
    m_popover = new DSPopover(*this, helpContent(), popoverWidth, [this] { m_state.dismissed(); });
    m_popover->setObjectName(QStringLiteral("feedback_appDetailsPopover"));
    m_popover->setFillColor(DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::controlBackground, DS::Colors::accent(), 0.01)));
    m_popover->show();
}

}
