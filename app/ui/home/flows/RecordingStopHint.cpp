#include "app/ui/home/flows/RecordingStopHint.h"

#include "platform/text/Localizer.h"

#include <vector>

namespace kestrovane {

std::string RecordingStopHint::howToStop(const Ways& ways)
{
    const auto& localizer = Localizer::shared();
    std::vector<std::string> parts { localizer.localizedString("end the sharing with your desktop\u2019s screen-sharing indicator") };
    if (ways.stopShortcut)
        parts.push_back(fillPlaceholders(localizer.localizedString("press %@"), { *ways.stopShortcut }));
    if (ways.desktopHasTray)
        parts.push_back(localizer.localizedString("choose Stop Recording from the Kestrovane icon in the tray"));
    parts.push_back(localizer.localizedString("bring Kestrovane forward (start kestrovane again) to show the recording bar"));
    std::string list;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0)
            list += index + 1 == parts.size() ? (parts.size() > 2 ? ", or " : " or ") : ", ";
        list += parts[index];
    }
    return fillPlaceholders(localizer.localizedString("To stop, %@."), { list });
}

std::string RecordingStopHint::barStaysInRecording()
{
    return Localizer::shared().localizedString(barInRecording);
}

}
