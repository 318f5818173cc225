#include "app/ui/kit/DesignSystem/Components/ColorPicker/FrozenScreenColorPicker.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <functional>

namespace kestrovane {

namespace {

// The magnifier: this many pixels on each side of the one under the pointer, each drawn this large.
constexpr int loupeReach = 5;
constexpr int loupeZoom = 10;
constexpr int loupeSide = (2 * loupeReach + 1) * loupeZoom;
constexpr int loupeCaptionHeight = 22;
constexpr int loupeDistance = 18;

std::vector<FrozenScreenColorPicker::FrozenScreen> grabScreens()
{
    std::vector<FrozenScreenColorPicker::FrozenScreen> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        QImage picture = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (!picture.isNull())
            screens.push_back({ screen->geometry(), std::move(picture) });
    }
    return screens;
}

}

// The frozen desktop, the magnifier and the input that ends the pick.
class FrozenScreenColorPicker::Overlay final : public QWidget {
public:
    Overlay(std::vector<FrozenScreen> screens, std::function<void(ScreenColorPick)> onEnd)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
        , m_screens(std::move(screens))
        , m_onEnd(std::move(onEnd))
    {
        setObjectName("screenColorSampler");
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setCursor(Qt::CrossCursor);
        QRect desktop;
        for (const auto& screen : m_screens)
            desktop = desktop.united(screen.geometry);
        setGeometry(desktop);
    }

    void present()
    {
        show();
        raise();
        activateWindow();
        grabMouse(Qt::CrossCursor);
        grabKeyboard();
        m_pointer = mapFromGlobal(QCursor::pos());
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::black);
        for (const auto& screen : m_screens)
            painter.drawImage(QRect(screen.geometry.topLeft() - geometry().topLeft(), screen.geometry.size()), screen.picture);
        if (m_pointer)
            paintLoupe(painter, *m_pointer);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        update(loupeArea());
        m_pointer = event->position().toPoint();
        update(loupeArea());
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            const auto color = colorAt(m_screens, event->globalPosition().toPoint());
            end(color ? ScreenColorPick { .outcome = ScreenColorPick::Outcome::picked, .color = *color }
                      : ScreenColorPick { .outcome = ScreenColorPick::Outcome::cancelled });
        } else if (event->button() == Qt::RightButton) {
            end({ .outcome = ScreenColorPick::Outcome::cancelled });
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            end({ .outcome = ScreenColorPick::Outcome::cancelled });
    }

private:
    QPoint loupeOrigin(QPoint pointer) const
    {
        // Below and to the right of the pointer, or on the other side where the desktop ends.
        QPoint origin = pointer + QPoint(loupeDistance, loupeDistance);
        if (origin.x() + loupeSide > width())
            origin.setX(pointer.x() - loupeDistance - loupeSide);
        if (origin.y() + loupeSide + loupeCaptionHeight > height())
            origin.setY(pointer.y() - loupeDistance - loupeSide - loupeCaptionHeight);
        return origin;
    }

    QRect loupeArea() const
    {
        if (!m_pointer)
            return {};
        return QRect(loupeOrigin(*m_pointer), QSize(loupeSide, loupeSide + loupeCaptionHeight)).adjusted(-3, -3, 3, 3);
    }

    void paintLoupe(QPainter& painter, QPoint pointer) const
    {
        const QPoint origin = loupeOrigin(pointer);
        const QRectF square(origin, QSizeF(loupeSide, loupeSide));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(DSShapes::roundedRectangle(square, 8));
        const QPoint global = mapToGlobal(pointer);
        for (int row = -loupeReach; row <= loupeReach; ++row) {
            for (int column = -loupeReach; column <= loupeReach; ++column) {
                const auto color = colorAt(m_screens, global + QPoint(column, row));
                painter.fillRect(QRectF(origin.x() + (column + loupeReach) * loupeZoom, origin.y() + (row + loupeReach) * loupeZoom, loupeZoom, loupeZoom),
                    color ? DS::Colors::toQColor(*color) : QColor(Qt::black));
            }
        }
        painter.restore();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(origin.x() + loupeReach * loupeZoom, origin.y() + loupeReach * loupeZoom, loupeZoom, loupeZoom).adjusted(-0.5, -0.5, 0.5, 0.5));
        DSShapes::strokeInside(painter, square, 8, DS::Colors::white(0.9), 2);
        const auto color = colorAt(m_screens, global);
        const QRectF caption(origin.x(), origin.y() + loupeSide + 4, loupeSide, loupeCaptionHeight - 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::toQColor(DS::Colors::black(0.75)));
        painter.drawPath(DSShapes::capsule(caption));
        painter.setPen(Qt::white);
        painter.setFont(DS::Typography::caption());
        painter.drawText(caption, Qt::AlignCenter, color ? QString::fromStdString(color->hexString()) : QString());
    }

    void end(ScreenColorPick pick)
    {
        releaseMouse();
        releaseKeyboard();
        hide();
        // The owner may destroy this window from its completion.
        auto onEnd = std::move(m_onEnd);
        if (onEnd)
            onEnd(pick);
    }

    std::vector<FrozenScreen> m_screens;
    std::function<void(ScreenColorPick)> m_onEnd;
    std::optional<QPoint> m_pointer;
};

FrozenScreenColorPicker::FrozenScreenColorPicker() = default;

FrozenScreenColorPicker::~FrozenScreenColorPicker()
{
    delete m_overlay;
}

QWidget* FrozenScreenColorPicker::overlay() const
{
    return m_overlay;
}

std::optional<RGBAColor> FrozenScreenColorPicker::colorAt(const std::vector<FrozenScreen>& screens, QPoint global)
{
    for (const auto& screen : screens) {
        if (!screen.geometry.contains(global) || screen.geometry.isEmpty())
            continue;
        // A picture of device pixels is larger than the screen's geometry by its scale.
        const QPoint local = global - screen.geometry.topLeft();
        const int x = int(qint64(local.x()) * screen.picture.width() / screen.geometry.width());
        const int y = int(qint64(local.y()) * screen.picture.height() / screen.geometry.height());
        if (!screen.picture.valid(x, y))
            return std::nullopt;
        const QRgb pixel = screen.picture.pixel(x, y);
        return RGBAColor { qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0, 1 };
    }
    return std::nullopt;
}

void FrozenScreenColorPicker::pick(QWidget*, Completion completion)
{
    if (QGuiApplication::platformName() != "xcb")
        return completion({ .outcome = ScreenColorPick::Outcome::unavailable });
    auto screens = grabScreens();
    if (screens.empty())
        return completion({ .outcome = ScreenColorPick::Outcome::unavailable });
    delete m_overlay;
    m_completion = std::move(completion);
    m_overlay = new Overlay(std::move(screens), [this](ScreenColorPick pick) { finish(pick); });
    m_overlay->present();
}

void FrozenScreenColorPicker::finish(ScreenColorPick pick)
{
    if (m_overlay)
        m_overlay->deleteLater();
    m_overlay = nullptr;
    auto completion = std::move(m_completion);
    if (completion)
        completion(pick);
}

}
