#include "app/ui/home/pills/HomeToolbarPills.h"

#include "app/ui/home/microphone/MicrophoneInputOptions.h"
#include "app/ui/home/overlay/ScreenRectReporter.h"
#include "app/ui/home/pills/CaptureStartDelayMenuTile.h"
#include "app/ui/home/pills/DeviceCaptureMenuTile.h"
#include "app/ui/home/pills/HomeModeSegmentedGroup.h"
#include "app/ui/home/pills/HomeToolbarCloseButton.h"
#include "app/ui/home/pills/HomeToolbarPill.h"
#include "app/ui/home/pills/HomeToolbarUpdateButton.h"
#include "app/ui/kit/DesignSystem/Components/ToolbarTileButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "platform/text/Localizer.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QVariantAnimation>
#include <utility>

namespace kestrovane {

namespace {

// How long the second pill takes to fade in or out.
constexpr int fadeMilliseconds = 180;

DeviceCaptureTileMode deviceMode(const HomeToolbarPillsValues& values)
{
    return values.isScreenshotMode ? DeviceCaptureTileMode::screenshot : DeviceCaptureTileMode::record;
}

// The Screen, Window and Area tiles: no tooltip, the label colour, the strong hover fill.
ToolbarTileButton* targetTile(const char* title, const char* systemImage, const char* identifier, std::function<void()> onTap,
    const LiquidControlServices& controls)
{
    return new ToolbarTileButton(
        {
            .title = title,
            .systemImage = systemImage,
            .testID = identifier,
            .unselectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label),
            .selectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label),
            .unselectedFill = DS::Glass::Floating::controlRestFill,
            .hoverFill = DS::Glass::Floating::controlFillHover,
            .selectedFill = DS::Glass::Floating::controlFill,
            .focusCornerRadius = 6,
        },
        std::move(onTap), controls);
}

// The audio toggles: quiet while off, named after their state.
ToolbarTileButton* audioTile(const char* identifier, const char* tooltip, std::function<void()> onTap, const LiquidControlServices& controls)
{
    return new ToolbarTileButton(
        {
            .title = "Off",
            .testID = identifier,
            .tooltipTitle = tooltip,
            .unselectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::tertiaryLabel),
            .selectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label),
            .unselectedFill = DS::Glass::Floating::controlRestFill,
            .hoverFill = DS::Glass::Floating::controlFillHoverQuiet,
            .selectedFill = DS::Glass::Floating::controlFill,
            .focusCornerRadius = 6,
        },
        std::move(onTap), controls);
}

void setOpacity(QWidget& widget, double opacity)
{
    if (auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect()))
        effect->setOpacity(opacity);
}

}

HomeToolbarPills::HomeToolbarPills(HomeToolbarPillsInputs inputs, Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_inputs(std::move(inputs))
{
    setObjectName("home_toolbar_pills");
    setAttribute(Qt::WA_NoSystemBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(pillSpacing);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    buildMainPill();
    buildSecondPills();
    m_fadeIn = new QVariantAnimation(this);
    m_fadeOut = new QVariantAnimation(this);
    for (auto* fade : { m_fadeIn, m_fadeOut }) {
        fade->setDuration(fadeMilliseconds);
        fade->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    m_fadeOut->setStartValue(1.0);
    m_fadeOut->setEndValue(0.0);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOpacity(secondPill(), value.toDouble()); });
    connect(m_fadeIn, &QVariantAnimation::finished, this, [this] { secondPill().setGraphicsEffect(nullptr); });
    connect(m_fadeOut, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_leaving)
            setOpacity(*m_leaving, value.toDouble());
    });
    connect(m_fadeOut, &QVariantAnimation::finished, this, [this] { finishLeaving(); });

    // Escape closes the toolbar while its window has the focus; with a modifier it does nothing.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_inputs.onCloseToolbar)
            m_inputs.onCloseToolbar();
    });
    follow(false);
}

HomeToolbarPills::~HomeToolbarPills() = default;

