#include "app/ui/editor/captions/CaptionProminentButton.h"

#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

namespace kestrovane {

DSButton* captionProminentButton(const char* title, const char* identifier, bool enabled, std::function<void()> action)
{
    auto* button = new DSButton(DSProminentButtonStyle { 36, 12 }, localizedText(title));
    button->setObjectName(identifier);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setEnabled(enabled);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

}
