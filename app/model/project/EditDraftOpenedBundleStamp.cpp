#include "app/model/project/EditDraftOpenedBundleStamp.h"

namespace kestrovane {

bool EditDraftOpenedBundleStamp::operator==(const EditDraftOpenedBundleStamp& other) const
{
    return bundle.sameInode(other.bundle) && project.sameInodeSizeAndModification(other.project);
}

}
