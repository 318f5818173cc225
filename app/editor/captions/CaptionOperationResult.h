#pragma once

#include "app/model/captions/CaptionChangeResult.h"
#include "app/editor/captions/CaptionInsertionDraft.h"
#include "app/model/captions/CaptionOperationError.h"

#include <variant>

namespace kestrovane {

// Caption edits report failure as a value: what they did, or why they did nothing.
using CaptionOperationResult = std::variant<CaptionChangeResult, CaptionOperationError>;
using CaptionDraftResult = std::variant<CaptionInsertionDraft, CaptionOperationError>;

// Runs a caption edit so that nothing escapes it: its caption error comes back unchanged, and any
// other failure, of whichever layer below, becomes invalidCaption.
template<typename Result, typename Body>
Result captionOperationResult(Body&& body)
{
    try {
        return Result(body());
    } catch (const CaptionOperationError& error) {
        return Result(error);
    } catch (...) {
        return Result(CaptionOperationError(CaptionOperationError::Kind::invalidCaption));
    }
}

}
