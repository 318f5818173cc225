#include "app/ui/home/welcome/WelcomeShortcutsStep.h"

#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "app/ui/home/welcome/OnboardingGlassCard.h"
#include "app/ui/home/welcome/OnboardingPrimaryButton.h"
#include "app/ui/home/welcome/WelcomeShortcutSlot.h"
#include "app/ui/home/welcome/WelcomeStepFrame.h"
#include "app/ui/home/welcome/WelcomeStepHeader.h"
#include "app/ui/home/welcome/WelcomeStepPanel.h"
#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "platform/exec/MainExecutor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

namespace {

// A text that clicks, without any chrome: "Reset to default". Reached by Tab, it shows the kit's
// capsule focus ring a little around its text, and Space and Return click it.
class PlainTextButton final : public QAbstractButton {
public:
    static constexpr int ringRoomAcross = 8;
    static constexpr int ringRoomDown = 4;

    PlainTextButton(const QString& text, const QFont& font, const QColor& colour)
        : m_colour(colour)
    {
        setText(text);
        setFont(font);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        dsCapsuleKeyboardFocus(*this, WelcomeShortcutSlot::focusRingOpacity, WelcomeShortcutSlot::focusRingWidth, [this] { click(); });
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return { static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 1 + 2 * ringRoomAcross,
            static_cast<int>(std::ceil(metrics.height())) + 2 * ringRoomDown };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_colour);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    QColor m_colour;
};

class Dot final : public QWidget {
public:
    explicit Dot(const QColor& colour)
        : m_colour(colour)
    {
        setFixedSize(WelcomeShortcutsStep::dotSide, WelcomeShortcutsStep::dotSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.fillPath(circle, m_colour);
    }

private:
    QColor m_colour;
};

void runShortcutsAction(const std::function<void()>& action)
{
    if (action)
        action();
}

}

WelcomeShortcutsStep::WelcomeShortcutsStep(Inputs inputs, Actions actions, MotionPreferences& motion, MainExecutor& executor, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_actions(std::move(actions))
{
    const auto label = [](double opacity) { return DS::Colors::resolved(DS::Colors::System::label, opacity); };
    // The subtitle names no particular desktop: the shortcuts work wherever the pointer is.
    auto* header = new WelcomeStepHeader(localizedText("Choose your shortcuts"), localizedText("Capture from anywhere on your computer."),
        DS::Typography::welcomeStepTitle(), DS::Typography::welcomeBody(), titleTracking);

    auto* body = new WelcomeStepPanel(bodyMaximumWidth, bodySpacing);
    // The cards' shadows reach below the panel, behind the hint row.
    const auto shadows = OnboardingGlassCard::shadows();
    auto* panel = new WelcomeStepPanel(bodyMaximumWidth, panelSpacing, static_cast<int>(std::ceil(DSCompositedLayers::reach(shadows).bottom())));
    panel->setObjectName("welcome_shortcuts_panel");
    m_area = new WelcomeShortcutSlot({ .label = localizedText("Capture area"), .accessibilityID = "welcome_shortcuts_area" },
        [this] { runShortcutsAction(m_actions.onSelectArea); }, motion);
    m_toolbar = new WelcomeShortcutSlot({ .label = localizedText("Show toolbar"), .accessibilityID = "welcome_shortcuts_toolbar" },
        [this] { runShortcutsAction(m_actions.onSelectToolbar); }, motion);
    for (auto* slot : { m_area, m_toolbar }) {
        slot->setGlowRoom(cardPadding);
        panel->addItem(new OnboardingGlassCard(cardPadding, slot));
    }
    body->addItem(panel);

    auto* hintRow = new QWidget;
    hintRow->setObjectName("welcome_shortcuts_hint");
    hintRow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The reset button's text keeps the spacing; the room for its focus ring lies inside it, balanced on
    // the leading side.
    auto* hints = DS::row(0, hintRow);
    hints->addSpacing(PlainTextButton::ringRoomAcross);
    m_hint = DS::textLabel(QString(), DS::Typography::welcomeShortcutPlaceholder(), label(hintOpacity), false);
    m_hint->setObjectName("welcome_shortcuts_hintText");
    hints->addWidget(m_hint, 0, Qt::AlignVCenter);
    hints->addSpacing(hintSpacing);
    hints->addWidget(new Dot(label(dotOpacity)), 0, Qt::AlignVCenter);
    hints->addSpacing(hintSpacing - PlainTextButton::ringRoomAcross);
    m_reset = new PlainTextButton(localizedText("Reset to default"), DS::Typography::welcomeShortcutPlaceholder(), label(resetOpacity));
    m_reset->setObjectName("welcome_shortcuts_reset");
    connect(m_reset, &QAbstractButton::clicked, this, [this] { runShortcutsAction(m_actions.onResetToDefault); });
    hints->addWidget(m_reset, 0, Qt::AlignVCenter);
    body->addItem(hintRow);
    m_unavailableNote = DS::textLabel(QString(), DS::Typography::welcomeShortcutPlaceholder(), label(hintOpacity));
    m_unavailableNote->setObjectName("welcome_shortcuts_unavailable");
    m_unavailableNote->setAlignment(Qt::AlignHCenter);
    body->addItem(m_unavailableNote);

    m_continue = new OnboardingPrimaryButton(localizedText("Continue"), { continueMinimumWidth }, motion);
    m_continue->setObjectName("welcome_shortcuts_start");
    connect(m_continue, &QAbstractButton::clicked, this, [this] { runShortcutsAction(m_actions.onContinue); });

    m_frame = new WelcomeStepFrame(header, body, m_continue, motion, executor);
    m_frame->setObjectName("welcome_shortcuts_actions");
    DS::column(0, this)->addWidget(m_frame);
    follow();
}

WelcomeShortcutsStep::WelcomeShortcutsStep(Inputs inputs, Actions actions, QWidget* parent)
    : WelcomeShortcutsStep(std::move(inputs), std::move(actions), MotionPreferences::shared(), MainExecutor::shared(), parent)
{
}

void WelcomeShortcutsStep::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    follow();
}

void WelcomeShortcutsStep::follow()
{
    m_area->setContent({ .keys = m_inputs.areaKeys,
        .isRecording = m_inputs.isRecordingArea,
        .isFlashing = m_inputs.isFlashingArea,
        .message = m_inputs.areaErrorMessage });
    m_toolbar->setContent({ .keys = m_inputs.toolbarKeys,
        .isRecording = m_inputs.isRecordingToolbar,
        .isFlashing = m_inputs.isFlashingToolbar,
        .message = m_inputs.toolbarErrorMessage });
    m_unavailableNote->setText(m_inputs.shortcutsUnavailableNote ? QString::fromStdString(*m_inputs.shortcutsUnavailableNote) : QString());
    m_unavailableNote->setVisible(m_inputs.shortcutsUnavailableNote.has_value());
    m_hint->setText(m_inputs.isAnyRecording ? localizedText("Esc to cancel") : localizedText("Select a shortcut to change it"));
}

WelcomeShortcutsStep::Inputs welcomeShortcutsInputs(const WelcomeShortcutRecorder& recorder)
{
    using Target = WelcomeShortcutRecorder::RecordingTarget;
    const auto recording = recorder.recording();
    return { .areaKeys = recorder.keyCapsDisplay(Target::area),
        .toolbarKeys = recorder.keyCapsDisplay(Target::toolbar),
        .isRecordingArea = recording == Target::area,
        .isRecordingToolbar = recording == Target::toolbar,
        .isFlashingArea = recorder.isFlashing(Target::area),
        .isFlashingToolbar = recorder.isFlashing(Target::toolbar),
        .isAnyRecording = recording.has_value(),
        .areaErrorMessage = recorder.errorMessage(Target::area),
        .toolbarErrorMessage = recorder.errorMessage(Target::toolbar),
        .shortcutsUnavailableNote = recorder.shortcutsUnavailableReason() };
}

}
