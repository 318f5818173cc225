#include "platform/log/ExpectedModalAppHangScope.h"

namespace kestrovane {

void ExpectedModalAppHangScope::enter()
{
    if (++m_depth == 1 && pause)
        pause();
}

void ExpectedModalAppHangScope::leave()
{
    if (m_depth == 0)
        return;
    if (--m_depth == 0 && resume)
        resume();
}

ExpectedModalAppHangScope& CrashReporter::expectedModalScope()
{
    static ExpectedModalAppHangScope scope;
    return scope;
}

}
