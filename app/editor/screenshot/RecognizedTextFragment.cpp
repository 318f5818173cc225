#include "app/editor/screenshot/RecognizedTextFragment.h"

#include "platform/text/CanonicalEquivalence.h"

namespace kestrovane {

bool RecognizedTextFragment::operator==(const RecognizedTextFragment& other) const
{
    return id == other.id && lineID == other.lineID && lineIndex == other.lineIndex
        && characterIndex == other.characterIndex && canonicallyEquivalent(text, other.text)
        && boundingBox == other.boundingBox;
}

}
