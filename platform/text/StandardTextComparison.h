#pragma once

#include <string_view>

struct UCollator;

namespace kestrovane {

// The order people expect of names in a list, as file managers sort them: by the current locale's
// collation, with runs of digits compared as numbers ("Mic 2" before "Mic 10"). One comparison object
// serves a whole sort; it is not shared between threads.
class StandardTextComparison {
public:
    StandardTextComparison();
    ~StandardTextComparison();
    StandardTextComparison(const StandardTextComparison&) = delete;
    StandardTextComparison& operator=(const StandardTextComparison&) = delete;

    // Negative, zero or positive; texts the collation cannot tell apart compare by their bytes.
    int compare(std::string_view, std::string_view) const;
    bool operator()(std::string_view left, std::string_view right) const { return compare(left, right) < 0; }

private:
    UCollator* m_collator = nullptr;
};

}
