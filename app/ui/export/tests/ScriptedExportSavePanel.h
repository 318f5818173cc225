#pragma once

#include "app/ui/export/ExportSavePanel.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane::test {

// The export save panel at the edge of the machine: it keeps each request and answers what the test
// says, after running what the test wants done while it is open.
class ScriptedExportSavePanel final : public ExportSavePanel {
public:
    std::optional<std::filesystem::path> run(const ExportSavePanelRequest& request) override
    {
        requests.push_back(request);
        if (whileOpen)
            whileOpen();
        return answer;
    }

    std::vector<ExportSavePanelRequest> requests;
    std::optional<std::filesystem::path> answer;
    std::function<void()> whileOpen;
};

}
