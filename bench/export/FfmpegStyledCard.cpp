#include "bench/export/FfmpegStyledCard.h"

#include "bench/export/ExportBenchSupport.h"

#include "app/model/recording/CursorRecording.h"
#include "platform/image/ImageFormat.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kestrovane::bench {

namespace {

// The frame our compositor makes at `time` from a source picture of one colour, as plain ARGB.
QImage composedOver(const ExportFrameCompositor::FrameRenderResources& resources, QSize sourceSize, QRgb colour, double time)
{
    QImage source(sourceSize, imagePixelFormat);
    source.fill(colour);
    QImage output(static_cast<int>(resources.renderSize.width), static_cast<int>(resources.renderSize.height), imagePixelFormat);
    output.fill(Qt::transparent);
    ExportFrameCompositor::renderProcessedVideoFrame(ExtentImage(source).markedOpaque(), time, time, time, resources, output);
    return output.convertToFormat(QImage::Format_ARGB32);
}

// The layer that was laid over what lies under it, within `area`: composed once over a black and once
// over a white underneath (`overBlack` over `underBlack`, `overWhite` over `underWhite`), a pixel's
// alpha is the share of the underneath that does not show through, and its colour what the layer adds.
// Where the two underneaths hardly differ, nothing can be told, and the layer is left clear.
QImage layerBetween(const QImage& overBlack, const QImage& overWhite, const QImage& underBlack, const QImage& underWhite, const QRect& area)
{
    QImage layer(area.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    const auto channels = [](QRgb pixel) { return std::array<int, 3> { qRed(pixel), qGreen(pixel), qBlue(pixel) }; };
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const QPoint at = area.topLeft() + QPoint(x, y);
            const auto outB = channels(overBlack.pixel(at));
            const auto outW = channels(overWhite.pixel(at));
            const auto underB = channels(underBlack.pixel(at));
            const auto underW = channels(underWhite.pixel(at));
            int shown = 0;
            int span = 0;
            for (int c = 0; c < 3; ++c) {
                shown += outW[c] - outB[c];
                span += underW[c] - underB[c];
            }
            if (span < 3 * 16)
                continue;
            const double alpha = std::clamp(1.0 - static_cast<double>(shown) / span, 0.0, 1.0);
            if (alpha <= 0)
                continue;
            std::array<int, 3> colour {};
            for (int c = 0; c < 3; ++c)
                colour[c] = std::clamp(static_cast<int>(std::lround((outB[c] - (1 - alpha) * underB[c]) / alpha)), 0, 255);
            layer.setPixel(x, y, qRgba(colour[0], colour[1], colour[2], static_cast<int>(std::lround(alpha * 255))));
        }
    }
    return layer;
}

void save(const QImage& image, const std::filesystem::path& path)
{
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write " + path.string());
}

}

FfmpegStyledCard FfmpegStyledCard::make(const ExportFrameCompositor::FrameRenderResources& card,
    const ExportFrameCompositor::FrameRenderResources& underTheCursor, QSize sourceSize, int frames, const std::filesystem::path& folder)
{
    const auto placed = ExportFrameCompositor::placedSourceRect(card, sourceSize);
    const auto& recording = underTheCursor.cursor.cursorRecording;
    if (!placed || !recording)
        throw std::runtime_error("the card is not placed on whole pixels, or has no pointer");
    FfmpegStyledCard made;
    made.frameImage = folder / "styled-card-frame.png";
    made.pointerImage = folder / "styled-card-pointer.png";
    made.pointerCommands = folder / "styled-card-pointer.txt";

    // The frame: the card composed over a black and a white picture, against those pictures.
    const auto uniform = [](QSize size, QRgb colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QImage cardOverBlack = composedOver(card, sourceSize, black, 0);
    const QImage cardOverWhite = composedOver(card, sourceSize, white, 0);
    save(layerBetween(cardOverBlack, cardOverWhite, uniform(cardOverBlack.size(), black), uniform(cardOverBlack.size(), white), cardOverBlack.rect()),
        made.frameImage);

    // The pointer: at rest between two moves, composed over the same two pictures, against the card
    // alone, within the pixels where it changed them.
    constexpr double restingAt = 1.9;
    const QImage pointerOverBlack = composedOver(underTheCursor, sourceSize, black, restingAt);
    const QImage pointerOverWhite = composedOver(underTheCursor, sourceSize, white, restingAt);
    QRect drawn;
    for (int y = 0; y < cardOverBlack.height(); ++y) {
        for (int x = 0; x < cardOverBlack.width(); ++x) {
            if (pointerOverBlack.pixel(x, y) != cardOverBlack.pixel(x, y) || pointerOverWhite.pixel(x, y) != cardOverWhite.pixel(x, y))
                drawn |= QRect(x, y, 1, 1);
        }
    }
    if (drawn.isEmpty()) {
        requirePointerArtwork();
        throw std::runtime_error("the pointer was not drawn at 1.9 s, where the recording's pointer rests on the card");
    }
    save(layerBetween(pointerOverBlack, pointerOverWhite, cardOverBlack, cardOverWhite, drawn), made.pointerImage);

    // Where the pointer's picture goes for a pointer at a place on the card.
    const auto onCard = [&](double time) {
        const auto position = CursorRecording::interpolatedRawPosition(recording->samples(), time);
        if (!position)
            throw std::runtime_error("no pointer at a frame's time");
        return QPointF(placed->left() + position->x * placed->width(), placed->top() + position->y * placed->height());
    };
    const QPointF offset = QPointF(drawn.topLeft()) - onCard(restingAt);
    std::ofstream commands(made.pointerCommands);
    for (int frame = 0; frame < frames; ++frame) {
        const double time = frame / 60.0;
        const QPoint at = (onCard(time) + offset).toPoint();
        // Sent as the frame due at `time` comes, a little before it so that rounding cannot miss it.
        char line[128];
        std::snprintf(line, sizeof line, "%.6f overlay@pointer x %d, overlay@pointer y %d;\n", std::max(0.0, time - 0.25 / 60), at.x(), at.y());
        commands << line;
    }
    if (!commands.flush())
        throw std::runtime_error("cannot write " + made.pointerCommands.string());

    made.filterGraph = "[0:v]sendcmd=f=" + made.pointerCommands.string() + ",scale=" + std::to_string(placed->width()) + ":"
        + std::to_string(placed->height()) + ":flags=bilinear,pad=" + std::to_string(cardOverBlack.width()) + ":" + std::to_string(cardOverBlack.height())
        + ":" + std::to_string(placed->left()) + ":" + std::to_string(placed->top()) + "[card];[card][1:v]overlay[framed];[framed][2:v]overlay@pointer[styled]";
    return made;
}

}
