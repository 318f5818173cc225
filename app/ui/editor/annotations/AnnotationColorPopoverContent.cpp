#include "app/ui/editor/annotations/AnnotationColorPopoverContent.h"

#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/DSHoverAnimation.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/FloatingSwatchButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QConicalGradient>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrovane {

namespace {

QString selectionValue(bool selected) { return localizedText(selected ? "Selected" : "Not selected"); }

}

AnnotationCustomColorButton::AnnotationCustomColorButton(QColor color, std::vector<QColor> borderColors, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_borderColors(std::move(borderColors))
    , m_action(std::move(action))
{
    setObjectName("annotationToolbar_customColor");
    setAccessibleName(localizedText("Color"));
    setAccessibleDescription(localizedText("Custom"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_hover = new DSHoverAnimation(*this, [this] { update(); });
    dsKeyboardFocus(*this, 10, 0.62, 1.5, [this] {
        if (m_action)
            m_action();
    });
}

// Room for the circle grown on hover.
QSize AnnotationCustomColorButton::sizeHint() const { return { 24, 24 }; }

void AnnotationCustomColorButton::setColor(QColor color)
{
    m_color = color;
    update();
}

double AnnotationCustomColorButton::scale() const { return 1 + (hoverScale - 1) * m_hover->amount(); }

void AnnotationCustomColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = diameter / 2.0 * scale();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(centre, radius, radius);
    if (m_borderColors.empty())
        return;
    // Qt's conic angle runs anticlockwise from three o'clock: the clockwise ring takes the stops backwards.
    QConicalGradient ring(centre, 0);
    const auto count = m_borderColors.size();
    for (std::size_t index = 0; index < count; ++index) {
        const double clockwise = count == 1 ? 0 : double(index) / double(count - 1);
        ring.setColorAt(1 - clockwise, m_borderColors[index]);
    }
    QPainterPath band;
    band.addEllipse(centre, radius, radius);
    band.addEllipse(centre, radius - ringWidth, radius - ringWidth);
    painter.fillPath(band, ring);
}

QColor AnnotationColorPopoverContent::drawnColor(const RGBAColor& color) { return DS::Colors::toQColor(color.normalized()); }

const std::array<RGBAColor, 6>& AnnotationColorPopoverContent::palette()
{
    static const std::array<RGBAColor, 6> colors { {
        { 1.0, 0.18, 0.18, 1.0 },
        { 1.0, 0.6, 0.0, 1.0 },
        { 0.18, 0.85, 0.3, 1.0 },
        { 0.2, 0.5, 1.0, 1.0 },
        { 1.0, 1.0, 1.0, 1.0 },
        { 0.0, 0.0, 0.0, 1.0 },
    } };
    return colors;
}

AnnotationColorPopoverContent::AnnotationColorPopoverContent(LiquidBinding<bool> showsCustomColor, LiquidBinding<RGBAColor> selection,
    std::function<void(const RGBAColor&)> onSwatchSelected, QWidget* parent)
    : QWidget(parent)
    , m_showsCustomColor(std::move(showsCustomColor))
    , m_selection(std::move(selection))
    , m_onSwatchSelected(std::move(onSwatchSelected))
{
    auto* faces = new QVBoxLayout(this);
    faces->setContentsMargins(0, 0, 0, 0);
    m_palette = new QWidget(this);
    m_palette->setObjectName("annotationToolbar_colorPalette");
    auto* row = new QHBoxLayout(m_palette);
    row->setContentsMargins(palettePadding, palettePadding, palettePadding, palettePadding);
    row->setSpacing(paletteSpacing);
    for (std::size_t index = 0; index < palette().size(); ++index) {
        const RGBAColor entry = palette()[index];
        auto* swatch = new FloatingSwatchButton(drawnColor(entry), false, localizedText("Color") + " " + QString::number(index + 1), selectionValue(false),
            [this, entry] {
                if (m_onSwatchSelected)
                    m_onSwatchSelected(entry);
            },
            m_palette);
        swatch->setObjectName(QString("annotationToolbar_colorSwatch_%1").arg(index));
        row->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    std::vector<QColor> ring;
    for (std::size_t index = 0; index < 4; ++index)
        ring.push_back(drawnColor(palette()[index]));
    m_custom = new AnnotationCustomColorButton(drawnColor(m_selection.get()), std::move(ring), [this] { m_showsCustomColor.set(true); }, m_palette);
    row->addWidget(m_custom);
    faces->addWidget(m_palette);
    refresh();
}

void AnnotationColorPopoverContent::refresh()
{
    const RGBAColor current = m_selection.get();
    // Exactly equal in all four components: no tolerance and no normalising.
    for (std::size_t index = 0; index < m_swatches.size(); ++index) {
        const bool selected = current == palette()[index];
        m_swatches[index]->setSelected(selected);
        m_swatches[index]->setAccessibleDescription(selectionValue(selected));
    }
    m_custom->setColor(drawnColor(current));
    const bool custom = m_showsCustomColor.get();
    if (custom && !m_picker) {
        auto* face = new QWidget(this);
        auto* padding = new QVBoxLayout(face);
        padding->setContentsMargins(pickerPadding, pickerPadding, pickerPadding, pickerPadding);
        m_picker = new HSBColorPickerView(m_selection, "annotationToolbar_color", face);
        padding->addWidget(m_picker);
        face->setFixedWidth(pickerWidth);
        layout()->addWidget(face);
    }
    m_palette->setVisible(!custom);
    if (m_picker)
        m_picker->parentWidget()->setVisible(custom);
    adjustSize();
}

}
