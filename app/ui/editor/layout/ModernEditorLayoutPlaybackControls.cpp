#include "app/ui/editor/layout/ModernEditorLayoutPlaybackControls.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/coding/TimeFormatting.h"
#include "app/ui/editor/layout/VideoAnnotationToolButton.h"
#include "app/ui/editor/timeline/SplitModeToggle.h"
#include "app/ui/editor/timeline/TimelineZoomControls.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTabularDigits.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"
#include "platform/text/NumberText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using System = DS::Colors::System;

QString playbackBarText(const char* key)
{
    return QString::fromStdString(Localizer::shared().localizedString(key));
}

// The playhead's time and the edited length, "00:12 / 01:05": the length never below 0.1 s (one that is
// not a number reads as 0.1 s), the playhead held within it.
QString playbackTimeText(double playhead, double timelineDuration)
{
    const double length = std::isfinite(timelineDuration) ? std::max(timelineDuration, 0.1) : 0.1;
    const double current = std::isfinite(playhead) ? std::clamp(playhead, 0.0, length) : 0.0;
    return QString::fromStdString(TimeFormatting::playbackTime(current) + " / " + TimeFormatting::playbackTime(length));
}

// The bar's left group: the clock, the playhead's time and the edited length in digits of one width,
// read as one element "Time" whose value is the text.
class PlaybackBarLengthLabel final : public QWidget, public DSAccessible {
public:
    static constexpr qreal spacing = 4;

    explicit PlaybackBarLengthLabel(QWidget* parent)
        : QWidget(parent)
    {
        DSAccessible::installFactory();
        setObjectName("editorPlayback_length");
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        if (text == m_text)
            return;
        m_text = text;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(DS::Typography::value());
        const qreal width = symbolSide() + spacing + DSTabularDigits::width(m_text, metrics);
        return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max<qreal>(symbolSide(), metrics.height()))) };
    }

    QAccessibleInterface* createAccessibleInterface() override
    {
        return new DSAccessibleElement(*this, { [] { return playbackBarText("Time"); }, [this] { return m_text; }, {} }, {});
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = DS::Colors::resolved(System::secondaryLabel);
        const QFontMetricsF metrics(DS::Typography::value());
        // The symbol sits on the text's baseline, as the clock of a line of text would.
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        const QPixmap clock = DS::Icon::symbol("clock", DS::Typography::badge(), colour, devicePixelRatioF());
        const qreal side = symbolSide();
        painter.drawPixmap(QRectF(0, baseline - side + metrics.descent() / 2, side, side), clock, QRectF(clock.rect()));
        painter.setFont(DS::Typography::value());
        painter.setPen(colour);
        DSTabularDigits::draw(painter, QPointF(side + spacing, baseline), m_text, metrics);
    }

private:
    static qreal symbolSide() { return DS::Typography::badge().pixelSize(); }

    QString m_text;
};

// The 1 × 18 separator line before the zoom strip, 8 clear on either side, passed over by assistive
// technology.
class PlaybackBarDivider final : public QWidget {
public:
    explicit PlaybackBarDivider(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("editorPlayback_divider");
        setFixedSize(17, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(8, 0, 1, 18), DS::Colors::resolved(System::separator, 0.3));
    }
};

PlaybackBarIconButton::Inputs barButtonInputs(const std::string& icon, const char* tooltip, bool isActive = false)
{
    return { .icon = icon, .isActive = isActive, .tooltip = Localizer::shared().localizedString(tooltip), .iconFont = DS::Icon::control(),
        .size = { 28, 28 }, .restForeground = DS::Colors::resolved(System::secondaryLabel) };
}

PlaybackBarIconButton::Inputs playPauseInputs(bool isPlaying)
{
    auto inputs = barButtonInputs(isPlaying ? "pause.fill" : "play.fill", isPlaying ? "Pause" : "Play");
    inputs.iconFont = DS::Icon::hero();
    inputs.size = { 32, 32 };
    inputs.restForeground = DS::Colors::resolved(System::label);
    return inputs;
}

QString onOff(bool on)
{
    return playbackBarText(on ? "On" : "Off");
}

double clampedVolume(double volume)
{
    return std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0);
}

// The zoom strip's value: the layout's zoom within 1…4 whatever it holds.
double zoomStripScale(double zoomScale)
{
    return std::isnan(zoomScale) ? 1 : std::clamp(zoomScale, 1.0, 4.0);
}

}

