#include "app/ui/kit/Utilities/LocalizedText.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

QString localizedText(const char* key)
{
    return QString::fromStdString(Localizer::shared().localizedString(key));
}

}
