#include "app/editor/screenshot/RecognizedTextLine.h"

#include "platform/text/CanonicalEquivalence.h"

namespace kestrovane {

bool RecognizedTextLine::operator==(const RecognizedTextLine& other) const
{
    return id == other.id && index == other.index && canonicallyEquivalent(text, other.text)
        && boundingBox == other.boundingBox && fragments == other.fragments;
}

}
