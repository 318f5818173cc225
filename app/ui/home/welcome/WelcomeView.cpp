#include "app/ui/home/welcome/WelcomeView.h"

#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "app/ui/home/welcome/OnboardingBackChevron.h"
#include "app/ui/home/welcome/OnboardingProgressBar.h"
#include "app/ui/home/welcome/WelcomeIntroStep.h"
#include "app/ui/home/welcome/WelcomeKeyEventTap.h"
#include "app/ui/home/welcome/WelcomePermissionsStep.h"
#include "app/ui/home/welcome/WelcomeShortcutsStep.h"
#include "app/ui/home/welcome/WelcomeStepRevealTransition.h"
#include "app/ui/home/welcome/WelcomeStepStagger.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/OnboardingAuroraBackground.h"
#include "app/ui/kit/DesignSystem/Components/OnboardingFilmGrain.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/DSOnboarding.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

namespace Colors = DS::Onboarding::Colors;

// What shows beyond the shell's rounded corners in a window drawn without a compositing manager.
RGBAColor opaqueBackdrop()
{
    RGBAColor colour = Colors::shellFill;
    colour.a = 1;
    return colour;
}

// The glass highlights over the aurora: a sheen that fades out a little below the top and a warm
// glow rising from below the bottom edge.
class WelcomeShellSheen final : public QWidget {
public:
    explicit WelcomeShellSheen(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF bounds(rect());
        painter.fillRect(bounds,
            DSShapes::linearGradient(bounds, { 0.5, 0 }, { 0.5, 1 },
                { { Colors::shellSheenTop, 0 }, { Colors::shellSheenMid, 0.18 }, { DS::Colors::clear, 0.46 } }));
        painter.setOpacity(0.65);
        const QPointF centre(bounds.width() * 0.5, bounds.height() * 1.05);
        painter.fillRect(bounds, DSShapes::radialGradient(centre, 540, { { Colors::shellOuterGlow, 0 }, { DS::Colors::clear, 1 } }));
    }
};

// The shell's edge, drawn over everything inside it: what lies outside the rounded shape is cleared
// (or, without a compositing manager, covered by the backdrop), then the outer glow, the hairline and
// the inner rim are stroked inside it.
class WelcomeShellRim final : public QWidget {
public:
    WelcomeShellRim(bool translucent, QWidget* parent)
        : QWidget(parent)
        , m_translucent(translucent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        QPainterPath outside;
        outside.addRect(bounds);
        outside = outside.subtracted(DSShapes::roundedRectangle(bounds, WelcomeView::cornerRadius));
        if (m_translucent) {
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillPath(outside, Qt::black);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            painter.fillPath(outside, DS::Colors::toQColor(opaqueBackdrop()));
        }
        DSShapes::strokeInside(painter, bounds, WelcomeView::cornerRadius, Colors::shellOuterGlow, 1.4);
        const QRectF hairline = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        DSShapes::strokeInside(painter, hairline, WelcomeView::cornerRadius - 0.5,
            QBrush(DSShapes::linearGradient(hairline, { 0.5, 0 }, { 0.5, 1 },
                { { Colors::shellHairlineTop, 0 }, { Colors::shellHairline, 0.5 }, { Colors::shellHairlineBottom, 1 } })),
            1.15);
        DSShapes::strokeInside(painter, bounds.adjusted(2, 2, -2, -2), WelcomeView::cornerRadius - 2, Colors::shellInnerRim, 1);
    }

private:
    bool m_translucent;
};

WelcomePermissionsStep::Inputs permissionInputs(const WelcomePermissionRequests& requests)
{
    return { .screenRecordingPermissionStatus = requests.screenRecordingPermissionStatus().displayStatus,
        .accessibilityPermissionStatus = requests.accessibilityPermissionStatus().displayStatus,
        .screenRecordingActionTitle = requests.screenRecordingActionTitle(),
        .accessibilityActionTitle = requests.accessibilityActionTitle(),
        .requiresScreenRecordingRelaunch = requests.requiresScreenRecordingRelaunch(),
        .screenRecordingNote = requests.screenRecordingNote(),
        .accessibilityNote = requests.accessibilityNote() };
}

std::shared_ptr<KeyEventMonitoring> keyEventsOrTheApplications(std::shared_ptr<KeyEventMonitoring> given)
{
    return given ? std::move(given) : std::make_shared<WelcomeKeyEventTap>();
}

}

