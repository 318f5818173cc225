#include "app/ui/kit/DesignSystem/DSDiagnostics.h"

#include "platform/log/Log.h"

#include <mutex>
#include <set>
#include <string>

namespace kestrovane::DSDiagnostics {

void reportOnce(std::string_view message, std::string_view field, std::string_view value)
{
    static const Log log("DesignSystem");
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    {
        std::lock_guard lock(mutex);
        if (!reported.insert(std::string(message) + '\0' + std::string(value)).second)
            return;
    }
    log.error(message, { publicField(std::string(field), value) });
}

}
