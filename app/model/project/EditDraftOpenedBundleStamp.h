#pragma once

#include "platform/fs/FileSnapshot.h"

namespace kestrovane {

// Which version of a project package an editor opened: snapshots of the package folder and of its
// project.json, taken without following symbolic links. Two stamps are equal when the folder is the
// same object and project.json the same object with the same size and modification time: the package
// was not replaced or rewritten in between. Storage takes stamps from the disk.
struct EditDraftOpenedBundleStamp {
    FileSnapshot bundle;
    FileSnapshot project;

    bool operator==(const EditDraftOpenedBundleStamp&) const;
};

}
