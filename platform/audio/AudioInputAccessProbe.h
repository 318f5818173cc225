#pragma once

#include "platform/audio/DeviceAccess.h"

#include <memory>
#include <mutex>

namespace kestrovane {

// probeAudioInputAccess for those that ask often (every status read): the connection to the sound
// server is kept between calls, and the server's default source is asked on it each time, so the
// answer follows a changed or removed default at once, as a new connection's would. A connection the
// server has closed (it stopped, or restarted) is seen in the call that uses it, and that call answers
// on a new one; a server that cannot be reached or refuses this client leaves nothing kept, and the
// next call connects again. So does a change of the environment that names the server or this
// client's credentials (PULSE_SERVER, PULSE_COOKIE, ...); the client configuration file is read at
// connect only, as by every client that stays connected.
class AudioInputAccessProbe {
public:
    AudioInputAccessProbe();
    ~AudioInputAccessProbe();
    AudioInputAccessProbe(const AudioInputAccessProbe&) = delete;
    AudioInputAccessProbe& operator=(const AudioInputAccessProbe&) = delete;

    // The default source asked for on the kept connection, its answer read later: the server works on
    // it while the asker does other work. It holds the probe until it is answered or let go; let go
    // unanswered, it waits for the answer and drops it, so that nothing is left for the next call. Not
    // to be asked again on the same thread before it is answered.
    class Question {
    public:
        Question(Question&&) noexcept;
        Question& operator=(Question&&) = delete;
        ~Question();

        // What access() answers: on a kept connection found closed by the server, or with no kept
        // connection to ask on, the answer of a new one.
        DeviceAccess answer();

    private:
        friend class AudioInputAccessProbe;
        explicit Question(AudioInputAccessProbe&);

        AudioInputAccessProbe* m_probe;
        std::unique_lock<std::mutex> m_guard;
        // Sent on the kept connection and not answered yet.
        bool m_pending = false;
    };

    Question ask();
    DeviceAccess access();

private:
    struct Connection;

    DeviceAccess answerOnNewConnection();

    std::mutex m_lock;
    std::unique_ptr<Connection> m_connection;
};

}
