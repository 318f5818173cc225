#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"

#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFrameTrailingControl.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorTexts.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrovane {

class InspectorColorPopoverButton::Dot final : public QWidget {
public:
    Dot()
    {
        const int side = int(dotDiameter);
        setFixedSize(side, side);
    }

    RGBAColor fill;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, dotDiameter, dotDiameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(DS::Colors::toQColor(fill));
        painter.drawEllipse(circle);
        DSShapes::strokeInside(painter, circle, dotDiameter / 2,
            DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::separator), 0.4), 1);
    }
};

namespace {

// The popover's content: the owner's, padded, read as one element that holds the owner's controls.
class ColorPopoverContent final : public QWidget {
public:
    explicit ColorPopoverContent(QWidget* content)
    {
        auto* column = DS::column(0, this);
        column->setContentsMargins(InspectorColorPopoverButton::contentPadding, InspectorColorPopoverButton::contentPadding,
            InspectorColorPopoverButton::contentPadding, InspectorColorPopoverButton::contentPadding);
        column->addWidget(content);
        column->setSizeConstraint(QLayout::SetFixedSize);
    }
};

}

InspectorColorPopoverButton::InspectorColorPopoverButton(Configuration configuration, std::function<QWidget*()> makeContent,
    LiquidControlServices services, QWidget* parent)
    : InspectorPopoverButton(new Dot, services, parent)
    , m_configuration(std::move(configuration))
    , m_makeContent(std::move(makeContent))
    , m_dot(static_cast<Dot*>(trailingControl().content()))
{
    setObjectName(QString::fromStdString(m_configuration.accessibilityID));
    setAccessibleName(QString::fromStdString(inspectorText(m_configuration.accessibilityLabel)));
}

RGBAColor InspectorColorPopoverButton::fill() const { return m_dot->fill; }

void InspectorColorPopoverButton::setFill(const RGBAColor& fill)
{
    const RGBAColor shown = fill.normalized();
    if (shown == m_dot->fill)
        return;
    m_dot->fill = shown;
    m_dot->update();
}

QWidget* InspectorColorPopoverButton::content() const
{
    QWidget* padded = popoverContent();
    return padded && padded->layout() && padded->layout()->count() > 0 ? padded->layout()->itemAt(0)->widget() : nullptr;
}

void InspectorColorPopoverButton::remakeContent()
{
    if (!isPresented())
        return;
    setPresented(false);
    setPresented(true);
}

QWidget* InspectorColorPopoverButton::makePopoverContent()
{
    auto* content = new ColorPopoverContent(m_makeContent());
    content->setObjectName(QString::fromStdString(m_configuration.popoverID));
    return content;
}

double InspectorColorPopoverButton::popoverWidth(const QWidget& content) const
{
    return content.sizeHint().width();
}

}
