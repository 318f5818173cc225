#include "app/ui/editor/timeline/SplitModeCursor.h"

#include "platform/image/ImageResource.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <cmath>
#include <filesystem>

namespace kestrovane::SplitModeCursor {

namespace {

double applicationScale()
{
    const double scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    return std::isfinite(scale) && scale >= 1 ? scale : 1;
}

// The crosshair's look in the same box, for whoever asks for the image when the picture is missing.
QImage crosshairImage(double scale)
{
    QImage image(QSize(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const auto& [colour, lineWidth] : { std::pair { QColor(Qt::white), 3.0 }, std::pair { QColor(Qt::black), 1.0 } }) {
        painter.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(hotSpotX + 0.5, 4), QPointF(hotSpotX + 0.5, height - 4));
        painter.drawLine(QPointF(4, hotSpotY + 0.5), QPointF(width - 4, hotSpotY + 0.5));
    }
    return image;
}

}

QImage makeImage(double devicePixelRatio)
{
    const double scale = std::isfinite(devicePixelRatio) && devicePixelRatio >= 1 ? devicePixelRatio : 1;
    const auto file = ImageResource::file(pictureName, ".svg");
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error))
        return {};
    QSvgRenderer renderer(QString::fromStdString(file->string()));
    if (!renderer.isValid())
        return {};
    QImage image(QSize(static_cast<int>(std::ceil(width * scale)), static_cast<int>(std::ceil(height * scale))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

QCursor makeCursor(const QImage& picture)
{
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(QPixmap::fromImage(picture), hotSpotX, hotSpotY);
}

const QImage& image()
{
    static const QImage made = [] {
        QImage picture = makeImage(applicationScale());
        return picture.isNull() ? crosshairImage(applicationScale()) : picture;
    }();
    return made;
}

const QCursor& cursor()
{
    static const QCursor made = makeCursor(makeImage(applicationScale()));
    return made;
}

}
