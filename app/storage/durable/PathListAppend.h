#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace kestrovane {

// Adds a path to a report's list unless the list names it already, keeping the order of first mention.
inline void appendOnce(std::vector<std::string>& list, const std::string& path)
{
    if (std::find(list.begin(), list.end(), path) == list.end())
        list.push_back(path);
}

}
