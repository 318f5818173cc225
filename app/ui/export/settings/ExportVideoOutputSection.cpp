#include "app/ui/export/settings/ExportVideoOutputSection.h"

#include "app/ui/export/settings/ExportAdvancedSection.h"
#include "app/ui/export/settings/ExportLoopRow.h"
#include "app/ui/export/settings/ExportMenuSettingRow.h"
#include "app/ui/export/settings/ExportMotionSettings.h"
#include "app/ui/export/settings/ExportQualityRow.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"

#include <QBoxLayout>

namespace kestrovane {

ExportVideoAdvancedRows::ExportVideoAdvancedRows(
    const std::shared_ptr<EditorViewModel>& viewModel, const ExportOutputSection::ManualEdit& onManualEdit, QWidget* parent)
    : QWidget(parent)
{
    auto* column = DS::column(0, this);
    m_resolution = ExportMotionSettings::resolutionMenu(viewModel, "exportSheet_videoResolution", onManualEdit);
    m_quality = ExportMotionSettings::qualitySlider(viewModel, &EditorExports::exportVideoQualityPercent, VideoExportDefaultField::videoQuality,
        "exportSheet_videoQuality", "Quality", onManualEdit);
    column->addWidget(m_resolution);
    column->addWidget(m_quality);
}

void ExportVideoAdvancedRows::refresh()
{
    m_resolution->refresh();
    m_quality->refresh();
}

ExportGIFAdvancedRows::ExportGIFAdvancedRows(
    const std::shared_ptr<EditorViewModel>& viewModel, const ExportOutputSection::ManualEdit& onManualEdit, QWidget* parent)
    : QWidget(parent)
{
    auto* column = DS::column(0, this);
    m_resolution = ExportMotionSettings::resolutionMenu(viewModel, "exportSheet_gifResolution", onManualEdit);
    m_smoothness = ExportMotionSettings::qualitySlider(viewModel, &EditorExports::exportGifQualityPercent, VideoExportDefaultField::gifQuality,
        "exportSheet_gifQuality", "Smoothness", onManualEdit);
    const std::weak_ptr<EditorViewModel> model = viewModel;
    m_loop = new ExportLoopRow({ [model] {
                                   auto live = model.lock();
                                   return live ? *live->exports().gifLoopMode() : GIFLoopMode::infinite;
                               },
        [model](GIFLoopMode mode) {
            if (auto live = model.lock())
                live->exports().gifLoopMode().set(mode);
        } });
    column->addWidget(m_resolution);
    column->addWidget(m_smoothness);
    column->addWidget(m_loop);
}

void ExportGIFAdvancedRows::refresh()
{
    m_resolution->refresh();
    m_smoothness->refresh();
    m_loop->refresh();
}

ExportVideoOutputSection::ExportVideoOutputSection(std::shared_ptr<EditorViewModel> viewModel, ManualEdit onManualEdit, QWidget* parent)
    : ExportOutputSection(std::move(viewModel))
{
    setParent(parent);
    setObjectName("exportSheet_videoOutput");
    addProfileCard("Preset",
        ExportMotionSettings::profileEntries<VideoExportProfile>(m_viewModel, "exportSheet_videoProfile_",
            [](const EditorExports& exports) { return exports.currentVideoExportProfile(); },
            ExportFormat::mp4,
            [](EditorExports& exports, VideoExportProfile profile) { exports.applyVideoExportProfile(profile); }, onManualEdit,
            { VideoExportDefaultField::resolution, VideoExportDefaultField::videoQuality }));
    m_rows = new ExportVideoAdvancedRows(m_viewModel, onManualEdit);
    m_advanced = new ExportAdvancedSection(m_viewModel->exports().currentVideoExportProfile() == VideoExportProfile::custom, "exportSheet_videoAdvanced", m_rows, this);
    layout()->addWidget(m_advanced);
}

void ExportVideoOutputSection::refresh()
{
    refreshProfileRows();
    m_rows->refresh();
    m_advanced->setCustom(m_viewModel->exports().currentVideoExportProfile() == VideoExportProfile::custom);
}

ExportGIFSettingsSection::ExportGIFSettingsSection(std::shared_ptr<EditorViewModel> viewModel, ManualEdit onManualEdit, QWidget* parent)
    : ExportOutputSection(std::move(viewModel))
{
    setParent(parent);
    setObjectName("exportSheet_gifOutput");
    addProfileCard("Preset",
        ExportMotionSettings::profileEntries<GIFExportProfile>(m_viewModel, "exportSheet_gifProfile_",
            [](const EditorExports& exports) { return exports.currentGIFExportProfile(); },
            ExportFormat::gif,
            [](EditorExports& exports, GIFExportProfile profile) { exports.applyGIFExportProfile(profile); }, onManualEdit,
            { VideoExportDefaultField::resolution, VideoExportDefaultField::gifQuality }));
    m_rows = new ExportGIFAdvancedRows(m_viewModel, onManualEdit);
    m_advanced = new ExportAdvancedSection(m_viewModel->exports().currentGIFExportProfile() == GIFExportProfile::custom, "exportSheet_gifAdvanced", m_rows, this);
    layout()->addWidget(m_advanced);
}

void ExportGIFSettingsSection::refresh()
{
    refreshProfileRows();
    m_rows->refresh();
    m_advanced->setCustom(m_viewModel->exports().currentGIFExportProfile() == GIFExportProfile::custom);
}

}
