#include "contract/AutomationWireTimestamp.h"

namespace kestrovane::AutomationWireTimestamp {

std::string string(Iso8601::Instant instant)
{
    return Iso8601::string(instant, Iso8601::Fraction::milliseconds);
}

std::optional<Iso8601::Instant> date(std::string_view text)
{
    return Iso8601::instant(text, Iso8601::Fraction::milliseconds);
}

}
