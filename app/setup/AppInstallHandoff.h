#pragma once

#include "app/setup/AppInstallRoots.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What the running copy tells the copy it installed and starts: who the parent is and where the copy
// went, as a launch argument, made trustworthy by a private receipt folder in the user's runtime folder
// whose "request" holds the same record and whose "decision" is the parent's answer. The argument can
// be forged or replayed by anyone; a receipt only counts when this user owns it, nobody else may open
// it, and it holds exactly this record.
struct AppInstallHandoff {
    enum class Decision { pending, committed, cancelled };

    struct ReceiptError : Error {
        ReceiptError()
            : Error("setup.handoffReceiptInvalid", "The install hand-off receipt could not be written.")
        {
        }
    };

    static constexpr std::string_view launchFlag = "--kestrovane-install-handoff";
    static constexpr std::size_t maximumPrivateFileSize = 16383;

    Uuid identifier;
    std::int32_t parentPID = 0;
    double parentLaunchDate = 0; // seconds, as ProcessTable::launchDate reads it
    Url source; // the parent's tree, links resolved
    Url destination; // the installed copy

    bool operator==(const AppInstallHandoff&) const = default;

    // The record an argument list carries; nothing for every doubt.
    static std::optional<AppInstallHandoff> parse(const std::vector<std::string>& arguments);
    // The two arguments that carry this record.
    std::vector<std::string> launchArguments() const;

    bool matchesParent(std::int32_t pid, std::optional<double> launchDate, const std::optional<Url>& bundleURL) const;
    // The bundle is the destination and lies directly in the system root or in the home's user root.
    bool isExpectedDestination(const Url& bundleURL, const Url& home, const AppInstallRoots& roots = AppInstallRoots::standard()) const;
    // "Kestrovane-install-handoff-<identifier>" in the per-user runtime folder.
    Url receiptDirectory() const;

    // Throws the file-system or coding error; leaves no folder behind unless the folder itself could
    // not be made.
    void prepareReceipt() const;
    // Throws ReceiptError for every failure; the previous decision then stays.
    void writeDecision(Decision) const;
    std::optional<Decision> readDecision() const;
    void removeReceipt() const;

    // The compact hand-off JSON.
    static AppInstallHandoff decode(const nlohmann::json&);
    static nlohmann::json encode(const AppInstallHandoff&);
    std::string encodedText() const;
};

// The per-user folder of hand-off receipts: $XDG_RUNTIME_DIR, else the temporary folder, links resolved.
std::string appInstallHandoffRuntimeDirectory();

}
