#include "app/ui/editor/inspector/ManualFocusEditor.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/inspector/ManualFocusGeometry.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibleElement.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"
#include "platform/exec/WorkerPool.h"
#include "platform/text/Localizer.h"

#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace kestrovane {

namespace {

constexpr double boxRadius = 10;
constexpr double rectangleRadius = 4;

std::optional<ManualFocusGeometry::Nudge> nudgeOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return ManualFocusGeometry::Nudge::left;
    case Qt::Key_Right:
        return ManualFocusGeometry::Nudge::right;
    case Qt::Key_Up:
        return ManualFocusGeometry::Nudge::up;
    case Qt::Key_Down:
        return ManualFocusGeometry::Nudge::down;
    default:
        return std::nullopt;
    }
}

MainExecutor& executorOf(const EditorViewModel& editor)
{
    return editor.services().mainExecutor ? *editor.services().mainExecutor : MainExecutor::shared();
}

}

ManualFocusEditor::ManualFocusEditor(EditorViewModel& editor, ZoomSpan span, Services services, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_span(std::move(span))
{
    setObjectName("zoomInspector_manualEditor");
    setAccessibleName(QString::fromStdString(Localizer::shared().localizedString("Focus")));
    DSAccessible::installFactory();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Keys only: Space and Return are left to the window.
    m_focus = dsKeyboardFocus(*this, boxRadius, 0.62, 1.5);
    m_spinner = new DSSpinner(16, QColor(255, 255, 255, 210), this);
    m_loader = std::make_unique<ZoomThumbnailLoader>(executorOf(editor), services.pool ? *services.pool : WorkerPool::shared(),
        [this](const QImage& image) {
            m_thumbnail = image;
            m_spinner->hide();
            updateGeometry();
            placeSpinner();
            update();
        },
        services.decode ? services.decode : ZoomThumbnailLoader::Decode(ZoomThumbnailLoader::decodeThumbnail));
    m_drag = std::make_unique<PointerDragGesture>(*this, PointerDragGesture::Handlers {
        .changed = [this](QPointF, QPointF translation) { dragChanged(translation); },
        .ended = [this] { m_dragStartCenter.reset(); },
    });
    requestThumbnail();
}

ManualFocusEditor::~ManualFocusEditor() { m_drag->end(); }

void ManualFocusEditor::setSpan(ZoomSpan span)
{
    m_span = std::move(span);
    requestThumbnail();
    update();
}

void ManualFocusEditor::requestThumbnail()
{
    const double middle = (m_span.startTime + m_span.endTime) / 2;
    m_loader->request(ZoomThumbnailLoader::key(m_span), m_editor.project->sourceVideoURL.path(), middle);
}

double ManualFocusEditor::aspectRatio() const
{
    const std::optional<QSizeF> picture = m_thumbnail ? std::optional(QSizeF(m_thumbnail->size())) : std::nullopt;
    return ManualFocusGeometry::aspectRatio(picture, *m_editor.sourceAspectRatio);
}

QRectF ManualFocusEditor::boxRect() const
{
    const QSizeF box = ManualFocusGeometry::box(width(), aspectRatio());
    return { (width() - box.width()) / 2, 0, box.width(), box.height() };
}

QRectF ManualFocusEditor::focusRect() const
{
    const QRectF box = boxRect();
    return ManualFocusGeometry::focusRect(box.size(), m_span.zoomLevel, m_span.manualCenter).translated(box.topLeft());
}

int ManualFocusEditor::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(ManualFocusGeometry::box(width, aspectRatio()).height()));
}

QSize ManualFocusEditor::sizeHint() const { return { 296, heightForWidth(296) }; }

QString ManualFocusEditor::accessibilityValue() const
{
    return QString::fromStdString(ManualFocusGeometry::accessibilityValue(m_span.manualCenter));
}

QAccessibleInterface* ManualFocusEditor::createAccessibleInterface()
{
    return new DSAccessibleElement(*this, { [this] { return accessibleName(); }, [this] { return accessibilityValue(); }, {} }, {});
}

// The first change of a drag is its press: it takes the drawn centre, so the rectangle moves from there.
void ManualFocusEditor::dragChanged(QPointF translation)
{
    const QSizeF box = boxRect().size();
    if (!m_dragStartCenter)
        m_dragStartCenter = ManualFocusGeometry::dragStartCenter(box, m_span.zoomLevel, m_span.manualCenter);
    m_editor.zoom().setZoomManualCenter(m_span.id, ManualFocusGeometry::dragged(*m_dragStartCenter, translation, box, m_span.zoomLevel));
}

void ManualFocusEditor::keyPressEvent(QKeyEvent* event)
{
    const auto nudge = nudgeOf(event->key());
    if (!nudge || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_editor.zoom().setZoomManualCenter(m_span.id, ManualFocusGeometry::nudged(m_span.manualCenter, *nudge));
}

void ManualFocusEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

void ManualFocusEditor::placeSpinner()
{
    const QSize size = m_spinner->sizeHint();
    const QPointF centre = boxRect().center();
    m_spinner->setGeometry(static_cast<int>(std::lround(centre.x() - size.width() / 2.0)), static_cast<int>(std::lround(centre.y() - size.height() / 2.0)),
        size.width(), size.height());
    m_spinner->setVisible(!m_thumbnail);
    // The ring follows the box, not the width around it.
    const QRectF box = boxRect();
    m_focus->setRingInsets({ box.left(), 0, width() - box.right(), height() - box.bottom() });
}

void ManualFocusEditor::paintEvent(QPaintEvent*)
{
    const QRectF box = boxRect();
    if (box.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath shape = DSShapes::roundedRectangle(box, boxRadius);
    if (m_thumbnail) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(box, *m_thumbnail);
        painter.restore();
    } else {
        const RGBAColor wash = DS::Colors::mix(DS::Colors::System::controlBackground, DS::Colors::accent(), 0.01);
        painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(wash, 0.55)));
    }
    DSShapes::strokeInside(painter, box, boxRadius,
        DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.18), 0.5);

    const QRectF focus = focusRect();
    DSShadowCache::shared().draw(painter, focus, static_cast<int>(rectangleRadius), 2, DS::Colors::withOpacity(DS::Overlay::medium, 0.6), { 0, 1 });
    painter.fillPath(DSShapes::roundedRectangle(focus, rectangleRadius), DS::Colors::toQColor(DS::Glass::Surface::activeFill));
    DSShapes::strokeInside(painter, focus, rectangleRadius, DS::Glass::Surface::activeBorder, 1.5);
}

}
