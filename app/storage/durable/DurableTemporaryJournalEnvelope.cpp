#include "app/storage/durable/DurableTemporaryJournalEnvelope.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

namespace kestrovane {

namespace {

using Envelope = DurableTemporaryJournalEnvelope;
using Purpose = DurableJournalStoragePurpose;

// A section is opaque to the journal, but it is always an object.
nlohmann::json decodeSection(const nlohmann::json& value, const CodingPath& path)
{
    if (!value.is_object())
        throwTypeMismatch("object", value, path);
    return value;
}

nlohmann::json encodeSection(const nlohmann::json& value, const CodingPath&)
{
    return value;
}

struct Section {
    const char* key;
    std::optional<nlohmann::json> Envelope::*member;
    Purpose allowedFor;
};

constexpr Section sections[] = {
    { "activeRecordingSession", &Envelope::activeRecordingSession, Purpose::recordingSession },
    { "recordingRecoveryOwnership", &Envelope::recordingRecoveryOwnership, Purpose::recordingOwnership },
    { "recordingRescueNotices", &Envelope::recordingRescueNotices, Purpose::recordingRescueNotices },
    { "recoveryNoticeAcknowledgements", &Envelope::recoveryNoticeAcknowledgements, Purpose::recoveryNoticeAcknowledgements },
};

}

bool Envelope::isAllowedFor(Purpose purpose) const
{
    if (!records.empty() && purpose != Purpose::projectRecovery)
        return false;
    for (const auto& section : sections) {
        if ((this->*section.member).has_value() && section.allowedFor != purpose)
            return false;
    }
    return true;
}

Envelope Envelope::decode(const nlohmann::json& json, const CodingPath& path)
{
    KeyedReader reader(json, path);
    Envelope envelope;
    envelope.version = reader.readInt64("version");
    envelope.records = reader.decode("records", [](const nlohmann::json& value, const CodingPath& recordsPath) {
        return readArray(value, recordsPath, DurableTemporaryRecord::decode);
    });
    for (const auto& section : sections)
        envelope.*section.member = reader.decodeIfPresent(section.key, decodeSection);
    return envelope;
}

nlohmann::json Envelope::encode(const Envelope& envelope, const CodingPath& path)
{
    nlohmann::json json;
    KeyedWriter writer(json, path);
    writer.writeInt64("version", envelope.version);
    writer.writeJson("records", encodeArray(envelope.records, writer.pathFor("records"), DurableTemporaryRecord::encode));
    for (const auto& section : sections)
        writer.encodeIfPresent(section.key, envelope.*section.member, encodeSection);
    return json;
}

}
