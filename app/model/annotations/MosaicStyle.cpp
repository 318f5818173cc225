#include "app/model/annotations/MosaicStyle.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

std::string localizedName(MosaicStyle style)
{
    const auto& localizer = Localizer::shared();
    switch (style) {
    case MosaicStyle::pixelate:
        break;
    case MosaicStyle::blur:
        return localizer.localizedString("mosaicStyle.blur", "Blur");
    }
    return localizer.localizedString("mosaicStyle.pixelate", "Pixelate");
}

}
