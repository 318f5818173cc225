#pragma once

#include "platform/error/Error.h"

#include <QSize>
#include <string>

namespace kestrovane {

// Why a picture file was not decoded. The claimed size is the one the file's header gives, when it
// gives one; `format` is the reader's name for the file's format ("png", "jpeg", "bmp", ...).
class ImageDecodeError : public Error {
public:
    enum class Code {
        // No reader knows the file's format.
        notAPicture,
        // The header or the data cannot be read as the format says, or the data cannot hold what the
        // header claims.
        damaged,
        // The file ends before its picture does.
        incomplete,
        // Larger than any picture decoded here: see largestSide and largestPixelCount.
        tooLarge,
        // A format that is decoded whole only, at a size above what the caller allows.
        tooLargeForFormat,
    };

    // No picture with a side above this is decoded (the PNG library's own limit on rows and columns).
    static constexpr std::int64_t largestSide = 1'000'000;
    static constexpr std::int64_t largestPixelCount = 1'000'000'000;

    explicit ImageDecodeError(Code, QSize claimedSize = {}, std::string format = {});

    Code imageCode() const noexcept { return m_imageCode; }
    QSize claimedSize() const noexcept { return m_claimedSize; }
    const std::string& format() const noexcept { return m_format; }

private:
    Code m_imageCode;
    QSize m_claimedSize;
    std::string m_format;
};

}
