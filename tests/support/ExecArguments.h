#pragma once

#include <string>
#include <vector>

namespace kestrovane::test {

// The texts as the null-terminated list of pointers that exec and posix_spawn take for argv and envp.
// It points into the texts, which must outlive it unchanged.
inline std::vector<char*> execArguments(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}
