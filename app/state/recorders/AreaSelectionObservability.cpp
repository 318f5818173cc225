#include "app/state/recorders/AreaSelectionObservability.h"

#include "platform/log/Log.h"

#include <string>

namespace kestrovane {

std::string_view AreaSelectionObservability::name(EntrySource source)
{
    switch (source) {
    case EntrySource::menu:
        return "menu";
    case EntrySource::hotkey:
        return "hotkey";
    case EntrySource::ui:
        return "ui";
    }
    return "ui";
}

void AreaSelectionObservability::recordRequest(EntrySource source)
{
    static const Log log("AreaSelection");
    ++m_counts[static_cast<std::size_t>(source)];
    log.info("request.received source=" + std::string(name(source)), { publicField("source", name(source)) });
}

}