void HomeToolbarPills::buildMainPill()
{
    const auto& controls = m_services.controls;
    // Each action is the inputs' as they are when it runs.
    const auto call = [this](std::function<void()> HomeToolbarPillsActions::*action) {
        return [this, action] {
            if (const auto& act = m_inputs.*action)
                act();
        };
    };
    m_mainPill = new HomeToolbarPill(mainPillHorizontalPadding, this);
    auto* closeSlot = new QWidget;
    closeSlot->setFixedSize(HomeToolbarCloseButton::buttonSize + QSize(2 * closeButtonPadding, 0));
    m_close = new HomeToolbarCloseButton(call(&HomeToolbarPillsActions::onCloseToolbar), controls, closeSlot);
    m_close->move(closeButtonPadding, 0);
    m_mainPill->add(closeSlot);
    m_update = new HomeToolbarUpdateButton(call(&HomeToolbarPillsActions::onCheckForUpdates), controls);
    m_mainPill->add(m_update);
    m_modeSwitch = new HomeModeSegmentedGroup(m_inputs.isScreenshotMode, call(&HomeToolbarPillsActions::onSelectScreenshotMode),
        call(&HomeToolbarPillsActions::onSelectVideoMode), controls);
    m_mainPill->add(m_modeSwitch);
    m_screen = targetTile("Screen", "display", "home_capture_display", call(&HomeToolbarPillsActions::onSelectDisplay), controls);
    m_window = targetTile("Window", "macwindow", "home_capture_window", call(&HomeToolbarPillsActions::onSelectWindow), controls);
    m_area = targetTile("Area", "rectangle.dashed", "home_capture_area", call(&HomeToolbarPillsActions::onSelectArea), controls);
    for (auto* tile : { m_screen, m_window, m_area })
        m_mainPill->add(tile);
    m_device = new DeviceCaptureMenuTile(
        deviceMode(m_inputs), m_inputs.isDeviceCaptureBusy,
        [this](std::stop_token stop) {
            if (m_inputs.onPrepareDeviceCapture)
                return m_inputs.onPrepareDeviceCapture(stop);
            Promise<DeviceCaptureStartOutcome> refused;
            refused.setValue(DeviceCaptureStartOutcome::denied());
            return refused.future();
        },
        [this](const std::string& deviceUniqueID) {
            if (m_inputs.onStartDeviceCapture)
                m_inputs.onStartDeviceCapture(deviceUniqueID);
        },
        m_services);
    m_mainPill->add(m_device);
    m_screenReporter = new ScreenRectReporter(*m_screen, [this](const Rect& frame) {
        if (m_inputs.onDisplayButtonFrameChange)
            m_inputs.onDisplayButtonFrameChange(frame);
    });
    m_row->addWidget(m_mainPill, 0, Qt::AlignVCenter);
}

void HomeToolbarPills::buildSecondPills()
{
    const auto& controls = m_services.controls;
    const auto select = [this](std::function<void(std::int64_t)> HomeToolbarPillsActions::*action) {
        return [this, action](int seconds) {
            if (const auto& act = m_inputs.*action)
                act(seconds);
        };
    };
    m_timerPill = new HomeToolbarPill(secondPillHorizontalPadding, this);
    m_screenshotDelay = new CaptureStartDelayMenuTile(m_inputs.screenshotStartDelaySeconds, CaptureStartDelayPurpose::screenshot,
        select(&HomeToolbarPillsActions::onSelectScreenshotStartDelay), m_services);
    m_timerPill->add(m_screenshotDelay);

    m_audioPill = new HomeToolbarPill(secondPillHorizontalPadding, this);
    m_systemAudio = audioTile("home_audio_system", "System Audio", [this] {
        if (m_inputs.onToggleSystemAudio)
            m_inputs.onToggleSystemAudio();
    }, controls);
    m_microphone = audioTile("home_audio_microphone", "Microphone", [this] {
        if (m_inputs.onToggleMicrophone)
            m_inputs.onToggleMicrophone();
    }, controls);
    m_microphone->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_microphone, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { openMicrophoneMenu(at); });
    m_recordingDelay = new CaptureStartDelayMenuTile(m_inputs.recordingStartDelaySeconds, CaptureStartDelayPurpose::recording,
        select(&HomeToolbarPillsActions::onSelectRecordingStartDelay), m_services);
    for (QWidget* tile : { static_cast<QWidget*>(m_systemAudio), static_cast<QWidget*>(m_microphone), static_cast<QWidget*>(m_recordingDelay) })
        m_audioPill->add(tile);
    for (auto* pill : { m_timerPill, m_audioPill }) {
        pill->hide();
        m_row->addWidget(pill, 0, Qt::AlignVCenter);
    }
}

void HomeToolbarPills::setInputs(HomeToolbarPillsInputs inputs)
{
    m_inputs = std::move(inputs);
    follow(true);
}

void HomeToolbarPills::setValues(const HomeToolbarPillsValues& values)
{
    if (values == static_cast<const HomeToolbarPillsValues&>(m_inputs))
        return;
    static_cast<HomeToolbarPillsValues&>(m_inputs) = values;
    follow(true);
}

HomeToolbarPill& HomeToolbarPills::secondPill() const
{
    return m_inputs.isScreenshotMode ? *m_timerPill : *m_audioPill;
}

