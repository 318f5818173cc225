#include "fuzz/FuzzCheck.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/ipc/ControlMessages.h"
#include "platform/ipc/ServiceFrame.h"
#include "services/ocr/contract/OCRImageRequest.h"
#include "services/ocr/contract/OCRServicePayload.h"
#include "services/ocr/contract/OCRTextRecognitionResponse.h"
#include "services/transcription/contract/TranscriptionJobReply.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "services/transcription/contract/TranscriptionModelValidationReply.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"

#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrovane;

namespace {

struct SocketPair {
    FileDescriptor writer;
    FileDescriptor reader;
};

SocketPair socketPair()
{
    int ends[2] = { -1, -1 };
    fuzz::require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0, "a socket pair opens");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

// Whatever a frame holds reaches the payload decoders of both services with the classes each admits
// in production: the requests a service reads, and the replies the application reads.
void decodePayloads(const nlohmann::json& value)
{
    static const RemoteInterface ocr = OCRServicePayload::makeInterface();
    static const RemoteInterface transcription = TranscriptionServiceContract::makeInterface();
    const std::string containsText(OCRServicePayload::containsTextSelector);
    const std::string startJob(TranscriptionServiceContract::startJobSelector);
    const std::string validateModel(TranscriptionServiceContract::validateModelSelector);
    if (auto request = fuzz::readOrNothing([&] { return OCRImageRequest::decode(value, ocr.classes({ containsText, 0, false })); }))
        fuzz::require(OCRImageRequest::decode(nlohmann::json::parse(request->encode().dump()), ocr.classes({ containsText, 0, false })) == *request,
            "an image request reads back as written");
    (void)fuzz::readOrNothing([&] { return OCRTextRecognitionResponse::decode(value, ocr.classes({ containsText, 0, true })); });
    if (auto request = fuzz::readOrNothing([&] { return TranscriptionJobRequest::decode(value, transcription.classes({ startJob, 0, false })); }))
        fuzz::require(TranscriptionJobRequest::decode(nlohmann::json::parse(request->encode().dump()), transcription.classes({ startJob, 0, false })) == *request,
            "a job request reads back as written");
    (void)fuzz::readOrNothing([&] { return TranscriptionJobReply::decode(value, transcription.classes({ startJob, 0, true })); });
    (void)fuzz::readOrNothing([&] { return TranscriptionModelValidationReply::decode(value, transcription.classes({ validateModel, 0, true })); });
}

}

// The bytes a service or the application reads from its peer on a service link: length-prefixed JSON
// frames, and on a control socket, messages that should carry a descriptor.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        auto link = socketPair();
        fuzz::require(::write(link.writer.get(), data, size) == static_cast<ssize_t>(size), "the input fits in the socket's buffer");
        link.writer.reset();
        for (;;) {
            const auto frame = fuzz::readOrNothing([&] { return ServiceFrame::read(link.reader.get()); });
            if (!frame || !*frame)
                break;
            decodePayloads(**frame);
        }
    }
    if (size > 0) {
        auto control = socketPair();
        fuzz::require(::send(control.writer.get(), data, size, 0) == static_cast<ssize_t>(size), "the message fits in the socket's buffer");
        control.writer.reset();
        const auto received = fuzz::readOrNothing([&] { return ControlMessages::receiveDescriptor(control.reader.get()); });
        fuzz::require(!received || !*received, "bytes without a descriptor hand over none");
    }
    return 0;
}
