#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAccessible>

namespace kestrovane {

namespace {

QAccessibleInterface* kitAccessibleInterface(const QString&, QObject* object)
{
    auto* accessible = dynamic_cast<DSAccessible*>(object);
    return accessible ? accessible->createAccessibleInterface() : nullptr;
}

}

void DSAccessible::installFactory()
{
    // Qt keeps a factory once however often it is installed, and drops them all with the application,
    // so each new application gets it again.
    QAccessible::installFactory(kitAccessibleInterface);
}

}
