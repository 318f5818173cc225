#include "app/render/export/VideoExporterAdapter.h"

namespace kestrovane::VideoExporterAdapter {

Factory factory(VideoExporter::Services services)
{
    return [services = std::move(services)] { return std::make_shared<VideoExporter>(services); };
}

}
