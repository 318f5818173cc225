#include "app/automation/server/transport/AutomationSocketIO.h"
#include "app/model/coding/HashCombine.h"

namespace kestrovane::AutomationSocketIO {

PathState PathState::exists(EndpointIdentity identity, bool isSocket)
{
    return { .kind = Kind::exists, .identity = identity, .isSocket = isSocket };
}

PathState PathState::missing()
{
    return { .kind = Kind::missing };
}

PathState PathState::inspectionFailed(int errorNumber)
{
    return { .kind = Kind::inspectionFailed, .errorNumber = errorNumber };
}

bool PathState::isSocketWith(const EndpointIdentity& expected) const
{
    return kind == Kind::exists && isSocket && identity == expected;
}

EndpointRemovalResult EndpointRemovalResult::removed()
{
    return { .kind = Kind::removed };
}

EndpointRemovalResult EndpointRemovalResult::identityChanged()
{
    return { .kind = Kind::identityChanged };
}

EndpointRemovalResult EndpointRemovalResult::pathReoccupied(bool isSocket)
{
    return { .kind = Kind::pathReoccupied, .reoccupiedBySocket = isSocket };
}

EndpointRemovalResult EndpointRemovalResult::removalFailed(int errorNumber)
{
    return { .kind = Kind::removalFailed, .errorNumber = errorNumber };
}

EndpointPreparationResult EndpointPreparationResult::pathFree()
{
    return { .kind = Kind::pathFree };
}

EndpointPreparationResult EndpointPreparationResult::occupied()
{
    return { .kind = Kind::occupied };
}

EndpointPreparationResult EndpointPreparationResult::unsafe()
{
    return { .kind = Kind::unsafe };
}

EndpointPreparationResult EndpointPreparationResult::inspectionFailed(int errorNumber)
{
    return { .kind = Kind::inspectionFailed, .errorNumber = errorNumber };
}

SupportDirectoryPreparationResult SupportDirectoryPreparationResult::prepared()
{
    return { .kind = Kind::prepared };
}

SupportDirectoryPreparationResult SupportDirectoryPreparationResult::unsafe()
{
    return { .kind = Kind::unsafe };
}

SupportDirectoryPreparationResult SupportDirectoryPreparationResult::wrongOwner(std::uint32_t ownerUID)
{
    return { .kind = Kind::wrongOwner, .ownerUID = ownerUID };
}

SupportDirectoryPreparationResult SupportDirectoryPreparationResult::preparationFailed(int errorNumber)
{
    return { .kind = Kind::preparationFailed, .errorNumber = errorNumber };
}

}

using namespace kestrovane;
using namespace kestrovane::AutomationSocketIO;

std::size_t std::hash<EndpointIdentity>::operator()(const EndpointIdentity& identity) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, identity.device);
    hashCombine(seed, identity.inode);
    return seed;
}

std::size_t std::hash<PathState>::operator()(const PathState& state) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, state.kind);
    hashCombine(seed, state.identity);
    hashCombine(seed, state.isSocket);
    hashCombine(seed, state.errorNumber);
    return seed;
}

std::size_t std::hash<EndpointRemovalResult>::operator()(const EndpointRemovalResult& result) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, result.kind);
    hashCombine(seed, result.reoccupiedBySocket);
    hashCombine(seed, result.errorNumber);
    return seed;
}

std::size_t std::hash<EndpointPreparationResult>::operator()(const EndpointPreparationResult& result) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, result.kind);
    hashCombine(seed, result.errorNumber);
    return seed;
}

std::size_t std::hash<SupportDirectoryPreparationResult>::operator()(const SupportDirectoryPreparationResult& result) const noexcept
{
    std::size_t seed = 0;
    hashCombine(seed, result.kind);
    hashCombine(seed, result.ownerUID);
    hashCombine(seed, result.errorNumber);
    return seed;
}
