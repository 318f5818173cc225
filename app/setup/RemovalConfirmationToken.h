#pragma once

#include "app/setup/SetupEntrySnapshot.h"

#include <string>
#include <vector>

namespace kestrovane::AutomationSetupInstaller {

// The proof of what the user saw when asked to confirm a removal: every entry an earlier setup may have
// left, as it was, and whether it was proven setup's own. A removal touches only the removable entries,
// and only while every recorded snapshot still holds.
struct RemovalConfirmationToken {
    struct Entry {
        // Standardized and absolute.
        std::string path;
        SetupEntrySnapshot snapshot;
        // Ownership was proven: a current command link, or a skill file setup wrote.
        bool isRemovable = false;
        // No setup of this user can have made it: a command in a folder setup may not change (root's
        // /usr/local/bin for an ordinary user) that is no link to this command, such as another
        // installation's. Kept, and neither shown nor compared: it may come and go meanwhile.
        bool isBeyondSetup = false;

        // Present, and not proven setup's own: kept by a removal.
        bool isPreserved() const { return !isBeyondSetup && !snapshot.isMissing() && !isRemovable; }
        // Something setup may have left stands at the path.
        bool isSetupResidue() const { return !isBeyondSetup && !snapshot.isMissing(); }

        bool operator==(const Entry&) const = default;
    };

    // One per allowed command location, sorted by path.
    std::vector<Entry> commands;
    // One per distinct path of a file any setup would write, sorted by path.
    std::vector<Entry> skills;

    bool operator==(const RemovalConfirmationToken&) const = default;
};

}
