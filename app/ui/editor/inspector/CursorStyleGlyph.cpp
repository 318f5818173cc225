#include "app/ui/editor/inspector/CursorStyleGlyph.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/image/ImageResource.h"

#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace kestrovane {

namespace {

QRectF glyphFrameIn(const QRectF& glyph)
{
    return { glyph.center().x() - CursorStyleGlyph::frameSide / 2, glyph.center().y() - CursorStyleGlyph::frameSide / 2, CursorStyleGlyph::frameSide,
        CursorStyleGlyph::frameSide };
}

// A bundled symbol at 22 points in the frame.
std::function<void(QPainter&, const QRectF&)> glyphSymbol(const char* name, DS::Colors::System colour)
{
    return [name, colour](QPainter& painter, const QRectF& glyph) {
        QFont font = DS::Icon::control();
        font.setPixelSize(22);
        const QPixmap picture = DS::Icon::symbol(name, font, DS::Colors::resolved(colour), painter.device()->devicePixelRatioF());
        const QRectF frame = glyphFrameIn(glyph);
        const QRectF target(frame.center().x() - 11, frame.center().y() - 11, 22, 22);
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    };
}

// A cursor picture of the application's, fitted by aspect into the frame; nothing when it is missing.
std::function<void(QPainter&, const QRectF&)> glyphPicture(const char* name)
{
    auto renderer = std::make_shared<QSvgRenderer>();
    if (const auto file = ImageResource::file(name, ".svg"))
        renderer->load(QString::fromStdString(file->string()));
    return [renderer](QPainter& painter, const QRectF& glyph) {
        if (!renderer->isValid())
            return;
        const QSizeF natural = renderer->defaultSize().isEmpty() ? QSizeF(1, 1) : QSizeF(renderer->defaultSize());
        const QSizeF fitted = natural.scaled(CursorStyleGlyph::frameSide, CursorStyleGlyph::frameSide, Qt::KeepAspectRatio);
        const QRectF frame = glyphFrameIn(glyph);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(), fitted.height()));
    };
}

}

std::function<void(QPainter&, const QRectF&)> CursorStyleGlyph::painter(CursorStyle style)
{
    switch (style) {
    case CursorStyle::none:
        return glyphSymbol("nosign", DS::Colors::System::secondaryLabel);
    case CursorStyle::defaultArrow:
        return glyphPicture("CursorPointer");
    case CursorStyle::minimal:
        return glyphPicture("CursorCross");
    case CursorStyle::circle:
        return glyphPicture("CursorCircle");
    case CursorStyle::crosshair:
        return glyphSymbol("scope", DS::Colors::System::label);
    case CursorStyle::dot:
        break;
    }
    return [](QPainter& painter, const QRectF& glyph) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::resolved(DS::Colors::System::label, 0.55));
        painter.drawEllipse(glyph.center(), 6, 6);
    };
}

}
