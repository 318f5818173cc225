#include "platform/capture/ContentSharingPicker.h"

namespace kestrovane {

namespace {

// Nothing on X11 can show a system chooser, so nothing is ever reported.
class X11ContentSharingPicker final : public ContentSharingPicker {
public:
    void setConfiguration(Configuration) override { }
    void addObserver(Observer) override { }
};

}

std::shared_ptr<ContentSharingPicker> ContentSharingPicker::system()
{
    static const std::shared_ptr<ContentSharingPicker> shared = std::make_shared<X11ContentSharingPicker>();
    return shared;
}

}
