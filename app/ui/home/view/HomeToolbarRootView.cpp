#include "app/ui/home/view/HomeToolbarRootView.h"

#include "app/capture/ScreenRecorder.h"
#include "app/capture/targets/RecordingTargetDisplays.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/ui/home/view/AreaHighlightPanel.h"
#include "app/ui/home/view/HomeCapturePermissionNoticeView.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QStackedLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool missesScreenRecording(const HomeCapturePermissionGate& gate)
{
    return std::ranges::find(gate.missing(), HomeCapturePermissionKind::screenRecording) != gate.missing().end();
}

// Why the screen cannot be captured here at all, while the gate waits for it; none otherwise.
std::optional<std::string> unavailableReason(const HomeToolbarRecorderFeed& recorder, const HomeCapturePermissionGate& gate)
{
    if (!recorder.screenCaptureUnavailable || !missesScreenRecording(gate))
        return std::nullopt;
    return recorder.screenCaptureUnavailable->get();
}

// Whether all the gate waits for is a screen this desktop cannot let be captured at all: nothing can be
// granted, and the toolbar offers what works without it.
bool waitsOnlyForAnUnavailableScreen(const HomeToolbarRecorderFeed& recorder, const HomeCapturePermissionGate& gate)
{
    return unavailableReason(recorder, gate) && gate.missing() == std::vector { HomeCapturePermissionKind::screenRecording };
}

// What tells one permission notice from another.
std::string permissionNoticeTitle(const HomeToolbarRecorderFeed& recorder, const HomeCapturePermissionGate& gate)
{
    if (unavailableReason(recorder, gate))
        return HomeCapturePermissionNoticeView::unavailableTitle;
    return HomeCapturePermissionNoticeView::texts(gate.primary(), gate.missing()).title;
}

}

HomeToolbarRecorderFeed HomeToolbarRecorderFeed::of(const std::shared_ptr<ScreenRecorder>& recorder)
{
    if (!recorder)
        return {};
    const std::weak_ptr<ScreenRecorder> weak = recorder;
    return { &recorder->displays().recordingStartEvent(), &recorder->isRecording, &recorder->permissionStatus, &recorder->activeAreaRect,
        [weak](std::optional<std::uint32_t> fallback) -> std::optional<std::uint32_t> {
            const auto held = weak.lock();
            return held ? held->displays().recordingOverlayTargetDisplayID(fallback) : fallback;
        },
        recorder, &recorder->screenCaptureUnavailableNotice,
        recorder->captureAccess().asksTheDesktop() ? std::function<void()>([weak] {
            if (const auto held = weak.lock())
                held->captureAccess().requestScreenCapture({});
        })
                                                   : std::function<void()>() };
}

HomeToolbarRootView::HomeToolbarRootView(const std::shared_ptr<AppState>& state, Services services, QWidget* parent)
    : QWidget(parent)
    , m_appState(state)
    , m_services(std::move(services))
    , m_stack(new QStackedLayout(this))
    , m_errors(std::make_unique<ErrorPresentationDriver>(state))
{
    setObjectName("homeToolbarRoot");
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    m_stack->setContentsMargins(0, 0, 0, 0);
    if (!m_services.settings)
        m_services.settings = &SettingsOpener::shared();
    if (!m_services.localizer)
        m_services.localizer = &Localizer::shared();
    m_lastOnboardingCompleted = hasCompletedOnboarding();
    installObservations();
    updateRoute();
}

HomeToolbarRootView::~HomeToolbarRootView()
{
    handleDisappear();
}

bool HomeToolbarRootView::hasCompletedOnboarding() const
{
    const auto state = m_appState.lock();
    const auto& preferences = state ? state->environment().preferences : nullptr;
    return preferences && preferences->boolValue("hasCompletedOnboarding").value_or(false);
}

