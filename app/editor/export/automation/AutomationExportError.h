#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane {

// Why automation could not reserve or start an export of the open editor. The message is the text
// the automation caller reports.
class AutomationExportError : public Error {
public:
    enum class Kind { wrongMediaKind, exportLimitExceeded, alreadyExporting, imageNotLoaded };

    static constexpr const char* imageExportOfVideoMessage = "the open editor is a video project; png / jpeg export needs a screenshot project";
    static constexpr const char* videoExportOfScreenshotMessage
        = "the open editor is a screenshot project; mp4 / gif export needs a video project";

    static AutomationExportError wrongMediaKind(std::string message);
    // Carries the export-limit warning of the editor.
    static AutomationExportError exportLimitExceeded(std::string message);
    static AutomationExportError alreadyExporting();
    static AutomationExportError imageNotLoaded();

    Kind kind() const noexcept { return m_kind; }

private:
    AutomationExportError(Kind, std::string code, std::string message);

    Kind m_kind;
};

}
