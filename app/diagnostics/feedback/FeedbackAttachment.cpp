#include "app/diagnostics/feedback/FeedbackAttachment.h"

#include "platform/text/ByteCountFormatter.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

const char* codeName(FeedbackAttachmentError::Code code)
{
    return code == FeedbackAttachmentError::Code::tooLarge ? "tooLarge" : "unsupportedImage";
}

const char* messageOf(FeedbackAttachmentError::Code code)
{
    return code == FeedbackAttachmentError::Code::tooLarge ? "Attachments can be up to 3 MB total." : "That image couldn’t be attached.";
}

[[noreturn]] void refuse(FeedbackAttachmentError::Code code)
{
    throw FeedbackAttachmentError(code);
}

int scaledSide(int side, double scale)
{
    return std::max(1, static_cast<int>(std::lround(side * scale)));
}

// Decodes the file at no more than the target size where the format can (JPEG decodes scaled), under
// the reader's allocation limit; none when it is no image or its header claims too many pixels.
QImage readBounded(const std::filesystem::path& from, const FeedbackAttachment::Limits& limits)
{
    QImageReader reader(QString::fromStdString(from.string()));
    reader.setAllocationLimit(limits.allocationLimitMegabytes);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() <= 0 || declared.height() <= 0)
        return {};
    if (static_cast<std::int64_t>(declared.width()) * declared.height() > limits.maximumSourcePixels)
        return {};
    const QSize target = FeedbackAttachment::targetSize(declared, limits.maximumSide);
    if (target != declared && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGBA8888);
}

}

FeedbackAttachmentError::FeedbackAttachmentError(Code code)
    : Error(codeName(code), messageOf(code))
    , m_code(code)
{
}

QSize FeedbackAttachment::targetSize(QSize source, int maximumSide)
{
    const int longer = std::max(source.width(), source.height());
    const double scale = longer > 0 ? std::min(static_cast<double>(maximumSide) / longer, 1.0) : 1.0;
    return { scaledSide(source.width(), scale), scaledSide(source.height(), scale) };
}

FeedbackAttachment FeedbackAttachment::image(const std::filesystem::path& from, const Limits& limits)
{
    const QImage image = readBounded(from, limits);
    if (image.isNull())
        refuse(FeedbackAttachmentError::Code::unsupportedImage);
    std::optional<QByteArray> png = pngData(image);
    if (!png)
        refuse(FeedbackAttachmentError::Code::unsupportedImage);
    if (static_cast<std::size_t>(png->size()) > limits.maximumPNGBytes)
        refuse(FeedbackAttachmentError::Code::tooLarge);
    QImage thumbnail = QImage::fromData(*png, "PNG");
    if (thumbnail.isNull())
        thumbnail = image;
    return FeedbackAttachment {
        .id = QUuid::createUuid(),
        .fileName = from.filename().string(),
        .data = std::move(*png),
        .thumbnail = std::move(thumbnail),
    };
}

std::optional<QByteArray> FeedbackAttachment::pngData(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

std::string FeedbackAttachment::formattedSize() const
{
    return ByteCountFormatter {}.text(data.size());
}

}