void HomeToolbarRootView::installObservations()
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    QPointer<HomeToolbarRootView> self(this);

    // The current screen's changes, after whatever the hook did before.
    auto previous = state->hooks().currentScreenChanged;
    state->hooks().currentScreenChanged = [previous, self, weak = m_appState](AppScreen left) {
        if (previous)
            previous(left);
        const auto held = weak.lock();
        if (self && held)
            self->handleCurrentScreenChange(held->currentScreen());
    };

    if (const auto& preferences = state->environment().preferences) {
        m_connections.push_back(preferences->didChange().connect([this] {
            const bool completed = hasCompletedOnboarding();
            if (completed == m_lastOnboardingCompleted)
                return;
            m_lastOnboardingCompleted = completed;
            if (completed)
                handleOnboardingCompletion();
            updateRoute();
        }));
    }

    const auto& recorder = m_services.recorder;
    if (recorder.recordingStartEvent) {
        m_connections.push_back(recorder.recordingStartEvent->changes().connect(
            [this](const std::optional<RecordingStartEvent>& event) {
                // Announced before the recorder stores it.
                m_recordingStartEvent = event;
                if (event)
                    handleRecordingStartEvent(*event);
            }));
        m_recordingStartEvent = recorder.recordingStartEvent->get();
        if (m_recordingStartEvent)
            handleRecordingStartEvent(*m_recordingStartEvent);
    }
    if (recorder.isRecording) {
        m_connections.push_back(recorder.isRecording->changes().connect([this](bool recording) {
            if (m_lastIsRecording == recording)
                return;
            m_lastIsRecording = recording;
            handleRecordingStateChange(recording);
        }));
        m_lastIsRecording = recorder.isRecording->get();
        handleRecordingStateChange(*m_lastIsRecording);
    }
    if (recorder.permissionStatus) {
        m_connections.push_back(recorder.permissionStatus->changes().connect(
            [this](ScreenCapturePermissionStatus status) { handlePermissionStatus(status); }));
        handlePermissionStatus(recorder.permissionStatus->get());
    }
    if (recorder.screenCaptureUnavailable)
        m_connections.push_back(recorder.screenCaptureUnavailable->changes().connect([this](const std::optional<std::string>&) {
            // Announced before it is stored: the route is read once it is.
            if (const auto state = m_appState.lock()) {
                QPointer<HomeToolbarRootView> self(this);
                state->environment().mainExecutor.post([self] {
                    if (self)
                        self->updateRoute();
                });
            }
        }));
    if (recorder.activeAreaRect) {
        m_connections.push_back(recorder.activeAreaRect->changes().connect([this](const std::optional<Rect>& area) { handleActiveAreaRect(area); }));
        handleActiveAreaRect(recorder.activeAreaRect->get());
    }

    NotificationCenter& center = state->environment().notifications ? *state->environment().notifications : NotificationCenter::defaultCenter();
    m_notificationObservations.push_back(center.addObserver(AppNotificationName::didRequestOpenSettings, [self](const std::any&) {
        if (self)
            self->m_services.settings->open(SettingsOpener::Tab::general);
    }));
    m_notificationObservations.push_back(center.addObserver(AppNotificationName::didRequestRepositionToolbar, [weak = m_appState](const std::any&) {
        if (const auto held = weak.lock())
            held->reapplyHomeToolbarWindowLayout(false);
    }));

    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
            if (applicationState == Qt::ApplicationActive)
                handleApplicationDidBecomeActive();
        });
    }
}

void HomeToolbarRootView::handleActiveAreaRect(const std::optional<Rect>& area)
{
    if (m_lastActiveAreaRect && isRepeatedArea(*m_lastActiveAreaRect, area))
        return;
    m_lastActiveAreaRect = area;
    if (area)
        showAreaHighlightPanels(*area);
    else
        dismissAreaHighlightPanels();
}

bool HomeToolbarRootView::isRepeatedArea(const std::optional<Rect>& previous, const std::optional<Rect>& next)
{
    if (!previous || !next)
        return !previous && !next;
    const auto close = [](double a, double b) { return std::abs(a - b) < 0.5; };
    return close(previous->x, next->x) && close(previous->y, next->y) && close(previous->width, next->width)
        && close(previous->height, next->height);
}

// Routing.

void HomeToolbarRootView::updateRoute()
{
    Route next = Route::nothing;
    const auto state = m_appState.lock();
    if (hasCompletedOnboarding() && state) {
        switch (m_permissionGate.state()) {
        case HomeCapturePermissionGate::State::checking:
            break;
        case HomeCapturePermissionGate::State::blocked:
            if (!waitsOnlyForAnUnavailableScreen(m_services.recorder, m_permissionGate)) {
                next = Route::permissionNotice;
                break;
            }
            [[fallthrough]];
        case HomeCapturePermissionGate::State::ready:
            next = state->currentScreen() == AppScreen::home ? Route::home : Route::nothing;
            break;
        }
    }
    // The notice is rebuilt for a new gate; the home view stays as long as its route does.
    const bool rebuildsNotice
        = next == Route::permissionNotice && m_content && m_content->property("permissionGate").toString() != QString::fromStdString(permissionNoticeKey());
    if (next == m_route && !rebuildsNotice && (next == Route::nothing || m_content))
        return;
    if (m_content) {
        m_stack->removeWidget(m_content);
        // Deleted now, so that what the content undoes on its removal happens before the next one comes.
        delete m_content.data();
    }
    m_route = next;
    static const Log log(logCategory);
    log.info("Toolbar content routed", { publicField("route", next == Route::home ? "home" : next == Route::permissionNotice ? "permissionNotice" : "nothing") });
    m_content = makeContent(next);
    if (m_content) {
        m_stack->addWidget(m_content);
        m_stack->setCurrentWidget(m_content);
    }
}