// The bar's delays (tooltips, keyboard bursts) run on the editor's own executor.
LiquidControlServices ModernEditorLayout::playbackServices() const
{
    return { .executor = m_viewModel->services().mainExecutor };
}

ModernEditorLayout::PlaybackControls::~PlaybackControls()
{
    delete volumePopover.data();
}

std::string ModernEditorLayout::volumeSymbol(double volume)
{
    const double level = clampedVolume(volume);
    if (level <= 0)
        return "speaker.slash";
    if (level < 0.34)
        return "speaker.wave.1";
    if (level < 0.67)
        return "speaker.wave.2";
    return "speaker.wave.3";
}

std::string ModernEditorLayout::volumeValueText(double volume)
{
    return NumberText::whole(clampedVolume(volume) * 100) + "%";
}

void ModernEditorLayout::makePlaybackControls(QWidget& bar)
{
    m_playback = std::make_unique<PlaybackControls>();
    auto& parts = *m_playback;
    EditorViewModel& editor = *m_viewModel;
    const LiquidControlServices services = playbackServices();
    const auto togglePlayback = [&editor] { editor.playback().togglePlayPause(); };
    const auto button = [&](const char* identifier, PlaybackBarIconButton::Inputs inputs, std::function<void()> action, QWidget* group) {
        auto* made = new PlaybackBarIconButton(std::move(inputs), togglePlayback, std::move(action), services, group);
        made->setObjectName(identifier);
        return made;
    };

    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(12);

    auto* lengthGroup = new QWidget(&bar);
    auto* lengthRow = new QHBoxLayout(lengthGroup);
    lengthRow->setContentsMargins(0, 0, 0, 0);
    parts.length = new PlaybackBarLengthLabel(lengthGroup);
    lengthRow->addWidget(parts.length, 0, Qt::AlignVCenter);
    lengthRow->addStretch(1);

    auto* transport = new QWidget(&bar);
    auto* transportRow = new QHBoxLayout(transport);
    transportRow->setContentsMargins(0, 0, 0, 0);
    transportRow->setSpacing(12);
    parts.seekStart = button("editorPlayback_seekStart", barButtonInputs("backward.end.fill", "Seek to Start"), [&editor] { editor.playback().seek(0); }, transport);
    parts.seekStart->setAccessibilityTexts({ playbackBarText("Seek to Start"), {}, playbackBarText("Move the playhead to the beginning.") });
    parts.playPause = button("editorPlayback_playPause", playPauseInputs(false), togglePlayback, transport);
    parts.seekEnd = button("editorPlayback_seekEnd", barButtonInputs("forward.end.fill", "Seek to End"),
        [&editor] { editor.playback().seek(editor.timeline().timelineDuration()); }, transport);
    parts.seekEnd->setAccessibilityTexts({ playbackBarText("Seek to End"), {}, playbackBarText("Move the playhead to the end.") });
    for (auto* made : { parts.seekStart, parts.playPause, parts.seekEnd })
        transportRow->addWidget(made, 0, Qt::AlignVCenter);

    auto* toolsGroup = new QWidget(&bar);
    parts.tools = new QHBoxLayout(toolsGroup);
    parts.tools->setContentsMargins(0, 0, 0, 0);
    parts.tools->setSpacing(4);
    parts.tools->addStretch(1);
    parts.crop = button("editorPlayback_crop", barButtonInputs("crop", "Crop (C)"), [&editor] { editor.crop().toggleVideoCropMode(); }, toolsGroup);
    parts.split = button("editorPlayback_splitMode", barButtonInputs("scissors", "Split Mode"), [&editor] { toggleSplitMode(editor); }, toolsGroup);
    parts.annotation = VideoAnnotationToolButton::make(editor, services, toolsGroup);
    for (auto* made : { parts.crop, parts.split, parts.annotation })
        parts.tools->addWidget(made, 0, Qt::AlignVCenter);
    parts.tools->addWidget(new PlaybackBarDivider(toolsGroup), 0, Qt::AlignVCenter);
    parts.zoom = new TimelineZoomControls(zoomStripScale(m_bindings.zoomScale()), 1, 4, [this](double scale) { updateTimelineZoom(scale); },
        togglePlayback, services, toolsGroup);
    parts.zoom->setObjectName("editorPlayback_timelineZoom");
    parts.tools->addWidget(parts.zoom, 0, Qt::AlignVCenter);

    // The two outer groups share what the transport leaves, so the transport stays in the middle.
    row->addWidget(lengthGroup, 1);
    row->addWidget(transport, 0);
    row->addWidget(toolsGroup, 1);
    m_zoomObservation = m_bindings.zoomScaleChanged().connect([this](double scale) {
        if (m_playback)
            m_playback->zoom->setZoomScale(zoomStripScale(scale));
    });
}

