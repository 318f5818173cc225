#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QAccessible>

#include <mutex>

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
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(kitAccessibleInterface); });
}

}