QWidget* HomeToolbarRootView::makeContent(Route route)
{
    switch (route) {
    case Route::nothing:
        return nullptr;
    case Route::permissionNotice:
        return makePermissionNotice();
    case Route::home: {
        QWidget* view = m_services.makeHomeView ? m_services.makeHomeView() : nullptr;
        if (!view) {
            view = new QWidget;
            view->setObjectName("homeView");
        }
        return view;
    }
    }
    return nullptr;
}

QWidget* HomeToolbarRootView::makePermissionNotice()
{
    HomeCapturePermissionNoticeView* notice = nullptr;
    if (const auto reason = unavailableReason(m_services.recorder, m_permissionGate)) {
        notice = new HomeCapturePermissionNoticeView(*reason, *m_services.localizer, m_services.openURL);
    } else if (m_permissionGate.missing() == std::vector { HomeCapturePermissionKind::screenRecording } && m_services.recorder.requestScreenCapture) {
        // Where the desktop asks for the screen itself, its dialog is what grants it.
        notice = new HomeCapturePermissionNoticeView(HomeCapturePermissionNoticeView::AskingTheDesktop { m_services.recorder.requestScreenCapture,
                                                         m_refusedByTheDesktop },
            *m_services.localizer);
    } else {
        notice = new HomeCapturePermissionNoticeView(m_permissionGate.primary(), m_permissionGate.missing(), {}, *m_services.localizer, m_services.openURL);
    }
    notice->setProperty("permissionGate", QString::fromStdString(permissionNoticeKey()));
    return notice;
}

std::string HomeToolbarRootView::permissionNoticeKey() const
{
    // A refusal in the desktop's dialog tells a notice of its own.
    return permissionNoticeTitle(m_services.recorder, m_permissionGate) + (m_refusedByTheDesktop ? " (refused)" : "");
}

// The permission gate.

ScreenCapturePermissionStatus HomeToolbarRootView::recorderPermissionStatus() const
{
    const auto* status = m_services.recorder.permissionStatus;
    return status ? status->get() : ScreenCapturePermissionStatus::notDetermined;
}

void HomeToolbarRootView::syncPermissionGateFromCurrentStatus()
{
    syncPermissionGate(recorderPermissionStatus());
}

void HomeToolbarRootView::syncPermissionGate(ScreenCapturePermissionStatus recorderStatus)
{
    using Status = ScreenRecorderControl::PermissionStatus;
    Status screenRecording = Status::notDetermined;
    if (m_services.permissions.canCaptureScreen() || recorderStatus == ScreenCapturePermissionStatus::granted)
        screenRecording = Status::granted;
    else if (recorderStatus == ScreenCapturePermissionStatus::denied)
        screenRecording = Status::denied;
    // Input the desktop withholds from every application is nothing anyone could grant: it gates nothing.
    const auto accessibility = m_services.permissions.withholdsInput() ? PermissionDisplayStatus::allowed : m_services.permissions.accessibilityStatus();
    m_permissionGate = HomeCapturePermissionGate::resolved(screenRecording, accessibility);
    m_refusedByTheDesktop = screenRecording == Status::denied && m_services.recorder.requestScreenCapture;
    updateRoute();
}

void HomeToolbarRootView::schedulePermissionGateRefresh(bool resetsToChecking)
{
    const auto state = m_appState.lock();
    if (!state)
        return;
    QPointer<HomeToolbarRootView> self(this);
    state->environment().mainExecutor.post([self, resetsToChecking] {
        if (!self)
            return;
        if (!self->hasCompletedOnboarding()) {
            self->m_permissionGate = HomeCapturePermissionGate::checking();
            self->updateRoute();
            return;
        }
        if (resetsToChecking) {
            self->m_permissionGate = HomeCapturePermissionGate::checking();
            self->updateRoute();
        }
        self->m_hasRefreshedPermissionGate = true;
        self->syncPermissionGateFromCurrentStatus();
    });
}

void HomeToolbarRootView::handlePermissionStatus(ScreenCapturePermissionStatus status)
{
    if (!hasCompletedOnboarding())
        return;
    const auto state = m_appState.lock();
    if (status == ScreenCapturePermissionStatus::denied && state)
        state->errors().withdrawPendingCaptureError();
    if (status == ScreenCapturePermissionStatus::notDetermined && !m_hasRefreshedPermissionGate)
        return;
    // The recorder stores the value after announcing it: the gate reads the announced one.
    syncPermissionGate(status);
}

void HomeToolbarRootView::handleOnboardingCompletion()
{
    schedulePermissionGateRefresh(true);
}

}
