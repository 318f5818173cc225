// The transcription service with a scripted engine, for tests of the real process: its recognitions
// run until they are cancelled, and either stop then ("--recognition=stops") or never do
// ("--recognition=ignores-cancellation"). The heartbeat and the stuck timeout come from the command
// line ("--heartbeat=SECONDS", "--stuck-timeout=SECONDS").
#include "platform/error/CancellationError.h"
#include "services/transcription/service/TranscriptionServiceDelegate.h"
#include "services/transcription/service/tests/ScriptedRecognitionBackend.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace kestrovane::testServiceMain {

std::optional<std::string_view> option(std::string_view argument, std::string_view name)
{
    if (!argument.starts_with(name))
        return std::nullopt;
    return argument.substr(name.size());
}

int run(int count, char** arguments)
{
    TranscriptionServiceDelegate::Timings timings;
    bool heedsCancellation = true;
    for (int index = 1; index < count; ++index) {
        const std::string_view argument = arguments[index];
        if (auto value = option(argument, "--heartbeat="))
            timings.heartbeatInterval = std::stod(std::string(*value));
        else if (auto value = option(argument, "--stuck-timeout="))
            timings.stuckCancellationTimeout = std::stod(std::string(*value));
        else if (auto value = option(argument, "--recognition="))
            heedsCancellation = *value != "ignores-cancellation";
        else {
            std::fprintf(stderr, "unknown argument %s\n", arguments[index]);
            return 2;
        }
    }
    auto backend = std::make_shared<test::ScriptedRecognitionBackend>([heedsCancellation](const RecognitionJob& job, std::span<const float>,
                                                                          const TranscriptionCancellation& cancellation,
                                                                          const std::function<void(double)>& progress) {
        progress(0.25);
        while (!heedsCancellation || !cancellation.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        throw CancellationError();
        return RecognitionOutput { job.language, {} };
    });
    TranscriptionServiceDelegate::serve(backend, timings);
}

}

int main(int count, char** arguments)
{
    return kestrovane::testServiceMain::run(count, arguments);
}
