#pragma once

#include "app/setup/BundledSkillFile.h"
#include "app/setup/Payload.h"
#include "app/setup/SetupFileAccess.h"
#include "app/setup/SkillFileInstallation.h"
#include "app/setup/StableInstallPlaces.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The command program and the agent instructions the application carries in its resources, and the
// instruction files bound to the installed command.
namespace kestrovane::AutomationSetupInstaller {

// One file of the agent instructions, stored flat in the resources folder under its resource name with
// the extension of its relative path ("kestrovane-automation-skill.md" for "SKILL.md").
struct BundledSkillResource {
    std::string_view resourceName;
    std::string_view relativePath;
};

inline constexpr BundledSkillResource bundledSkillResources[] = {
    { "kestrovane-automation-skill", "SKILL.md" },
    { "kestrovane-automation-reference-capture", "references/capture.md" },
    { "kestrovane-automation-reference-editing", "references/editing.md" },
    { "kestrovane-automation-reference-export", "references/export.md" },
    { "kestrovane-automation-reference-troubleshooting", "references/troubleshooting.md" },
    { "kestrovane-automation-openai", "agents/openai.yaml" },
    { "kestrovane-automation-icon", "assets/icon.png" },
};

// Where in instruction text the command is run: the bare word `kestrovane` (no letter, digit, "_", "."
// or "-" before it), then spaces or tabs, then one of its sub-commands or options as a whole word.
// Compiled once, with ICU: the look-around it needs is beyond RE2.
inline constexpr std::string_view skillCommandInvocationPatternText
    = R"re((?<![A-Za-z0-9_.-])kestrovane(?=[ \t]+(?:mcp|tools|call|status|operation-status|help|record|shot|open|info|text|save|zoom|trim|split|speed|style|background|border|look|cursor|annotate|mosaic|configure-export|export|export-status|export-cancel|aspect|crop|preview|close|--project-id|--operation-id|--job-id)(?![A-Za-z0-9_-])))re";

// The running application's command and instructions. When a stable location is required, the running
// tree must lie at one of the stable install places, judged with the file access's calls and account
// lookup for the calling user (Failure::appLocationNotStable otherwise). The command resource must be a file whose links resolve to exactly the tree's
// share/kestrovane/kestrovane, and every instruction resource a regular file of at most 2 MiB (not a
// link), the text ones UTF-8; Failure::payloadMissing otherwise.
Payload bundledPayload(bool requiresStableAppLocation, const StableInstallPlaces& = StableInstallPlaces::standard(), const SetupFileAccess& = {});

// The command agents run when it is published in the command folder: the link `kestrovane-mcp` in the
// folder, save where the folder is the running tree's own bin/ (a tree installed into ~/.local or
// /usr/local), which holds the tree's kestrovane-mcp itself: there agents run the tree's command program
// by its full path, which lies in the tree as stably as the application does.
std::filesystem::path commandURLIn(const std::filesystem::path& directory, const Payload&);

// The standalone skill folders, in order: the home folder's ".claude/skills/kestrovane-automation/",
// then ".agents/skills/kestrovane-automation/". The agents' own folder names.
std::vector<std::filesystem::path> skillRootURLs();

// For each root in order, one record per file in order, its contents by boundSkillFileContents;
// neither executable nor in need of an ownership proof.
std::vector<SkillFileInstallation> skillFileInstallations(const std::vector<BundledSkillFile>&, const std::filesystem::path& command,
    const std::vector<std::filesystem::path>& roots);

// What an instruction file at the relative path holds once installed: a ".md" file that is UTF-8 bound
// to the command with skillContents, any other file byte for byte (a descriptor or a picture is never
// read as instructions).
std::string boundSkillFileContents(std::string_view relativePath, std::string_view bytes, const std::filesystem::path& command);

// The UTF-8 text with every match of the invocation pattern replaced by the command's path as one
// shell-quoted word, taken literally. Throws Failure::writeFailed when the text cannot be matched.
std::string skillContents(std::string_view text, const std::filesystem::path& command);

}
