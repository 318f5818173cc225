#pragma once

#include "app/state/automation/project/AutomationRectInfo.h"
#include "platform/json/CodingError.h"
#include "platform/uuid/Uuid.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace kestrovane {

// The text recognised in a screenshot: all of it, and line by line with each line's box in 0-1
// fractions of the image, standardised. Coded under its field names, read back from the same keys.
struct AutomationRecognizedText {
    struct Line {
        std::string text;
        AutomationRectInfo rect;

        static Line decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const Line&, const CodingPath& = {});
        bool operator==(const Line&) const = default;
    };
    // The lines' texts joined by one line feed each, in line order.
    std::string text;
    std::vector<Line> lines;

    static AutomationRecognizedText decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationRecognizedText&, const CodingPath& = {});
    bool operator==(const AutomationRecognizedText&) const = default;
};

// What "project.text" answers: the editor's session as it was when the command began, and its text.
struct AutomationRecognizedTextResult {
    Uuid projectID;
    AutomationRecognizedText recognizedText;
};

}
