#pragma once

#include <functional>
#include <string>

namespace kestrovane {

// The desktop's way to a mail application: whether one is set to open mailto links, and opening one.
class MailtoHandler {
public:
    virtual ~MailtoHandler() = default;
    virtual bool hasHandler() const = 0;
    // Whether the desktop took the link.
    virtual bool open(const std::string& url) = 0;

    // xdg-mime's default handler for x-scheme-handler/mailto (asked with a fixed argument list, at most
    // 2 seconds; its answer is only checked for being there, never run), opened by the desktop services.
    static MailtoHandler& desktop();
};

}
