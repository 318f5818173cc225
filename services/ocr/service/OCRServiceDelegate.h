#pragma once

#include "platform/ipc/ServiceConnection.h"
#include "services/ocr/service/TextRecognizer.h"

#include <memory>

namespace kestrovane {

// The text-recognition service's listener delegate: every connection is accepted (only the
// application that started the service can reach it) and exports an OCRService of its own, whose
// calls run on the connection's reader thread, so calls on different connections run side by side.
class OCRServiceDelegate {
public:
    explicit OCRServiceDelegate(std::shared_ptr<const TextRecognizer>);

    bool shouldAcceptNewConnection(ServiceConnection&) const;

    // The service process: serves the connections its launcher hands over on descriptor 3 until the
    // control socket closes; then the process ends.
    [[noreturn]] static void serve(std::shared_ptr<const TextRecognizer>);

private:
    std::shared_ptr<const TextRecognizer> m_recognizer;
};

}
