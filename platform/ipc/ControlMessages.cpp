#include "platform/ipc/ControlMessages.h"

#include "platform/fs/PosixError.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace kestrovane {

void ControlMessages::sendDescriptor(int control, int descriptor)
{
    char byte = 'c';
    iovec data { &byte, 1 };
    alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] {};
    msghdr message {};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = space;
    message.msg_controllen = sizeof(space);
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    while (::sendmsg(control, &message, MSG_NOSIGNAL) < 0) {
        if (errno != EINTR)
            throw PosixError(errno, "sendmsg");
    }
}

std::optional<FileDescriptor> ControlMessages::receiveDescriptor(int control)
{
    while (true) {
        char byte = 0;
        iovec data { &byte, 1 };
        // Room for a few, so that a sender passing more than one cannot leave any open here.
        alignas(cmsghdr) char space[CMSG_SPACE(4 * sizeof(int))] {};
        msghdr message {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = space;
        message.msg_controllen = sizeof(space);
        const ssize_t received = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError(errno, "recvmsg");
        }
        if (received == 0)
            return std::nullopt;
        std::optional<FileDescriptor> first;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t index = 0; index < count; ++index) {
                int descriptor = -1;
                std::memcpy(&descriptor, CMSG_DATA(header) + index * sizeof(int), sizeof(int));
                FileDescriptor owned(descriptor);
                if (!first)
                    first = std::move(owned);
            }
        }
        if (first)
            return first;
    }
}

}
