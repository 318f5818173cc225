#include "app/ui/editor/inspector/InspectorDesignTab.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/inspector/InspectorFade.h"
#include "app/ui/editor/inspector/InspectorSliderEdit.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/DesignSystem/Components/Swatches/MixedColorBackgroundSwatchGrid.h"
#include "app/editor/look/appearance/CustomBackgroundImport.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/ExpectedModalAppHangScope.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

// The grid's solid or gradient switch: pictures and blur read as solid, a mesh as a gradient.
CanvasBackgroundMode colorModeShown(CanvasBackgroundMode mode)
{
    switch (mode) {
    case CanvasBackgroundMode::gradient:
    case CanvasBackgroundMode::meshGradient:
        return CanvasBackgroundMode::gradient;
    default:
        return CanvasBackgroundMode::solid;
    }
}

MixedColorBackgroundSwatchGrid::Values colorGridValues(const EditorViewModel& editor)
{
    const Project& project = *editor.project;
    return { .solidRecommendations = *editor.look().recommendedBackgrounds(),
        .gradientRecommendations = *editor.look().recommendedGradients(),
        .showsTransparentOption = project.mediaKind == MediaKind::screenshot,
        .activeMode = project.look.canvasBackgroundMode,
        .meshRecommendations = *editor.look().recommendedMeshGradients(),
        .meshSelection = project.look.canvasMeshGradient };
}

}

// A change of the controls: the host first, then the write, then the padding the first background asks.
void InspectorDesignTab::writeBackground(const std::function<void()>& write)
{
    styleMutation();
    write();
    m_editor.look().revealBackgroundPaddingIfNeeded();
}

void InspectorDesignTab::setColorMode(CanvasBackgroundMode mode)
{
    if (mode != CanvasBackgroundMode::gradient && mode != CanvasBackgroundMode::solid)
        return;
    styleMutation();
    const CanvasBackgroundMode before = m_editor.project->look.canvasBackgroundMode;
    m_editor.look().setCanvasBackgroundMode(mode);
    if (mode != before)
        m_editor.look().revealBackgroundPaddingIfNeeded();
}

MixedColorBackgroundSwatchGrid* InspectorDesignTab::makeColorGrid()
{
    EditorLook& look = m_editor.look();
    MixedColorBackgroundSwatchGrid::Bindings bindings {
        .solidSelection = { [this] { return m_editor.project->look.canvasBackground; },
            [this](RGBAColor colour) { writeBackground([&] { m_editor.look().setCanvasBackground(colour); }); } },
        .gradientSelection = { [this] { return m_editor.look().canvasGradientColors(); },
            [this](std::vector<RGBAColor> colours) { writeBackground([&] { m_editor.look().setCanvasGradientColors(colours); }); } },
        .mode = { [this] { return colorModeShown(m_editor.project->look.canvasBackgroundMode); }, [this](CanvasBackgroundMode mode) { setColorMode(mode); } },
        .onSelectMesh = [this](const CanvasMeshGradient& mesh) { writeBackground([&] { m_editor.look().applyMeshGradientBackground(mesh); }); },
        .onSelectGradientPreset = [this](const std::vector<RGBAColor>& colours) { writeBackground([&] { m_editor.look().applyLinearGradientBackground(colours); }); },
        .gradientAngle = LiquidBinding<double> { [this] { return m_editor.project->look.canvasGradientAngle; },
            [this, &look](double degrees) {
                styleMutation();
                look.setCanvasGradientAngle(degrees);
            } },
        .onGradientAngleEditingChanged = InspectorSliderEdit::onEditingChanged(m_editor, PreviewRefreshKind::background),
    };
    auto* grid = new MixedColorBackgroundSwatchGrid(std::move(bindings), colorGridValues(m_editor), { .pool = m_swatchPool, .executor = m_services.executor });
    grid->setObjectName("inspectorDesign_backgroundColors");
    return grid;
}

namespace {

// The desktop's open dialog for one existing picture, inside the expected-modal scope.
std::optional<std::filesystem::path> askForPictureFile(QWidget* parent)
{
    QStringList types;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        types << QString::fromLatin1(type);
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setMimeTypeFilters(types);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(inspectorText("Choose")));
    const ExpectedModalAppHangScope::Entered modal(CrashReporter::expectedModalScope());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// The grid names pictures by their files, the project by file URLs: a URL that names no file here
// is not shown, and a file is named by the project's own URL for it when it has one.
std::optional<std::filesystem::path> pictureFile(const std::optional<Url>& url)
{
    if (!url)
        return std::nullopt;
    const auto path = url->localFilePath();
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

Url pictureUrl(const ProjectLook& look, const std::filesystem::path& file)
{
    for (const Url& url : look.canvasCustomBackgroundURLs) {
        if (pictureFile(url) == file)
            return url;
    }
    return Url::fileUrl(file.string());
}

bool isPictureByContent(const std::filesystem::path& file)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.string()), QMimeDatabase::MatchContent);
    return type.name().startsWith("image/");
}

}

