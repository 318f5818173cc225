#pragma once

#include <QImage>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The last shortcut row of an export at full opacity: a shortcut stays on screen for about a hundred
// frames, which then differ only in opacity and pop, applied while drawing.
class KeystrokeRowCache {
public:
    std::optional<QImage> row(const std::vector<std::string>& tokens, double referenceHeight, double overlayScale);

private:
    struct Key {
        std::vector<std::string> tokens;
        double referenceHeight = 0;
        double overlayScale = 0;
        bool operator==(const Key&) const = default;
    };
    std::mutex m_lock;
    std::optional<Key> m_key;
    std::optional<QImage> m_row;
};

}