WelcomeView::WelcomeView(std::function<void()> onComplete, Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_motion(m_services.motion ? *m_services.motion : MotionPreferences::shared())
    , m_executor(m_services.executor ? *m_services.executor : MainExecutor::shared())
    , m_translucent(m_services.translucent)
    , m_recorder(std::make_unique<WelcomeShortcutRecorder>(
          *m_services.preferences, m_services.hotkeys, keyEventsOrTheApplications(m_services.keyEvents), m_executor))
    , m_permissions(std::make_unique<WelcomePermissionRequests>(m_services.permissions))
    , m_machine(std::make_unique<WelcomeStepMachine>(*m_services.preferences, *m_recorder, *m_permissions, std::move(onComplete)))
    , m_stagger(std::make_unique<WelcomeStepStagger>())
{
    setObjectName("welcome_root");
    setFixedSize(width, height);
    build();
    m_stepChange = m_machine->stepChanged().connect([this](const WelcomeStepMachine::StepChange& change) { showStep(&change); });
    m_recorderChange = m_recorder->didChange().connect([this] { updateShortcutInputs(); });
    m_permissionsChange = m_permissions->didChange().connect([this] { updatePermissionInputs(); });
    if (auto* application = qGuiApp) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                m_machine->applicationDidBecomeActive();
        });
    }
    showStep(nullptr);
}

WelcomeView::~WelcomeView() = default;

// The layers back to front: the aurora, the grain and the highlights over the shell this view paints,
// the drag strip along the top, the step body, the top bar and the rim.
void WelcomeView::build()
{
    const QRect bounds(0, 0, width, height);
    auto* aurora = new OnboardingAuroraBackground(m_motion, m_executor, this);
    aurora->setGeometry(bounds);
    (new OnboardingFilmGrain(this))->setGeometry(bounds);
    (new WelcomeShellSheen(this))->setGeometry(bounds);
    (new TitlebarWindowDragView(this))->setGeometry(0, 0, width, topBarHeight);

    m_body = new QWidget(this);
    m_body->setObjectName("welcome_step_body");
    m_body->setGeometry(bounds.marginsRemoved(bodyMargins));
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stagger->install(*m_body);
    m_stepEntry = new DSMovementAnimator(1, [this](double opacity) {
        if (auto* effect = m_step ? dynamic_cast<DSPresentationEffect*>(m_step->graphicsEffect()) : nullptr)
            effect->setPresentation({ .opacity = opacity, .scale = 1, .anchor = { 0.5, 0.5 }, .offset = {} });
    }, this);

    m_backSlot = new QWidget(this);
    m_backSlot->setGeometry(topBarPadding, topBarPadding, backSlotSide, backSlotSide);
    m_back = new OnboardingBackChevron([this] { m_machine->moveBack(); }, m_motion, m_backSlot);
    m_back->setObjectName("welcome_back");
    m_back->setGeometry(0, 0, backSlotSide, backSlotSide);
    m_backPresentation = new DSPresentationEffect(*m_backSlot);
    m_backShown = new DSMovementAnimator(0, [this](double shown) {
        const double scale = reduceMotion() ? 1 : backEntryScale + (1 - backEntryScale) * shown;
        m_backPresentation->setPresentation({ .opacity = shown, .scale = scale, .anchor = { 0.5, 0.5 }, .offset = {} });
        if (shown <= 0 && !m_machine->canGoBack())
            m_back->hide();
    }, this);

    m_progress = new OnboardingProgressBar(WelcomeStepMachine::stepCount, m_machine->progressIndex(), this);
    m_progress->setObjectName("welcome_progress");
    const QSize progressSize = m_progress->sizeHint();
    m_progress->setGeometry((width - progressSize.width()) / 2, topBarPadding + (backSlotSide - progressSize.height()) / 2,
        progressSize.width(), progressSize.height());

    (new WelcomeShellRim(m_translucent, this))->setGeometry(bounds);

    m_reveal = new DSPresentationEffect(*this);
    m_revealProgress = new DSMovementAnimator(0, [this](double shown) { followReveal(shown); }, this);
    followReveal(0);
}

bool WelcomeView::reduceMotion() const
{
    return m_motion.reduceMotion();
}

double WelcomeView::revealProgress() const
{
    return m_revealProgress->value();
}

void WelcomeView::followReveal(double shown)
{
    m_reveal->setPresentation({ .opacity = shown, .scale = 1, .anchor = { 0.5, 0.5 }, .offset = { 0, reduceMotion() ? 0 : (1 - shown) * revealRise } });
}

