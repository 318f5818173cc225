#pragma once

#include "app/render/export/VideoExporter.h"
#include "app/storage/exports/VideoExporting.h"

#include <functional>
#include <memory>

namespace kestrovane {

// How the surfaces that hold exporters only through VideoExporting get them: a factory of video
// exporters on the given executor and pool, one exporter per call.
namespace VideoExporterAdapter {

using Factory = std::function<std::shared_ptr<VideoExporting>()>;

Factory factory(VideoExporter::Services = {});

}

}
