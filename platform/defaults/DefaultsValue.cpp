#include "platform/defaults/DefaultsValue.h"

namespace kestrovane {

bool DefaultsValue::operator==(const DefaultsValue& other) const
{
    return storage == other.storage;
}

}