void WelcomeView::showStep(const WelcomeStepMachine::StepChange* change)
{
    const WelcomeStep step = m_machine->currentStep();
    if (m_step && step == m_shownStep)
        return;
    const bool animated = m_step && change && change->animated;
    if (m_step) {
        if (animated)
            new WelcomeStepRevealTransition(WelcomeStepRevealTransition::picture(*m_step), m_step->geometry(), change->direction, reduceMotion(), m_body);
        m_body->layout()->removeWidget(m_step);
        m_step->hide();
        // The step may be running the click that moved the flow on.
        m_step->deleteLater();
    }
    m_stagger->set(!reduceMotion() && m_machine->transitionDirection() == TransitionDirection::forward);
    m_shownStep = step;
    m_step = makeStep(step);
    m_step->setObjectName(QString("welcome_step_") + QString::fromUtf8(rawValue(step).data(), static_cast<int>(rawValue(step).size())));
    new DSPresentationEffect(*m_step);
    m_stepEntry->jumpTo(animated ? 0 : 1);
    m_body->layout()->addWidget(m_step);
    m_step->show();
    if (animated)
        m_stepEntry->animateTo(1, reduceMotion() ? DS::Motion::quickFade : DS::Onboarding::Motion::stepEnter);
    m_progress->setCurrent(m_machine->progressIndex());
    followCanGoBack(animated);
}

QWidget* WelcomeView::makeStep(WelcomeStep step)
{
    using Target = WelcomeShortcutRecorder::RecordingTarget;
    switch (step) {
    case WelcomeStep::intro:
        return new WelcomeIntroStep([this] { m_machine->advanceFromIntro(); }, m_motion, QGuiApplication::windowIcon());
    case WelcomeStep::shortcuts:
        return new WelcomeShortcutsStep(welcomeShortcutsInputs(*m_recorder),
            { .onSelectArea = [this] { m_recorder->toggleRecording(Target::area); },
                .onSelectToolbar = [this] { m_recorder->toggleRecording(Target::toolbar); },
                .onResetToDefault = [this] { m_recorder->resetShortcutsToDefault(); },
                .onContinue = [this] { m_machine->advanceFromShortcuts(); } },
            m_motion, m_executor);
    case WelcomeStep::permissions:
        return new WelcomePermissionsStep(permissionInputs(*m_permissions),
            { .onRequestScreenRecordingAccess = [this] { m_permissions->requestScreenRecordingAccess(); },
                .onRequestAccessibilityAccess = [this] { m_permissions->requestAccessibilityAccess(); },
                .onContinue = [this] { m_machine->advanceFromPermissions(); } },
            m_motion, m_executor);
    }
    return new QWidget;
}

void WelcomeView::followCanGoBack(bool animated)
{
    const bool canGoBack = m_machine->canGoBack();
    if (canGoBack)
        m_back->show();
    const auto animation = reduceMotion() ? DS::Motion::quickFade : DS::Onboarding::Motion::toggleChange;
    if (animated)
        m_backShown->animateTo(canGoBack ? 1 : 0, animation);
    else
        m_backShown->jumpTo(canGoBack ? 1 : 0);
}

void WelcomeView::updateShortcutInputs()
{
    if (auto* step = m_shownStep == WelcomeStep::shortcuts ? dynamic_cast<WelcomeShortcutsStep*>(m_step.data()) : nullptr)
        step->setInputs(welcomeShortcutsInputs(*m_recorder));
}

void WelcomeView::updatePermissionInputs()
{
    if (auto* step = m_shownStep == WelcomeStep::permissions ? dynamic_cast<WelcomePermissionsStep*>(m_step.data()) : nullptr)
        step->setInputs(permissionInputs(*m_permissions));
}

void WelcomeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (!m_translucent)
        painter.fillRect(bounds, DS::Colors::toQColor(opaqueBackdrop()));
    painter.fillPath(DSShapes::roundedRectangle(bounds, cornerRadius), DS::Colors::toQColor(Colors::shellFill));
}

// The permissions are read before the shell comes in, so it never shows a stale row.
void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_machine->viewDidAppear();
    if (m_showContent)
        return;
    m_showContent = true;
    m_revealProgress->animateTo(1, reduceMotion() ? DS::Motion::quickFade : DS::Onboarding::Motion::shellReveal);
}

void WelcomeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_machine->viewDidDisappear();
}

}