void HomeToolbarPills::follow(bool animated)
{
    const auto& values = m_inputs;
    const bool busy = values.isLoadingContent || values.isCaptureStartPending;
    m_update->setVisible(values.betaUpdateAvailable);
    m_modeSwitch->setScreenshotMode(values.isScreenshotMode);
    m_screen->setSelected(values.isLoadingContent);
    for (ToolbarTileButton* tile : { m_screen, m_window, m_area })
        tile->setBusy(busy);
    // A busy tile stays disabled whatever the desktop offers; one the desktop cannot serve says why.
    const std::pair<ToolbarTileButton*, const std::optional<std::string>*> reasons[] { { m_screen, &values.screenshotUnavailableReason },
        { m_window, values.windowUnavailableReason ? &values.windowUnavailableReason : &values.screenshotUnavailableReason },
        { m_area, &values.screenshotUnavailableReason } };
    for (const auto& [tile, reason] : reasons) {
        const QString why = *reason ? QString::fromStdString(**reason) : QString();
        tile->setEnabled(!busy && !*reason);
        tile->setToolTip(why);
        tile->setAccessibleDescription(why);
    }
    const QString recordingReason = values.recordingUnavailableReason ? QString::fromStdString(*values.recordingUnavailableReason) : QString();
    ToolbarTileButton& record = m_modeSwitch->recordSegment();
    record.setEnabled(!values.recordingUnavailableReason);
    record.setToolTip(recordingReason);
    record.setAccessibleDescription(recordingReason);
    m_device->setMode(deviceMode(values));
    m_device->setCapturing(values.isDeviceCaptureBusy);

    m_screenshotDelay->setSelectedSeconds(values.screenshotStartDelaySeconds);
    m_systemAudio->setLabel(values.capturesSystemAudio ? "On" : "Off", values.capturesSystemAudio ? "speaker.wave.2" : "speaker.slash");
    m_systemAudio->setSelected(values.capturesSystemAudio);
    m_microphone->setLabel(values.capturesMicrophone ? "On" : "Off", values.capturesMicrophone ? "mic" : "mic.slash");
    m_microphone->setSelected(values.capturesMicrophone);
    m_microphone->setVisible(values.supportsMicrophoneCapture);
    m_recordingDelay->setSelectedSeconds(values.recordingStartDelaySeconds);
    m_audioPill->setObjectName(values.capturesSystemAudio ? "homeAudioSystemSelection_on" : "homeAudioSystemSelection_off");
    showSecondPill(animated);
    // The row takes its new extents now, not on a later turn: the toolbar window is sized to them.
    for (auto* pill : { m_mainPill, m_timerPill, m_audioPill })
        pill->row().activate();
    m_row->activate();
}

void HomeToolbarPills::showSecondPill(bool animated)
{
    HomeToolbarPill& entering = secondPill();
    HomeToolbarPill& other = m_inputs.isScreenshotMode ? *m_audioPill : *m_timerPill;
    if (!other.isVisibleTo(this) && entering.isVisibleTo(this))
        return;
    // A fade still running ends where it was going.
    m_fadeIn->stop();
    m_fadeOut->stop();
    finishLeaving();
    entering.setGraphicsEffect(nullptr);
    const bool fades = animated && isVisible();
    if (fades && other.isVisibleTo(this)) {
        // The pill that goes leaves the row where it stands and fades there, over the row's new end.
        const QRect place = other.geometry();
        m_row->removeWidget(&other);
        other.setGeometry(place);
        other.setGraphicsEffect(new QGraphicsOpacityEffect(&other));
        m_leaving = &other;
        m_fadeOut->start();
    } else {
        other.hide();
        other.setGraphicsEffect(nullptr);
    }
    entering.show();
    if (fades) {
        auto* effect = new QGraphicsOpacityEffect(&entering);
        effect->setOpacity(0);
        entering.setGraphicsEffect(effect);
        m_fadeIn->start();
    }
}

void HomeToolbarPills::finishLeaving()
{
    // Back in the row, hidden, where it takes no room until the mode brings it again.
    if (auto* leaving = m_leaving.data()) {
        m_leaving = nullptr;
        leaving->hide();
        leaving->setGraphicsEffect(nullptr);
        m_row->addWidget(leaving, 0, Qt::AlignVCenter);
    }
}

QMenu* HomeToolbarPills::makeMicrophoneMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName("home_audio_microphone_menu");
    const std::vector<MicrophoneInputDevice> devices = m_inputs.microphoneDevices ? m_inputs.microphoneDevices() : std::vector<MicrophoneInputDevice> {};
    // The pills may be gone by the time a menu they opened is answered.
    MicrophoneInputOptions::addEntries(*menu, m_inputs.selectedMicrophoneDeviceID, devices, *this, [this](const std::string& identifier) {
        if (m_inputs.onSelectMicrophoneDevice)
            m_inputs.onSelectMicrophoneDevice(identifier);
    });
    return menu;
}

void HomeToolbarPills::openMicrophoneMenu(const QPoint& at)
{
    if (!m_inputs.supportsMicrophoneCapture)
        return;
    QMenu* menu = makeMicrophoneMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_microphone->mapToGlobal(at));
}

}
