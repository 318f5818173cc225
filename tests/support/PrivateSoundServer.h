#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <sys/types.h>
#include <vector>

namespace kestrovane::test {

// A PulseAudio server of the test program's own, with a null output and a null input, its own
// runtime folder and socket, and a test microphone: what is played into its feed output comes out of
// the microphone source, the feed's monitor remapped into an ordinary input. While the object lives, PULSE_SERVER points this process's clients at it;
// the server stops when the object goes away. Tests skip where it cannot start, unless CI=true.
class PrivateSoundServer {
public:
    static constexpr const char* sinkName = "kestrovane_test_output";
    static constexpr const char* sourceName = "kestrovane_test_microphone";
    static constexpr const char* sourceDescription = "Kestrovane Test Microphone";
    static constexpr const char* microphoneFeedSinkName = "kestrovane_test_microphone_feed";
    static constexpr const char* playedMicrophoneName = "kestrovane_test_played_microphone";
    static constexpr const char* playedMicrophoneDescription = "Kestrovane Played Microphone";

    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool started() const { return m_started; }
    // The server's process while it runs.
    pid_t serverProcess() const { return m_server; }
    // Why it did not start.
    const std::string& failure() const { return m_failure; }

    // Plays interleaved 32-bit float frames into the output through the client library and waits
    // until the server has played them; false when that failed.
    bool play(const std::string& sink, const std::vector<float>& frames, int sampleRate, int channelCount) const;

    // Loads a module into the server, such as another null input, and answers its index; none when the
    // server refused. Unloading takes the module's devices away again.
    std::optional<std::uint32_t> loadModule(const std::string& name, const std::vector<std::string>& arguments);
    bool unloadModule(std::uint32_t index);
    // Every instance of the module unloaded, and their devices with them; false when the server refused.
    bool unloadModules(const std::string& name);
    // Makes the source the server's default; false when the server refused.
    bool setDefaultSource(const std::string& name);
    // A listener on a free loopback port whose address list admits no client, so that the server
    // refuses whoever connects there as not allowed: the address a client names it by
    // ("tcp:127.0.0.1:<port>"); none when the server refused to listen.
    std::optional<std::string> openRefusingListener();

    // Suspends the output (what plays on it stands still) or lets it run again; false when the server
    // refused.
    bool suspendOutput(bool suspended);
    // Ends the server now; PULSE_SERVER keeps naming its socket, so clients find no server there.
    void stop();

    // What the output plays, recorded from its monitor as interleaved 32-bit float stereo at 48 kHz
    // from the moment it starts until stop() or its end.
    class OutputRecording {
    public:
        explicit OutputRecording(const PrivateSoundServer&);
        ~OutputRecording();
        OutputRecording(const OutputRecording&) = delete;
        OutputRecording& operator=(const OutputRecording&) = delete;

        // Whether the recording stream opened.
        bool started() const { return m_started; }
        // Stops and answers what was recorded.
        std::vector<float> stop();

    private:
        std::atomic<bool> m_stopping { false };
        bool m_started = false;
        std::mutex m_lock;
        std::vector<float> m_samples;
        std::thread m_thread;
    };

    // A 440 Hz tone at half of full scale played into the output without a break, from the moment the
    // object is made until it goes, through one stream with half a second buffered ahead, as a media
    // player plays: the output renders that far ahead of what is heard.
    class ContinuousTone {
    public:
        explicit ContinuousTone(const PrivateSoundServer&);
        ~ContinuousTone();
        ContinuousTone(const ContinuousTone&) = delete;
        ContinuousTone& operator=(const ContinuousTone&) = delete;

        // Whether the stream opened and is being heard.
        bool started() const { return m_started; }

    private:
        std::atomic<bool> m_stopping { false };
        bool m_started = false;
        std::thread m_thread;
    };

private:
    // Runs a command of the server's own, its standard output written to `output` when one is named.
    int runServerCommand(const std::vector<std::string>& arguments, const std::filesystem::path& output = {});
    // This process's environment with the server's own home and runtime folder.
    std::vector<std::string> serverEnvironment() const;
    bool awaitServing(const std::string& server);
    std::string m_socket;
    pid_t m_server = -1;

    TemporaryDirectory m_runtime;
    ScopedEnvironment m_environment;
    bool m_started = false;
    std::string m_failure;
};

// Whether the tests run in CI, where a missing daemon is a failure rather than a skip.
bool runningInCI();

}