void ModernEditorLayout::refreshPlaybackControls()
{
    if (!m_playback)
        return;
    auto& parts = *m_playback;
    const EditorViewModel& editor = *m_viewModel;
    static_cast<PlaybackBarLengthLabel*>(parts.length)->setText(playbackTimeText(playheadDisplayTime(), editor.timeline().timelineDuration()));

    const bool playing = *editor.playback().isPlaying();
    parts.playPause->setInputs(playPauseInputs(playing));
    parts.playPause->setAccessibilityTexts({ playbackBarText(playing ? "Pause" : "Play"), {}, playbackBarText("Toggle preview playback.") });

    const bool cropping = *editor.activeDrawTool == DrawTool::crop;
    parts.crop->setInputs(barButtonInputs("crop", "Crop (C)", cropping));
    parts.crop->setAccessibilityTexts({ playbackBarText("Crop"), onOff(cropping), {} });

    const bool splitting = *editor.timeline().isSplitModeEnabled();
    parts.split->setInputs(barButtonInputs("scissors", "Split Mode", splitting));
    parts.split->setAccessibilityTexts(
        { playbackBarText("Split mode"), onOff(splitting), playbackBarText("When split mode is on, click the timeline to split.") });

    VideoAnnotationToolButton::refresh(*parts.annotation, editor);
    refreshVolumeControls();
    parts.zoom->setZoomScale(zoomStripScale(m_bindings.zoomScale()));
}

// The volume button exists only while the video has sound; it goes before the divider, so the tools
// close up to it when it is gone.
void ModernEditorLayout::refreshVolumeControls()
{
    auto& parts = *m_playback;
    EditorViewModel& editor = *m_viewModel;
    if (!*editor.hasAudioTrack) {
        setShowVolumePopover(false);
        delete parts.volume.data();
        return;
    }
    if (!parts.volume) {
        parts.volume = new PlaybackBarIconButton(
            barButtonInputs(volumeSymbol(editor.project->volume), "Volume"), [&editor] { editor.playback().togglePlayPause(); },
            [this] { setShowVolumePopover(!m_showVolumePopover); }, playbackServices(), parts.annotation->parentWidget());
        parts.volume->setObjectName("output_volumeButton");
        parts.tools->insertWidget(parts.tools->indexOf(parts.annotation) + 1, parts.volume, 0, Qt::AlignVCenter);
        // Made later than the others, it still takes its place in the bar's run of the focus chain.
        QWidget::setTabOrder(parts.annotation, parts.volume);
    }
    auto inputs = barButtonInputs(volumeSymbol(editor.project->volume), "Volume", m_showVolumePopover);
    inputs.isTooltipSuppressed = m_showVolumePopover;
    parts.volume->setInputs(inputs);
    parts.volume->setAccessibilityTexts(
        { playbackBarText("Volume"), QString::fromStdString(volumeValueText(editor.project->volume)), playbackBarText("Open the volume slider.") });
    if (parts.volumeSlider)
        parts.volumeSlider->refreshValue();
}

void ModernEditorLayout::setShowVolumePopover(bool shown)
{
    if (!m_playback || (shown && !m_playback->volume))
        shown = false;
    if (shown == m_showVolumePopover)
        return;
    m_showVolumePopover = shown;
    auto& parts = *m_playback;
    if (shown) {
        EditorViewModel& editor = *m_viewModel;
        auto* content = new QWidget;
        auto* padding = new QVBoxLayout(content);
        padding->setContentsMargins(10, 10, 10, 10);
        auto* slider = new LiquidPillSlider(playbackBarText("Volume"),
            { [&editor] { return editor.project->volume; }, [&editor](double volume) { editor.look().setVolume(volume); } }, { 0, 1 }, {}, {},
            [](double volume) { return volumeValueText(volume); }, {}, false, true, playbackServices());
        slider->setObjectName("output_volumeSlider");
        slider->setFixedWidth(220);
        padding->addWidget(slider);
        parts.volumeSlider = slider;
        parts.volumePopover = new DSPopover(*parts.volume, content, 240, [this] { setShowVolumePopover(false); }, DSPopover::Edge::top);
    } else if (parts.volumePopover) {
        QPointer<DSPopover> popover = std::exchange(parts.volumePopover, nullptr);
        popover->hide();
        popover->deleteLater();
    }
    refreshVolumeControls();
}

}
