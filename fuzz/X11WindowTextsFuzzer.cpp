#include "fuzz/FuzzCheck.h"
#include "platform/capture/X11WindowTexts.h"
#include "platform/text/UnicodeScalars.h"

#include <cstring>

using namespace kestrovane;

namespace {

// The input cut into the properties a window's client sets: eight bytes of _NET_WM_PID's first item,
// then WM_CLASS and _NET_WM_NAME, each after a two-byte length, and WM_NAME in what is left.
struct Cursor {
    std::string_view rest;

    std::string_view take(std::size_t count)
    {
        const auto taken = rest.substr(0, count);
        rest.remove_prefix(taken.size());
        return taken;
    }
    std::size_t length()
    {
        const auto bytes = take(2);
        return bytes.size() < 2 ? 0 : static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
    }
};

bool isText(const std::string& text)
{
    return UnicodeScalars::count(text).has_value();
}

}

// What other programs put in their windows' properties, which the window list and the active
// application read: names, classes and the process a client says it runs in.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Cursor cursor { fuzz::text(data, size) };
    std::vector<unsigned long> pidItems;
    if (const auto bytes = cursor.take(sizeof(unsigned long)); bytes.size() == sizeof(unsigned long)) {
        unsigned long item = 0;
        std::memcpy(&item, bytes.data(), sizeof item);
        pidItems.push_back(item);
    }
    const auto wmClass = cursor.take(cursor.length());
    const auto utf8Name = cursor.take(cursor.length());
    const auto latin1Name = cursor.rest;

    const auto names = X11WindowTexts::classNames(wmClass);
    fuzz::require(isText(names.instance) && isText(names.className), "the class names are text");
    fuzz::require(names.instance.find('\0') == std::string::npos && names.className.find('\0') == std::string::npos, "a class name holds no NUL");
    const auto instanceBytes = wmClass.substr(0, wmClass.find('\0'));
    fuzz::require(names.instance.size() >= instanceBytes.size() && names.instance.size() <= 2 * instanceBytes.size(), "the instance is every byte before the first NUL");
    const auto identifier = X11WindowTexts::applicationIdentifier(names);
    fuzz::require(identifier == (names.instance.empty() ? (names.className.empty() ? std::nullopt : std::optional(names.className)) : std::optional(names.instance)),
        "the identifier is the instance, else the class");

    const auto process = X11WindowTexts::statedProcess(pidItems);
    if (process)
        fuzz::require(*process > 0 && static_cast<unsigned long>(*process) == pidItems.front(), "a stated process is the item, a possible process number");
    else
        fuzz::require(pidItems.empty() || pidItems.front() == 0 || pidItems.front() > 0x7FFFFFFFul, "a possible process number is taken");

    const auto title = X11WindowTexts::title(utf8Name, latin1Name);
    fuzz::require(title.has_value() == (!utf8Name.empty() || !latin1Name.empty()), "a window with a name has a title");
    if (title)
        fuzz::require(isText(*title), "a title is text");
    return 0;
}
