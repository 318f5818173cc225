#include "platform/fs/PathExtension.h"

namespace kestrovane {

PathExtensionSplit splitPathExtension(std::string_view component)
{
    auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == component.size())
        return { component, {} };
    return { component.substr(0, dot), component.substr(dot + 1) };
}

}
