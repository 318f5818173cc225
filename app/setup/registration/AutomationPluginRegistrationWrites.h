#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationPluginRegistration.h"
#include "app/setup/registration/CreatedEntriesRecord.h"

#include <filesystem>
#include <vector>

// Planning and applying the changes of an agent's plugin configuration files: each file read securely
// after any transaction left pending on it is finished, its new content computed, and the list written
// file by file through the guarded compare-and-write, undone newest first when a step fails, so that an
// agent is never left half-registered. Runs on the caller's thread inside the agent's configuration
// lock.
namespace kestrovane::AutomationPluginRegistration {

// The writes that register the package with the agent: Codex's configuration, or Claude Code's known
// marketplaces, installed plugins and settings, in that order, each with the file as read. The
// permission rule is added to Claude Code's settings only when asked. allowStagedMetadata has no effect:
// every file is read with preservedXattrs. Throws what the chain check of each file's folder (never
// creating one), the recovery, the secure read and the edit throw; the first failure ends the list.
std::vector<Write> configurationWrites(AutomationMCPRegistration::Agent, const Package&, const AutomationMCPRegistration::Runtime&,
    bool allowStagedMetadata, bool includingClaudePermissionRule);

// Writes each write that changes something, in list order: its folders made (0700) where missing, a
// pending transaction of the file recovered, the runtime's beforeCommit called, the file replaced by
// the compare-and-write with the runtime's hooks, and read back; it must hold exactly the new bytes,
// else Failure changed. When a step fails, the files written so far are restored newest first, each
// only while it still is what was written: earlier content written back, a file that did not exist
// removed. Throws the failure that stopped the list when every file was restored, and Failure changed
// when one could not be (it is left as it is).
void apply(const std::vector<Write>&, AutomationMCPRegistration::Agent, const AutomationMCPRegistration::Runtime&);

// The writes that take the system's entries out of the agent's files that exist: Codex's configuration,
// or Claude Code's settings, installed plugins and known marketplaces, in that order. A member the
// record of created entries says setup added to the file goes too where it is left empty. Nothing is
// written here; a write that changes nothing is skipped by apply. Throws what the chain check, the
// recovery, the secure read and the edits throw.
std::vector<Write> removalWrites(AutomationMCPRegistration::Agent, const std::filesystem::path& marketplace,
    const AutomationMCPRegistration::Runtime&, const AutomationMCPRegistration::CreatedEntries& = {});

// What the writes create in the home: each file that does not exist yet, with the bytes it will hold
// once a removal has taken the system's entries out again (its members all counted as added), and each
// member a write adds to a JSON file that exists. Throws what the edits throw.
AutomationMCPRegistration::CreatedEntries createdEntriesOf(const std::vector<Write>&, AutomationMCPRegistration::Agent,
    const std::filesystem::path& marketplace, const std::filesystem::path& home);

// Deletes each file the record says setup created that holds exactly the bytes recorded for it: what
// is left once the system's entries are out. A file with anything else in it is the user's and stays,
// as does one that cannot be read. Answers whether every recorded file was settled (gone, deleted or
// left as the user's); false when one could not be read or deleted.
bool removeCreatedFiles(AutomationMCPRegistration::Agent, const AutomationMCPRegistration::CreatedEntries&,
    const AutomationMCPRegistration::Runtime&);

}
