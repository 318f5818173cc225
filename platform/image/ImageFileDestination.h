#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>

class QFile;

namespace kestrovane {

// The still-image file types we write.
enum class ImageFileType { png, jpeg };

// What a still-image file records besides its pixels: the resolution in dots per inch on each axis
// and, for a lossy type, the compression quality from 0 (smallest) to 1 (best).
struct ImageDestinationProperties {
    double dpiWidth = 72;
    double dpiHeight = 72;
    std::optional<double> lossyCompressionQuality;

    bool operator==(const ImageDestinationProperties&) const = default;
};

// One PNG or JPEG picture written with Qt's image writer into a file. The resolution is stored as
// dots per metre (PNG pHYs, JFIF density); a JPEG holds no alpha, so its translucent pixels are
// flattened over white.
class ImageFileDestination {
public:
    // None when the file cannot be opened for writing.
    static std::unique_ptr<ImageFileDestination> create(const std::filesystem::path&, ImageFileType);
    ~ImageFileDestination();
    ImageFileDestination(const ImageFileDestination&) = delete;
    ImageFileDestination& operator=(const ImageFileDestination&) = delete;

    // Writes the one picture and closes the file, once; false when the picture is null or any write
    // fails, and for every later call.
    bool addImageAndFinalize(const QImage&, const ImageDestinationProperties&);

    // round(dpi / 0.0254), held within what the file formats can store; 1 for a resolution that is
    // not a positive number.
    static int dotsPerMeter(double dpi);
    // Qt's quality percent: round(clamp(quality, 0, 1) × 100), with 85 for a quality that is not a
    // number.
    static int jpegQualityPercent(double quality);

private:
    ImageFileDestination(std::unique_ptr<QFile>, ImageFileType);

    std::unique_ptr<QFile> m_file;
    ImageFileType m_type;
    bool m_finalized = false;
};

}
