#include "app/ui/kit/Utilities/TextEditingResignation.h"

#include <QWidget>

namespace kestrovane {

bool TextEditingResignation::endEditing(QWidget& window)
{
    QWidget* focused = window.focusWidget();
    if (!focused)
        return true;
    if (auto* field = dynamic_cast<TextEditingResignation*>(focused); field && !field->resignTextEditing())
        return false;
    focused->clearFocus();
    return true;
}

}
