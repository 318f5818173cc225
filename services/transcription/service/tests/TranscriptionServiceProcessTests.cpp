#include "platform/ipc/ServiceFrame.h"
#include "platform/ipc/ServiceLauncher.h"
#include "services/transcription/contract/TranscriptionJobReply.h"
#include "services/transcription/contract/TranscriptionJobRequest.h"
#include "services/transcription/contract/TranscriptionModelValidationReply.h"
#include "services/transcription/contract/TranscriptionServiceContract.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/GgmlModelWriter.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

namespace kestrovane::transcriptionServiceProcessTests {

using namespace kestrovane::test;
namespace Contract = TranscriptionServiceContract;

// What the service sent, and how its processes and connections ended, in order.
class Heard {
public:
    void add(std::string event)
    {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    bool waitFor(const std::string& event, std::size_t times = 1, std::chrono::milliseconds limit = patience)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event)) >= times; });
    }
    std::size_t count(const std::string& event) const
    {
        std::lock_guard guard(m_lock);
        return static_cast<std::size_t>(std::count(m_events.begin(), m_events.end(), event));
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

// The application's side of one service: calls by the contract, replies decoded by it.
struct ServiceFixture : ::testing::Test {
    TemporaryDirectory folder;
    Heard heard;
    std::unique_ptr<ServiceLauncher> launcher;
    std::unique_ptr<ServiceConnection> connection;

    void launch(const std::string& program, std::vector<std::string> arguments = {})
    {
        launcher = std::make_unique<ServiceLauncher>(program, std::move(arguments), [this](const ServiceExit& exit) {
            heard.add(exit.exitStatus ? "exited with " + std::to_string(*exit.exitStatus) : "killed by " + std::to_string(exit.signal.value_or(0)));
        });
        connection = connect("connection");
    }

    std::unique_ptr<ServiceConnection> connect(const std::string& name)
    {
        auto made = launcher->connect();
        made->setRemoteInterface(Contract::makeInterface());
        made->setInterruptionHandler([this, name] { heard.add(name + " interrupted"); });
        made->resume();
        return made;
    }

    void ping(ServiceConnection& target)
    {
        target.call(Contract::pingSelector, nlohmann::json::array(),
            [this](const nlohmann::json* arguments) { heard.add(arguments ? "ping " + arguments->at(0).get<std::string>() : "ping failed"); });
    }

    void validate(const std::string& path, const std::string& jobID)
    {
        const auto admitted = Contract::makeInterface().classes({ std::string(Contract::validateModelSelector), 0, true });
        connection->call(Contract::validateModelSelector, nlohmann::json::array({ path, jobID }), [this, admitted](const nlohmann::json* arguments) {
            if (!arguments)
                return heard.add("validation failed");
            const auto reply = TranscriptionModelValidationReply::decode(arguments->at(0), admitted);
            heard.add("validated " + reply.failureCode().value_or(reply.engineIdentifier().value_or("") + " " + reply.architecture().value_or("")));
        });
    }

    void startJob(const TranscriptionJobRequest& request)
    {
        const auto interface = Contract::makeInterface();
        const auto admitted = interface.classes({ std::string(Contract::startJobSelector), 0, true });
        const auto receiver = connection->exportReceiver(*interface.interface({ std::string(Contract::startJobSelector), 1, false }),
            [this](const std::string&, const nlohmann::json& arguments) {
                heard.add("progress " + arguments.at(0).get<std::string>() + " " + std::to_string(arguments.at(1).get<double>()));
            });
        connection->call(Contract::startJobSelector, nlohmann::json::array({ request.encode(), receiver }),
            [this, admitted](const nlohmann::json* arguments) {
                if (!arguments)
                    return heard.add("job failed");
                const auto reply = TranscriptionJobReply::decode(arguments->at(0), admitted);
                std::string text;
                for (const auto& phrase : reply.phrases())
                    text += (text.empty() ? "" : " ") + phrase.text();
                heard.add("job " + reply.jobID() + " " + reply.failureCode().value_or(reply.language().value_or("?") + ": " + text));
            });
    }

    TranscriptionJobRequest request(const std::string& jobID, const std::string& modelPath, const std::vector<float>& samples)
    {
        const auto audio = writeCanonicalPCM(folder / (jobID + ".wav"), samples);
        return TranscriptionJobRequest(jobID, modelPath, audio.string(), static_cast<std::int64_t>(samples.size()), "en", "en", {});
    }

    ~ServiceFixture() override
    {
        connection.reset();
        launcher.reset();
    }
};

TEST_F(ServiceFixture, ACancelledJobWhoseEngineDoesNotStopEndsTheServiceWithStatusOne)
{
    launch(test::environmentPath("KV_TRANSCRIPTION_TEST_SERVICE"), { "--heartbeat=0.2", "--stuck-timeout=0.5", "--recognition=ignores-cancellation" });
    startJob(request("stubborn", "/models/any.bin", std::vector<float>(1600, 0.1f)));
    ASSERT_TRUE(heard.waitFor("progress stubborn 0.250000"));
    connection->send(Contract::cancelJobSelector, nlohmann::json::array({ "stubborn" }));
    ASSERT_TRUE(heard.waitFor("exited with 1"));
    ASSERT_TRUE(heard.waitFor("connection interrupted"));
    EXPECT_EQ(heard.count("job failed"), 1u);
}

TEST_F(ServiceFixture, ACancelledJobWhoseEngineStopsIsAnsweredCancelledAndTheServiceLivesOn)
{
    launch(test::environmentPath("KV_TRANSCRIPTION_TEST_SERVICE"), { "--heartbeat=0.2", "--stuck-timeout=0.5", "--recognition=stops" });
    startJob(request("prompt", "/models/any.bin", std::vector<float>(1600, 0.1f)));
    ASSERT_TRUE(heard.waitFor("progress prompt 0.250000"));
    // The heartbeat repeats the fraction over the link while the job runs.
    EXPECT_TRUE(heard.waitFor("progress prompt 0.250000", 3));
    connection->send(Contract::cancelJobSelector, nlohmann::json::array({ "prompt" }));
    ASSERT_TRUE(heard.waitFor("job prompt cancelled"));
    ping(*connection);
    ASSERT_TRUE(heard.waitFor("ping scripted/1"));
    EXPECT_EQ(heard.count("exited with 1"), 0u);
    EXPECT_EQ(heard.count("connection interrupted"), 0u);
}

TEST_F(ServiceFixture, AnArgumentThatDoesNotDecodeClosesOnlyItsConnection)
{
    launch(test::environmentPath("KV_TRANSCRIPTION_SERVICE"));
    struct Case {
        const char* name;
        nlohmann::json arguments;
    };
    const Case cases[] = {
        { "a reply where a request goes", nlohmann::json::array({ TranscriptionJobReply("a", std::nullopt, "en", {}).encode(), { { "$proxy", 1 } } }) },
        { "a request without its frame count",
            nlohmann::json::array({ { { "$class", "KestrovaneTranscriptionJobRequest" }, { "jobID", "a" } }, { { "$proxy", 1 } } }) },
        { "a receiver that is no proxy", nlohmann::json::array({ request("a", "/m", { 0.1f }).encode(), "receiver" }) },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto raw = launcher->connectSocket();
        ServiceFrame::write(raw.get(), { { "id", 1 }, { "op", Contract::startJobSelector }, { "args", entry.arguments } });
        EXPECT_EQ(ServiceFrame::read(raw.get()), std::nullopt);
    }
    ping(*connection);
    ASSERT_TRUE(heard.waitFor("ping " + std::string(Contract::runtimeIdentifier)));
    EXPECT_EQ(heard.count("connection interrupted"), 0u);
}

TEST_F(ServiceFixture, TheServiceAnswersWithItsEngineAndRefusesModelsItCannotUse)
{
    launch(test::environmentPath("KV_TRANSCRIPTION_SERVICE"));
    ping(*connection);
    ASSERT_TRUE(heard.waitFor("ping " + std::string(Contract::runtimeIdentifier)));
    if (const auto& builtIn = Contract::builtInModel()) {
        validate(builtIn->modelPath, "built-in");
        ASSERT_TRUE(heard.waitFor("validated pocketsphinx en-us"));
        const auto other = folder.write("model.bin", "not a model");
        validate(other.string(), "other");
        ASSERT_TRUE(heard.waitFor("validated model.unsupportedFormat"));
        startJob(request("other", other.string(), std::vector<float>(1600, 0.1f)));
        ASSERT_TRUE(heard.waitFor("job other model.unsupportedFormat"));
    } else {
        const auto model = folder / "tiny.bin";
        GgmlModelFile::valid(4, 51865, 1).write(model);
        validate(model.string(), "generated");
        ASSERT_TRUE(heard.waitFor("validated whisper.cpp tiny"));
    }
}

TEST_F(ServiceFixture, TheBuiltInModelRecognisesRecordedSpeech)
{
    const auto& builtIn = Contract::builtInModel();
    if (!builtIn)
        GTEST_SKIP() << "this build's engine has no model of its own";
    auto speech = recordedSpeech("goforward.raw");
    if (!speech)
        GTEST_SKIP() << recordedSpeechMissing("goforward.raw");
    launch(test::environmentPath("KV_TRANSCRIPTION_SERVICE"));
    startJob(request("speech", builtIn->modelPath, *speech));
    // Recognising three seconds of speech is real work for the engine: on a loaded machine with the
    // sanitizers it takes longer than a message's round trip.
    ASSERT_TRUE(heard.waitFor("job speech en: go forward ten meters", 1, std::chrono::seconds(60)));
    EXPECT_EQ(heard.count("progress speech 1.000000"), 1u);
}

}