LiquidImageBackgroundGrid::Values InspectorDesignTab::imageGridValues()
{
    const ProjectLook& look = m_editor.project->look;
    std::vector<std::filesystem::path> customFiles;
    for (const Url& url : look.canvasCustomBackgroundURLs) {
        if (const auto file = pictureFile(url))
            customFiles.push_back(*file);
    }
    return {
        .selection = { [this] { return m_editor.project->look.canvasBackgroundPreset; },
            [this](CanvasBackgroundPreset preset) {
                writeBackground([&] {
                    m_editor.look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
                    m_editor.look().setCanvasBackgroundPreset(preset);
                });
            } },
        .customURL = { [this] { return pictureFile(m_editor.project->look.canvasCustomBackgroundURL); },
            [this](std::optional<std::filesystem::path> file) {
                const std::optional<Url> url = file ? std::optional(pictureUrl(m_editor.project->look, *file)) : std::nullopt;
                writeBackground([&] {
                    m_editor.look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
                    m_editor.look().setCanvasCustomBackgroundURL(url);
                });
            } },
        .customURLs = customFiles,
        .isSelectionActive = look.canvasBackgroundMode == CanvasBackgroundMode::preset,
        .onUpload = [this] { pickCustomBackgroundImage(); },
        .onSelectCustom =
            [this](const std::filesystem::path& file) {
                const Url url = pictureUrl(m_editor.project->look, file);
                writeBackground([&] {
                    m_editor.look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
                    m_editor.look().selectCustomBackground(url);
                });
            },
        .onRemoveCustom =
            [this](const std::filesystem::path& file) {
                const Url url = pictureUrl(m_editor.project->look, file);
                // Removing the picture in use changes the look; the file itself stays.
                if (m_editor.project->look.canvasCustomBackgroundURL == url)
                    styleMutation();
                m_editor.look().removeCustomBackground(url);
            },
    };
}

void InspectorDesignTab::pickCustomBackgroundImage()
{
    if (onChooseCustomBackground) {
        onChooseCustomBackground();
        return;
    }
    const auto source = pickPictureFile ? pickPictureFile() : askForPictureFile(window());
    if (!source)
        return;
    if (!isPictureByContent(*source)) {
        auto* notice = new QMessageBox(QMessageBox::Warning, QString::fromStdString(inspectorText("Choose")),
            QString::fromStdString(inspectorText("The file is not an image.")), QMessageBox::Ok, this);
        notice->setObjectName("inspectorDesign_notImageNotice");
        notice->setAttribute(Qt::WA_DeleteOnClose);
        m_notImageNotice = notice;
        notice->open();
        return;
    }
    std::filesystem::path picture = *source;
    try {
        SharedRecoveryProcessLease::shared().requireReadyForNewOperation();
        if (const auto copy = CustomBackgroundImport::copy(*source, RecordingStorageNamespace::currentApplicationSupportDirectoryURL(), FileSystem::real()))
            picture = *copy;
    } catch (const std::exception&) {
        // Storage takes no new work now: the picture is used where it is.
    }
    styleMutation();
    m_editor.look().setCanvasBackgroundMode(CanvasBackgroundMode::preset);
    m_editor.look().addCustomBackground(Url::fileUrl(picture.string()));
    m_editor.look().revealBackgroundPaddingIfNeeded();
    sync();
}

void InspectorDesignTab::syncModeContent()
{
    const DSAnimation fade = DS::Motion::panelTransition;
    InspectorFade::setShown(*m_blur, m_selectedMode == InspectorBackgroundMode::blur, fade);
    m_blur->refreshValue();
    if (m_selectedMode != InspectorBackgroundMode::image) {
        delete m_imageGrid;
    } else if (!m_imageGrid) {
        m_imageGrid = new LiquidImageBackgroundGrid(imageGridValues(), m_swatchPool ? *m_swatchPool : WorkerPool::shared(), m_services.executorOrShared());
        m_imageGrid->setObjectName("inspectorDesign_backgroundPictures");
        static_cast<QVBoxLayout*>(m_modeContent->layout())->addWidget(m_imageGrid);
        if (window()->isVisible())
            InspectorFade::in(*m_imageGrid, fade);
    } else {
        m_imageGrid->setValues(imageGridValues());
    }
    if (m_selectedMode != InspectorBackgroundMode::color) {
        delete m_colorGrid;
        return;
    }
    if (!m_colorGrid) {
        m_colorGrid = makeColorGrid();
        static_cast<QVBoxLayout*>(m_modeContent->layout())->addWidget(m_colorGrid);
        if (window()->isVisible())
            InspectorFade::in(*m_colorGrid, fade);
        return;
    }
    m_colorGrid->setValues(colorGridValues(m_editor));
    m_colorGrid->refresh();
}

}
