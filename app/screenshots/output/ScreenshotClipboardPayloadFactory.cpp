#include "app/screenshots/output/ScreenshotClipboardPayloadFactory.h"

#include "app/editor/export/clipboard/TemporaryClipboardCleanup.h"
#include "app/model/project/ScreenshotFilenameFactory.h"
#include "app/screenshots/output/ScreenshotClipboardError.h"
#include "app/screenshots/stack/PreviewSourceImage.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/FileSystem.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/fs/TemporaryClipboardFolder.h"
#include "platform/image/ImageEncoding.h"
#include "platform/uuid/Uuid.h"

#include <QColorSpace>

#include <cmath>
#include <fcntl.h>

namespace kestrovane::ScreenshotClipboardPayloadFactory {

namespace {

void requireReady(SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
}

// Into a private temporary name, then renamed to a name that must be free: a receiver reading the
// file never sees it half written, and nothing already there is replaced.
void writeNewFile(FileSystem& fileSystem, int folder, const std::string& name, const std::string& bytes)
{
    const std::string temporary = "." + Uuid::random().string() + ".partial";
    try {
        {
            FileDescriptor file = fileSystem.openAt(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            fileSystem.write(file.get(), bytes);
        }
        fileSystem.moveNoReplace(folder, temporary, folder, name);
    } catch (const std::exception&) {
        try {
            fileSystem.unlinkAt(folder, temporary);
        } catch (const PosixError&) {
        }
        throw ScreenshotClipboardError::writeFailed();
    }
}

}

QImage renderedInSrgb(const QImage& image)
{
    QImage rendered = image.convertToFormat(QImage::Format_RGBA8888);
    if (rendered.isNull())
        return image;
    if (rendered.colorSpace().isValid() && rendered.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        QImage converted = rendered.convertedToColorSpace(QColorSpace::SRgb);
        if (converted.isNull())
            return image;
        rendered = converted.convertToFormat(QImage::Format_RGBA8888);
    }
    if (rendered.isNull())
        return image;
    rendered.setColorSpace(QColorSpace::SRgb);
    return rendered;
}

ResolvedImage resolveSourcePreferredImage(const QImage& fallback, const std::optional<Url>& sourceImageURL)
{
    if (sourceImageURL) {
        if (const auto decoded = PreviewSourceImage::decodedFile(*sourceImageURL)) {
            const auto path = sourceImageURL->localFilePath();
            return { *decoded, path ? ScreenshotTransparentTrimCacheKey::sourceImage(*path, *decoded) : std::nullopt };
        }
    }
    return { fallback, std::nullopt };
}

QImage trimmed(const ResolvedImage& resolved)
{
    QImage image = trimTransparentBorder(resolved.image, resolved.trimCacheKey);
    if (image.width() < 1 || image.height() < 1)
        throw HandledDiagnostics::LocalError::pasteboardWriteFailed();
    return image;
}

double dpi(double sourcePixelScale)
{
    return std::isfinite(sourcePixelScale) ? 72 * std::max(sourcePixelScale, 1.0) : 72;
}

EditorClipboardPayload make(const QImage& trimmedImage, const Request& request)
{
    requireReady(request.lease);
    const QImage rendered = renderedInSrgb(trimmedImage);
    requireReady(request.lease);

    FileSystem& fileSystem = FileSystem::real();
    // A folder that cannot be made private is no place for the copy; the user hears which folder it was,
    // since only they can put it right.
    std::optional<TemporaryClipboardFolder::Opened> opened;
    try {
        opened = TemporaryClipboardFolder::open(fileSystem, request.temporaryDirectory);
    } catch (const ScratchDirectoryError& refused) {
        throw ScreenshotClipboardError::folderRefused(errorDescription(refused));
    } catch (const PosixError&) {
        throw ScreenshotClipboardError::writeFailed();
    }
    auto& folder = *opened;
    kestrovane::cleanupTemporaryClipboardFiles(fileSystem, folder.descriptor.get(), request.now, maxAge, maxFileCount, request.lease);
    std::optional<std::string> candidate;
    if (request.filenameBase)
        candidate = ScreenshotFilenameFactory::sanitizedCandidate(*request.filenameBase);
    const std::string base = candidate.value_or(ScreenshotFilenameFactory::standardDefaultBase(request.now));
    const auto file = ScreenshotFilenameFactory::uniqueURL(folder.path / (base + ".png"), fileSystem);

    const double resolution = dpi(request.sourcePixelScale);
    auto png = encodedPng(rendered, ImageDestinationProperties { .dpiWidth = resolution, .dpiHeight = resolution });
    if (!png || png->empty())
        throw ScreenshotClipboardError::couldNotCreatePayload();
    auto tiff = encodedTiff(rendered);
    if (!tiff || tiff->empty())
        throw ScreenshotClipboardError::couldNotCreatePayload();
    writeNewFile(fileSystem, folder.descriptor.get(), file.filename().string(), *png);
    return { file, std::move(*png), std::move(*tiff) };
}

}
