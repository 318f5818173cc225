#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace kestrovane {

// Puts recognised lines or fragments into reading order with a comparison that is not a strict weak
// ordering: "on different rows by more than the tolerance, else by left edge" is not transitive, so
// the standard sorts may not be given it (their behaviour is undefined, and can read past the range on
// unlucky boxes). A stable insertion sort applies the comparison as written: each item moves up past
// the items before it that it comes before, and stops at the first it does not. Defined for any
// comparison, the same order for the same input every time, and quadratic only in the number of items
// of one list (a screenshot's lines, a line's fragments).
template<typename T, typename Before>
void sortInReadingOrder(std::vector<T>& items, Before comesBefore)
{
    for (std::size_t next = 1; next < items.size(); ++next) {
        std::size_t place = next;
        while (place > 0 && comesBefore(items[next], items[place - 1]))
            --place;
        if (place == next)
            continue;
        T moving = std::move(items[next]);
        for (std::size_t shifted = next; shifted > place; --shifted)
            items[shifted] = std::move(items[shifted - 1]);
        items[place] = std::move(moving);
    }
}

}
