#include "app/state/windows/EditorWindowMatching.h"

namespace kestrovane {

bool EditorWindowMatching::isMatch(const EditorWindowRecord& record, const Request& request)
{
    if (request.fileURL) {
        if (record.fileURL && *record.fileURL == *request.fileURL)
            return true;
        return request.fileIdentity && record.fileIdentity && *request.fileIdentity == *record.fileIdentity;
    }
    if (record.fileURL)
        return false;
    if (record.sessionID == request.projectID)
        return true;
    return record.temporarySourceLeaseURL && *record.temporarySourceLeaseURL == request.sourceVideoURL;
}

EditorWindowMatching::Matches EditorWindowMatching::matches(const Request& request, const std::vector<EditorWindowRecord>& records)
{
    Matches found;
    for (const auto& record : records) {
        if (isMatch(record, request))
            (record.isRetired ? found.retired : found.live).push_back(record.sessionID);
    }
    return found;
}

}
