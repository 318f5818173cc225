#include "app/ui/editor/captions/CaptionSecondaryLink.h"

#include "app/ui/kit/DesignSystem/Components/HoverHighlight.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

namespace kestrovane {

CaptionSecondaryLink::CaptionSecondaryLink(const char* title, QWidget* parent)
    : QPushButton(localizedText(title), parent)
    , m_hover(hoverHighlight(*this, cornerRadius))
{
    setFlat(true);
    setFont(DS::Typography::body());
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
    setPalette(palette);
    // Only the text: no bevel, no pressed plate.
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
}

}
