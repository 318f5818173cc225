#include "app/storage/drafts/EditDraftStillEncoder.h"

#include "platform/image/ImageEncoding.h"

#include <QImage>

namespace kestrovane::EditDraftStillEncoder {

EncodingError::EncodingError()
    : Error("editDraft.stillEncodingFailed", "The edited image could not be encoded as PNG.")
{
}

EncodingError EncodingError::failed()
{
    return EncodingError();
}

std::string pngData(const QImage& image)
{
    auto png = encodedPng(image);
    if (!png)
        throw EncodingError::failed();
    return std::move(*png);
}

}
