#include "mcp-tool/kit/KestrovaneCodeSigningSettings.h"

#include "platform/codeidentity/InstallTreeManifest.h"

namespace kestrovane::mcp {

std::string KestrovaneCodeSigningSettings::builtInPublicKey()
{
    return std::string(InstallTreeManifest::builtInPublicKey());
}

}
