#include "platform/exec/ThreadName.h"

#include <algorithm>
#include <pthread.h>

namespace kestrovane {

void nameCurrentThread(std::string name)
{
    if (name.empty())
        return;
    name.resize(std::min<std::size_t>(name.size(), 15));
    ::pthread_setname_np(::pthread_self(), name.c_str());
}

}
