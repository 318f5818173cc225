#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include "app/editor/screenshot/RecognizedTextReadingOrder.h"

#include "app/editor/screenshot/TextClipboard.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <algorithm>
#include <exception>

namespace kestrovane {

bool ScreenshotTextRecognition::copyRecognizedTextFragments(
    const std::vector<RecognizedTextFragment>& fragments, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    // Copying starts no recovery work itself, but it is a new user operation, and the application
    // refuses those until the launch recovery has made the lease ready.
    if (!permitsNewOperation(sharedRecoveryProcessLease))
        return false;
    std::vector<RecognizedTextFragment> kept;
    std::copy_if(fragments.begin(), fragments.end(), std::back_inserter(kept),
        [](const RecognizedTextFragment& fragment) { return !fragment.text.empty(); });
    sortInReadingOrder(kept, displayReadingOrder);
    if (kept.empty())
        return false;

    // Fragments carry their own spacing, so those of one line are joined as they are.
    std::string text;
    for (std::size_t position = 0; position < kept.size(); ++position) {
        if (position > 0 && kept[position].lineIndex != kept[position - 1].lineIndex)
            text += '\n';
        text += kept[position].text;
    }
    selectRecognizedTextFragments(kept);
    return copyRecognizedText(text, sharedRecoveryProcessLease);
}

bool ScreenshotTextRecognition::copyRecognizedText(const std::string& text, SharedRecoveryProcessLease* sharedRecoveryProcessLease)
{
    if (!permitsNewOperation(sharedRecoveryProcessLease) || text.empty() || !m_services.clipboard)
        return false;
    return m_services.clipboard->replaceText(text);
}

}
