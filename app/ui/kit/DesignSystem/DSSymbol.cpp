#include "app/ui/kit/DesignSystem/DSSymbol.h"

#include "app/ui/kit/DesignSystem/DSDiagnostics.h"
#include "platform/paths/Paths.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <string>

namespace kestrovane::DSSymbol {

namespace {

bool isPlainName(std::string_view name)
{
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::unique_ptr<QSvgRenderer> renderer(std::string_view name)
{
    const auto path = file(name);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return nullptr;
    auto loaded = std::make_unique<QSvgRenderer>(QString::fromStdString(path->string()));
    return loaded->isValid() ? std::move(loaded) : nullptr;
}

// A rounded square with a dot in it: plainly not the symbol, and plainly there.
void drawPlaceholder(QPainter& painter, qreal side)
{
    painter.setPen(QPen(Qt::black, std::max<qreal>(1.5, side / 10)));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = side / 8;
    painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), side / 6, side / 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(side / 2, side / 2), side / 8, side / 8);
}

}

std::optional<std::filesystem::path> file(std::string_view name)
{
    if (!isPlainName(name))
        return std::nullopt;
    return Paths::resourceDirectory() / "symbols" / (std::string(name) + ".svg");
}

bool isAvailable(std::string_view name)
{
    return renderer(name) != nullptr;
}

// Views draw their symbols on every paint, many on every step of an animation: each symbol is read and
// drawn once for its colour and size, not from its file again each time.
QPixmap pixmap(std::string_view name, int side, const QColor& color, qreal devicePixelRatio)
{
    // The file stands for the name, so another resource folder is another symbol.
    const auto path = file(name);
    const QString source = path ? QString::fromStdString(path->string()) : "?" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QString key = "kv.symbol:" + QString::number(side) + ":" + QString::number(static_cast<qulonglong>(color.rgba64()), 16) + ":"
        + QString::number(devicePixelRatio) + ":" + source;
    QPixmap kept;
    if (QPixmapCache::find(key, &kept))
        return kept;
    QPixmap picture(QSize(side, side) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto artwork = renderer(name)) {
        artwork->render(&painter, QRectF(0, 0, side, side));
    } else {
        DSDiagnostics::reportOnce("A symbol is missing or damaged; drawing a placeholder", "symbol", name);
        drawPlaceholder(painter, side);
    }
    // The artwork is black on clear: its coverage takes the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), color);
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

}
