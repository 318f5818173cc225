#pragma once

#include "platform/error/Error.h"

#include <QByteArray>
#include <QImage>
#include <QUuid>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// Why a picked file could not be attached: it is no image we can decode within bounds or encode again
// (`unsupportedImage`), or its PNG form is above the limit (`tooLarge`).
class FeedbackAttachmentError : public Error {
public:
    enum class Code { unsupportedImage, tooLarge };
    explicit FeedbackAttachmentError(Code);
    Code errorCode() const noexcept { return m_code; }
    bool operator==(const FeedbackAttachmentError& other) const { return m_code == other.m_code; }

private:
    Code m_code;
};

// What loading an attachment may cost: the decoded pixels, the decoder's allocation and the PNG sent.
struct FeedbackAttachmentLimits {
    int maximumSide = 1600;
    std::size_t maximumPNGBytes = 3'000'000;
    // A small file can declare an enormous image; refused before anything is decoded.
    std::int64_t maximumSourcePixels = 100'000'000;
    int allocationLimitMegabytes = 512;
};

// One image attached to a feedback message: the picked file converted to PNG, scaled down to at most
// 1600 pixels on its longer side, with its thumbnail and the file's name.
struct FeedbackAttachment {
    using Limits = FeedbackAttachmentLimits;

    QUuid id;
    // Shown as plain text and used unchanged in the remove button's accessible name.
    std::string fileName;
    // The PNG bytes, never the picked file's own.
    QByteArray data;
    QImage thumbnail;

    // Reads, scales and converts the file; throws FeedbackAttachmentError. Nothing remains from a failed load.
    static FeedbackAttachment image(const std::filesystem::path& from, const Limits& = {});
    // The PNG's length as a decimal file size ("1.2 MB").
    std::string formattedSize() const;

    // Each side times min(maximumSide / longer side, 1), rounded half away from zero, at least 1.
    static QSize targetSize(QSize source, int maximumSide);

private:
    static std::optional<QByteArray> pngData(const QImage&);
};

}
