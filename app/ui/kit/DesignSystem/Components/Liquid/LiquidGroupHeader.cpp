#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QLabel>
#include <QLocale>

namespace kestrovane {

LiquidGroupHeader::LiquidGroupHeader(const std::string& title)
    : LiquidGroupHeader(title, nullptr)
{
}

LiquidGroupHeader::LiquidGroupHeader(const std::string& title, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_accessory(accessory)
{
    QFont font = DS::Typography::captionLabel();
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    m_title->setFont(font);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(QLocale().toUpper(QString::fromStdString(Localizer::shared().localizedString(title))));
    QPalette colours = m_title->palette();
    colours.setColor(QPalette::WindowText, DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    m_title->setPalette(colours);
    if (m_accessory)
        m_accessory->setParent(this);
    setSizePolicy(m_accessory ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LiquidGroupHeader::accessorySize() const
{
    // A widget of a fixed size may give no size hint of its own.
    return m_accessory->sizeHint().expandedTo(m_accessory->minimumSize());
}

QSize LiquidGroupHeader::sizeHint() const
{
    const QSize title = m_title->sizeHint();
    // Qt keeps a child inside its parent, so the header is as high as the taller of the two.
    const int height = m_accessory ? std::max(title.height(), accessorySize().height()) : title.height();
    return { title.width() + int(titleInset), height };
}

QSize LiquidGroupHeader::minimumSizeHint() const
{
    return sizeHint();
}

void LiquidGroupHeader::resizeEvent(QResizeEvent* event)
{
    const QSize title = m_title->sizeHint();
    m_title->setGeometry(int(titleInset), (height() - title.height()) / 2, std::max(width() - int(titleInset), title.width()), title.height());
    if (m_accessory) {
        const QSize accessory = accessorySize();
        m_accessory->setGeometry(width() - accessory.width(), (height() - accessory.height()) / 2, accessory.width(), accessory.height());
        m_accessory->raise();
    }
    QWidget::resizeEvent(event);
}

}
