#include "app/automation/AppStateAutomation.h"

namespace kestrovane {

std::shared_ptr<AppStateAutomation> AppStateAutomation::make(Environment environment)
{
    return started(std::shared_ptr<AppStateAutomation>(new AppStateAutomation(withDefaults(std::move(environment)))));
}

AppStateAutomation::AppStateAutomation(Environment environment)
    : AppState(std::move(environment))
{
}

}
