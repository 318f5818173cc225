#include "app/ui/kit/DesignSystem/Components/SheetContainer.h"

#include "app/ui/kit/DesignSystem/Components/DSText.h"
#include "app/ui/kit/DesignSystem/Components/DSTextFieldShell.h"
#include "app/ui/kit/DesignSystem/Components/SheetHeaderIconButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/text/Localizer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace kestrovane {

namespace {

QString localized(std::string_view key)
{
    return QString::fromStdString(Localizer::shared().localizedString(key));
}

}

SheetContainer::SheetContainer(Settings settings, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_content(content)
{
    setObjectName("sheetContainer");
    setFixedWidth(m_settings.width);
    // Only the kit's own rings show focus here.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* column = DS::column(0, this);
    m_header = makeHeader();
    column->addWidget(m_header);
    auto* body = new QWidget;
    body->setObjectName("sheetContent");
    auto* bodyLayout = DS::column(0, body);
    bodyLayout->setContentsMargins(sidePadding, m_settings.showsTitle ? 8 : 0, sidePadding, sidePadding);
    if (content)
        bodyLayout->addWidget(content);
    column->addWidget(body);
}

QWidget* SheetContainer::makeHeader()
{
    auto* header = new QWidget;
    header->setObjectName("sheetHeader");
    const int spacing = style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Horizontal);
    auto* row = DS::row(std::max(0, spacing), header);
    row->setContentsMargins(sidePadding, sidePadding, sidePadding, m_settings.showsTitle ? 12 : 8);
    const QKeySequence escape(Qt::Key_Escape);
    if (m_settings.onBack) {
        m_backButton = new SheetHeaderIconButton({ .systemName = "chevron.left",
                                                     .accessibilityLabelText = localized("Back"),
                                                     .helpText = localized("Back"),
                                                     .accessibilityIdentifier = m_settings.backButtonAccessibilityIdentifier,
                                                     .shortcut = escape,
                                                     .isDisabled = false,
                                                     .action = m_settings.onBack },
            this);
        row->addWidget(m_backButton, 0, Qt::AlignVCenter);
    }
    if (m_settings.showsTitle) {
        // The title takes the sheet's own text colour.
        m_titleLabel = new QLabel;
        m_titleLabel->setObjectName("sheetTitle");
        m_titleLabel->setTextFormat(Qt::PlainText);
        m_titleLabel->setText(localized(m_settings.title));
        m_titleLabel->setFont(DS::Typography::title());
        row->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    if (m_settings.closable) {
        const bool closeTakesEscape = !m_settings.onBack && !m_settings.closeDisabled;
        m_closeButton = new SheetHeaderIconButton({ .systemName = "xmark",
                                                      .accessibilityLabelText = localized("Close"),
                                                      .helpText = std::nullopt,
                                                      .accessibilityIdentifier = m_settings.closeButtonAccessibilityIdentifier,
                                                      .shortcut = closeTakesEscape ? std::optional(escape) : std::nullopt,
                                                      .isDisabled = m_settings.closeDisabled,
                                                      .action = m_settings.onClose },
            this);
        row->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    }
    return header;
}

QColor SheetContainer::surfaceFill(SurfaceStyle style)
{
    if (style == SurfaceStyle::liquidGlass)
        return DS::Colors::toQColor(DSTextFieldShell::liftedWash());
    return DS::Colors::toQColor(DS::Colors::mix(DS::Colors::System::windowBackground, DS::Colors::accent(), 0));
}

void SheetContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    if (m_settings.surfaceStyle == SurfaceStyle::standard) {
        painter.fillRect(bounds, surfaceFill(SurfaceStyle::standard));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(DSShapes::roundedRectangle(bounds, glassCornerRadius), surfaceFill(SurfaceStyle::liquidGlass));
    DSShapes::strokeInside(painter, bounds, glassCornerRadius, QBrush(DS::Colors::resolved(DS::Colors::System::separator, 0.18)), 1);
}

}
