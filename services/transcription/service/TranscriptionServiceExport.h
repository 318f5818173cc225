#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/ipc/ServiceConnection.h"

#include <memory>

namespace kestrovane {

class TranscriptionServiceEndpoint;

// The transcription endpoint as one connection exports it: each operation's arguments are decoded
// by their positions in the contract's interface before the endpoint sees them, and its replies and
// progress go back as payloads. An argument that does not decode ends the connection.
class TranscriptionServiceExport final : public ServiceExport {
public:
    explicit TranscriptionServiceExport(std::shared_ptr<TranscriptionServiceEndpoint>);

    void perform(const ServiceCall&) override;

private:
    std::shared_ptr<TranscriptionServiceEndpoint> m_endpoint;
    RemoteInterface m_interface;
};

}
