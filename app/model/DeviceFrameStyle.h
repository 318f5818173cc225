#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

enum class DeviceFrameStyle { none, macBook, macBookFlat, iPad, iPadFlat, iPhone, iPhoneFlat, browserLight, browserDark, desktopLight, desktopDark };

enum class DeviceFrameContentFit { fill, fit };

enum class DeviceFrameOrientation { automatic, portrait, landscape };

enum class DeviceFrameTilt { none, left, right };

template<>
struct EnumRawValues<DeviceFrameStyle> {
    static constexpr std::string_view typeName = "DeviceFrameStyle";
    static constexpr RawValueCase<DeviceFrameStyle> cases[] = {
        { DeviceFrameStyle::none, "none" },
        { DeviceFrameStyle::macBook, "macBook" },
        { DeviceFrameStyle::macBookFlat, "macBookFlat" },
        { DeviceFrameStyle::iPad, "iPad" },
        { DeviceFrameStyle::iPadFlat, "iPadFlat" },
        { DeviceFrameStyle::iPhone, "iPhone" },
        { DeviceFrameStyle::iPhoneFlat, "iPhoneFlat" },
        { DeviceFrameStyle::browserLight, "browserLight" },
        { DeviceFrameStyle::browserDark, "browserDark" },
        { DeviceFrameStyle::desktopLight, "desktopLight" },
        { DeviceFrameStyle::desktopDark, "desktopDark" },
    };
};

template<>
struct EnumRawValues<DeviceFrameContentFit> {
    static constexpr std::string_view typeName = "DeviceFrameContentFit";
    static constexpr RawValueCase<DeviceFrameContentFit> cases[] = {
        { DeviceFrameContentFit::fill, "fill" },
        { DeviceFrameContentFit::fit, "fit" },
    };
};

template<>
struct EnumRawValues<DeviceFrameOrientation> {
    static constexpr std::string_view typeName = "DeviceFrameOrientation";
    static constexpr RawValueCase<DeviceFrameOrientation> cases[] = {
        { DeviceFrameOrientation::automatic, "automatic" },
        { DeviceFrameOrientation::portrait, "portrait" },
        { DeviceFrameOrientation::landscape, "landscape" },
    };
};

template<>
struct EnumRawValues<DeviceFrameTilt> {
    static constexpr std::string_view typeName = "DeviceFrameTilt";
    static constexpr RawValueCase<DeviceFrameTilt> cases[] = {
        { DeviceFrameTilt::none, "none" },
        { DeviceFrameTilt::left, "left" },
        { DeviceFrameTilt::right, "right" },
    };
};

}
