#pragma once

#include "platform/json/EnumRawValues.h"

#include <string_view>

namespace kestrovane {

// Read on its own, each of these enumerations takes any unrecognised string as its first case
// (`none`, `fill`, `automatic`, `none`); only a value that is not a string fails.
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
    static constexpr DeviceFrameStyle decodingFallback = DeviceFrameStyle::none;
};

template<>
struct EnumRawValues<DeviceFrameContentFit> {
    static constexpr std::string_view typeName = "DeviceFrameContentFit";
    static constexpr RawValueCase<DeviceFrameContentFit> cases[] = {
        { DeviceFrameContentFit::fill, "fill" },
        { DeviceFrameContentFit::fit, "fit" },
    };
    static constexpr DeviceFrameContentFit decodingFallback = DeviceFrameContentFit::fill;
};

template<>
struct EnumRawValues<DeviceFrameOrientation> {
    static constexpr std::string_view typeName = "DeviceFrameOrientation";
    static constexpr RawValueCase<DeviceFrameOrientation> cases[] = {
        { DeviceFrameOrientation::automatic, "automatic" },
        { DeviceFrameOrientation::portrait, "portrait" },
        { DeviceFrameOrientation::landscape, "landscape" },
    };
    static constexpr DeviceFrameOrientation decodingFallback = DeviceFrameOrientation::automatic;
};

template<>
struct EnumRawValues<DeviceFrameTilt> {
    static constexpr std::string_view typeName = "DeviceFrameTilt";
    static constexpr RawValueCase<DeviceFrameTilt> cases[] = {
        { DeviceFrameTilt::none, "none" },
        { DeviceFrameTilt::left, "left" },
        { DeviceFrameTilt::right, "right" },
    };
    static constexpr DeviceFrameTilt decodingFallback = DeviceFrameTilt::none;
};

}
