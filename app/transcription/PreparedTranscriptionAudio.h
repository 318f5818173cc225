#pragma once

#include "app/model/captions/TranscriptAudioMap.h"
#include "app/transcription/TranscriptionWorkDirectory.h"
#include "platform/fs/Url.h"

#include <memory>

namespace kestrovane {

// Audio made ready for recognition: the file, how its time maps onto the source's, and its length in
// seconds, all inside a work folder of its own. cleanup() removes that folder once, under its lock;
// it never throws. Any thread.
class PreparedTranscriptionAudio {
public:
    PreparedTranscriptionAudio(Url audioURL, TranscriptAudioMap audioMap, double duration, std::unique_ptr<TranscriptionWorkDirectory>);

    const Url& audioURL() const { return m_audioURL; }
    const TranscriptAudioMap& audioMap() const { return m_audioMap; }
    double duration() const { return m_duration; }
    const std::filesystem::path& directory() const { return m_directory->path(); }

    void cleanup() { m_directory->cleanup(); }
    bool isCleaned() const { return m_directory->isCleaned(); }

private:
    Url m_audioURL;
    TranscriptAudioMap m_audioMap;
    double m_duration;
    std::unique_ptr<TranscriptionWorkDirectory> m_directory;
};

}
