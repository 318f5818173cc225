#include "platform/playback/PreviewSoundOutput.h"

#include "platform/audio/PulsePlaybackStream.h"
#include "platform/audio/PulseThreadedConnection.h"
#include "platform/log/Log.h"
#include "platform/playback/PreviewPlayerLog.h"
#include "platform/playback/PreviewAudioDecoder.h"
#include "platform/playback/PreviewItemDecoding.h"

#include <algorithm>

namespace kestrovane {

namespace {

constexpr std::size_t bufferFrames = 4096;

}

PreviewSoundOutput::PreviewSoundOutput(Kind kind, DecodingOf decodingOf)
    : m_kind(kind)
    , m_decodingOf(std::move(decodingOf))
    , m_buffer(bufferFrames * PreviewAudioDecoder::channelCount)
{
}

PreviewSoundOutput::~PreviewSoundOutput() = default;

bool PreviewSoundOutput::connect()
{
    if (m_stream)
        return true;
    if (m_kind == Kind::none || !m_mayConnect)
        return false;
    m_mayConnect = false;
    try {
        m_stream = PulsePlaybackStream::open(PreviewAudioDecoder::sampleRate, PreviewAudioDecoder::channelCount, bufferSeconds);
        m_unavailableLogged = false;
        return true;
    } catch (const pulse::ConnectionFailure& failure) {
        if (!m_unavailableLogged) {
            m_unavailableLogged = true;
            previewPlayerLog().notice("The preview plays without sound", { publicField("reason", failure.what()) });
        }
        return false;
    }
}

bool PreviewSoundOutput::start(const Item& item, double itemTime, double rate)
{
    stop();
    PreviewItemDecoding* decoding = item ? m_decodingOf(item) : nullptr;
    if (!decoding || !decoding->hasSound() || !PreviewAudioDecoder::playsSoundAt(rate) || !connect())
        return false;
    m_sounds.push_back({ item, decoding->startSound(itemTime, rate), 0, false });
    m_stream->setCorked(false);
    return true;
}

void PreviewSoundOutput::stop()
{
    for (const auto& sound : m_sounds) {
        if (PreviewItemDecoding* decoding = m_decodingOf(sound.item))
            decoding->stopSound();
    }
    m_sounds.clear();
    m_written = 0;
    m_triggered = false;
    if (m_stream) {
        m_stream->setCorked(true);
        m_stream->flush();
    }
}

void PreviewSoundOutput::feed(const Item& next, double rate, float gain)
{
    if (!m_stream || m_sounds.empty())
        return;
    std::size_t writable = m_stream->writableFrames();
    while (writable > 0) {
        const auto playing = std::ranges::find_if(m_sounds, [](const Sound& sound) { return !sound.ended; });
        if (playing == m_sounds.end()) {
            PreviewItemDecoding* following = next && !plays(next) ? m_decodingOf(next) : nullptr;
            if (!following || !following->hasSound()) {
                // Nothing follows: what is written plays out even though it is less than the buffer.
                if (!m_triggered)
                    m_stream->trigger();
                m_triggered = true;
                return;
            }
            m_sounds.push_back({ next, following->startSound(0, rate), m_written, false });
            continue;
        }
        PreviewItemDecoding* decoding = m_decodingOf(playing->item);
        const std::size_t taken = decoding ? decoding->takeSound(playing->number, m_buffer.data(), std::min(writable, bufferFrames)) : 0;
        if (taken == 0) {
            if (!decoding || decoding->soundEnded(playing->number)) {
                playing->ended = true;
                playing->endFrame = m_written;
                continue;
            }
            return;
        }
        if (gain != 1.0f)
            std::ranges::transform(m_buffer.begin(), m_buffer.begin() + taken * PreviewAudioDecoder::channelCount, m_buffer.begin(),
                [gain](float sample) { return sample * gain; });
        m_stream->write(m_buffer.data(), taken);
        m_written += taken;
        writable -= taken;
        m_triggered = false;
    }
}

std::optional<double> PreviewSoundOutput::heardSeconds(const Item& item)
{
    const auto sound = std::ranges::find(m_sounds, item, &Sound::item);
    if (!m_stream || sound == m_sounds.end())
        return std::nullopt;
    const double start = static_cast<double>(sound->startFrame) / PreviewAudioDecoder::sampleRate;
    return std::max(0.0, m_stream->heardSeconds().value_or(0) - start);
}

bool PreviewSoundOutput::plays(const Item& item) const
{
    return m_stream && std::ranges::find(m_sounds, item, &Sound::item) != m_sounds.end();
}

bool PreviewSoundOutput::finished(const Item& item)
{
    const auto sound = std::ranges::find(m_sounds, item, &Sound::item);
    if (!m_stream || sound == m_sounds.end() || !sound->ended)
        return false;
    // The output's own buffer may keep a few milliseconds back for as long as nothing follows.
    constexpr double outputHoldBack = 0.05;
    const auto heard = m_stream->heardSeconds();
    return heard && *heard + outputHoldBack >= static_cast<double>(sound->endFrame) / PreviewAudioDecoder::sampleRate;
}

void PreviewSoundOutput::dropBefore(const Item& item)
{
    const auto found = std::ranges::find(m_sounds, item, &Sound::item);
    for (auto sound = m_sounds.begin(); sound != found; ++sound) {
        if (PreviewItemDecoding* decoding = m_decodingOf(sound->item))
            decoding->stopSound();
    }
    m_sounds.erase(m_sounds.begin(), found);
}

bool PreviewSoundOutput::checkFailure()
{
    if (!m_stream || !m_stream->failed())
        return false;
    previewPlayerLog().error("The preview's sound output failed; playback goes on without sound");
    for (const auto& sound : m_sounds) {
        if (PreviewItemDecoding* decoding = m_decodingOf(sound.item))
            decoding->stopSound();
    }
    m_sounds.clear();
    m_stream.reset();
    m_mayConnect = false;
    return true;
}

}
