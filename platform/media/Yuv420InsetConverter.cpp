#include "platform/media/Yuv420InsetConverter.h"

#include "platform/media/ScalerColorDetails.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace kestrovane {

Yuv420InsetConverter::~Yuv420InsetConverter()
{
    sws_freeContext(m_scaler);
}

bool Yuv420InsetConverter::converts(const Yuv420Inset& inset)
{
    return !inset.isEmpty() && !inset.shiftedColumns && !inset.shiftedRows && inset.width % 16 == 0 && inset.height % 2 == 0 && inset.planes[0]
        && inset.planes[1] && inset.planes[2];
}

bool Yuv420InsetConverter::convert(const Yuv420Inset& inset, std::uint8_t* bgra, std::size_t bytesPerRow)
{
    if (!converts(inset) || !bgra)
        return false;
    SwsContext* cached = sws_getCachedContext(m_scaler, inset.width, inset.height, AV_PIX_FMT_YUV420P, inset.width, inset.height, AV_PIX_FMT_BGRA,
        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!cached)
        return false;
    // The matrix and range are told again only to a new context.
    if (cached != m_scaler)
        applySourceColorDetails(cached, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG);
    m_scaler = cached;
    const std::uint8_t* planes[4] = { inset.planes[0], inset.planes[1], inset.planes[2], nullptr };
    const int strides[4] = { inset.strides[0], inset.strides[1], inset.strides[2], 0 };
    std::uint8_t* target[4] = { bgra, nullptr, nullptr, nullptr };
    const int targetStrides[4] = { static_cast<int>(bytesPerRow), 0, 0, 0 };
    return sws_scale(cached, planes, strides, 0, inset.height, target, targetStrides) == inset.height;
}

}
