#include "app/storage/bundle/ApplicationBundleInfo.h"

#ifndef KESTROVANE_VERSION
#error "KESTROVANE_VERSION comes from the build configuration"
#endif
#ifndef KESTROVANE_BUILD
#error "KESTROVANE_BUILD comes from the build configuration"
#endif

namespace kestrovane {

const ApplicationBundleInfo& ApplicationBundleInfo::main()
{
    static const ApplicationBundleInfo info { KESTROVANE_VERSION, KESTROVANE_BUILD };
    return info;
}

}
