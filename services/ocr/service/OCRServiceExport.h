#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/ipc/ServiceConnection.h"
#include "services/ocr/service/OCRService.h"

#include <memory>

namespace kestrovane {

// An OCRService as one connection exports it: the request is decoded by its position in the
// service's interface before the service sees it, so a request that does not decode never reaches
// recognition (it ends the connection), and the reply goes back as a payload. Each call runs to its
// end on the connection's reader thread: a connection's calls are answered in order, and calls on
// different connections run side by side.
class OCRServiceExport final : public ServiceExport {
public:
    explicit OCRServiceExport(std::unique_ptr<OCRService>);

    void perform(const ServiceCall&) override;

private:
    std::unique_ptr<OCRService> m_service;
    RemoteInterface m_interface;
};

}
