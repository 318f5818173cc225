#include "mcp-tool/kit/KestrovaneToolRequest.h"

namespace kestrovane::mcp {

int KestrovaneToolRequest::timeoutSeconds() const
{
    return metadata(command).timeoutSeconds();
}

}
