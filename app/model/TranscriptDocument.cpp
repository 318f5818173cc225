#include "app/model/TranscriptDocument.h"

#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

TranscriptDocument TranscriptDocument::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader document(value, path);
    KeyedReader recognition(document.required("recognition"), document.pathFor("recognition"));
    KeyedReader source(recognition.required("source"), recognition.pathFor("source"));
    Uuid projectID = source.decode("projectID", Uuid::decode);
    return { decodeRetainedMembers(value, path), projectID };
}

nlohmann::json TranscriptDocument::encode(const TranscriptDocument& document, const CodingPath& path)
{
    return encodeRetainedMembers(document.members, path);
}

}
