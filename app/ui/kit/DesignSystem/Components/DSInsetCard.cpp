#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrovane {

// The border, a child on top of the content that only paints and follows the card's size.
class DSInsetCard::Border final : public QWidget {
public:
    explicit Border(DSInsetCard& card)
        : QWidget(&card)
        , m_card(card)
    {
        setObjectName("insetCardBorder");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        card.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) {
            setGeometry(m_card.rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        DSShapes::strokeInside(painter, QRectF(rect()), m_card.cornerRadius(), QBrush(m_card.stroke()), 1);
    }

private:
    DSInsetCard& m_card;
};

DSInsetCard::DSInsetCard(qreal cornerRadius, std::optional<QColor> fill, std::optional<QColor> stroke, QMargins padding, QWidget* content,
    QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
    , m_fill(fill.value_or(defaultFill()))
    , m_stroke(stroke.value_or(defaultStroke()))
    , m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The border lies over the content.
    new Border(*this);
}

QColor DSInsetCard::defaultFill()
{
    return DS::Colors::toQColor(DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.28));
}

QColor DSInsetCard::defaultStroke()
{
    return DS::Colors::resolved(DS::Colors::System::separator, 0.18);
}

void DSInsetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(QRectF(rect()), m_cornerRadius), m_fill);
}

}
