#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane {

// One decoded picture file: its standardized path, its size in bytes and modification time (seconds
// since 2001-01-01 00:00:00 UTC) as they were when it was read, and the decoded size. Any rewrite of
// the file changes the key.
struct ScreenshotTransparentTrimCacheKey {
    std::string sourcePath;
    std::int64_t fileSize = 0;
    double modifiedAt = 0;
    int width = 0;
    int height = 0;

    // The key of a picture decoded from the file; none when the file's size or time cannot be read.
    static std::optional<ScreenshotTransparentTrimCacheKey> sourceImage(const std::filesystem::path&, const QImage&);

    bool operator==(const ScreenshotTransparentTrimCacheKey&) const = default;
};

// The picture without its fully transparent outer rows and columns. Pictures without alpha, without
// size, fully transparent ones, and any trim asked to stop (checked at the start, after drawing and
// before every 32nd row) come back unchanged. With a key, the crop found is kept in a small
// process-wide cache (32 keys, first in first out), so an unchanged file is scanned once. Safe to call
// from any thread.
QImage trimTransparentBorder(const QImage&, const std::optional<ScreenshotTransparentTrimCacheKey>& = std::nullopt, std::stop_token = {});

// The picture itself when the rectangle covers it whole, else its part within the rectangle (the
// picture itself when that part cannot be copied).
QImage applyTransparentTrimCrop(const QImage&, const QRect&);

}

template<>
struct std::hash<kestrovane::ScreenshotTransparentTrimCacheKey> {
    std::size_t operator()(const kestrovane::ScreenshotTransparentTrimCacheKey&) const noexcept;
};
