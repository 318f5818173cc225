#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane {

// Where an editor's exports and clipboard copies list the files they kept for recovery.
struct ExportRecoveryReviewSink {
    // For an output-recovery failure, starts listing its kept files for review and answers true; any
    // other failure starts nothing.
    std::function<bool(const std::exception&)> includeFailure;
    // Lists the files a finished export kept: its output, the kept paths and the journal naming them.
    std::function<void(const std::filesystem::path& outputURL, const std::vector<std::string>& recoveryPaths, const std::string& journalPath)>
        includeCurrentExportRecovery;

    // The application's recovery review store.
    static ExportRecoveryReviewSink applicationStore();
};

}
