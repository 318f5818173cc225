#include "app/screenshots/OCRHealthStore.h"

namespace kestrovane {

bool OCRHealthStore::suspended() const
{
    std::lock_guard lock(m_lock);
    return m_suspended;
}

void OCRHealthStore::setSuspended(bool suspended)
{
    std::lock_guard lock(m_lock);
    m_suspended = suspended;
}

}
