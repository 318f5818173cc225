#include "app/ui/export/ExportView.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/export/ExportScreenshotThumbnail.h"
#include "app/ui/export/ExportSheetController.h"
#include "platform/exec/MainExecutor.h"

#include <QPointer>

namespace kestrovane {

void ExportView::generateScreenshotThumbnail(Size maxPixelSize)
{
    auto& model = *m_viewModel;
    // Without a decoded picture nothing is asked for, and a render already running goes on.
    const auto source = *model.sourceImage;
    if (!source)
        return;
    auto& state = m_controller->runState();
    const auto request = ++state.thumbnailGeneration;
    auto thumbnail = std::make_shared<ExportScreenshotThumbnail>(ExportScreenshotThumbnail {
        .project = *model.project,
        .sourceImage = source,
        .mosaicRegions = *model.annotations().mosaicRegions(),
        .mosaicBlockSize = *model.annotations().mosaicBlockSize(),
        .mosaicStyle = *model.annotations().mosaicStyle(),
        .preset = *model.look().exportPreset(),
        .maxPixelSize = maxPixelSize,
    });
    if (m_controller->thumbnailTask)
        m_controller->thumbnailTask->request_stop();
    std::stop_source task;
    m_controller->thumbnailTask = task;

    const auto& services = model.services();
    MainExecutor* main = services.mainExecutor ? services.mainExecutor : &MainExecutor::shared();
    QPointer<ExportView> sheet(this);
    auto work = [thumbnail, stop = task.get_token(), main, sheet, request] {
        auto image = thumbnail->render(stop);
        if (!image)
            return;
        auto picture = std::make_shared<const QImage>(std::move(*image));
        main->post([sheet, request, picture = std::move(picture)] {
            if (sheet)
                sheet->deliverScreenshotThumbnail(request, picture);
        });
    };
    if (services.runInBackground)
        services.runInBackground(std::move(work));
    else
        work();
}

void ExportView::deliverScreenshotThumbnail(std::uint64_t request, std::shared_ptr<const QImage> picture)
{
    auto& state = m_controller->runState();
    if (state.thumbnailGeneration != request)
        return;
    state.thumbnailImage = std::move(picture);
    m_controller->thumbnailTask.reset();
    m_controller->runStateChanged();
}

}
