#include "app/diagnostics/updates/UpdatePublicKey.h"

#include "app/diagnostics/updates/UpdateSigningKey.h"

namespace kestrovane {

std::string_view configuredUpdatePublicKey()
{
    return kvUpdatePublicKey;
}

}
