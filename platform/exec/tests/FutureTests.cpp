#include "platform/exec/Future.h"
#include "platform/exec/WorkerPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane::futureTests {
namespace {

struct Heard {
    std::optional<std::string> value;
    std::string error;
};

Future<std::string>::Completion recordInto(std::vector<Heard>& heard)
{
    return [&heard](std::optional<std::string> value, std::exception_ptr error) {
        Heard entry { std::move(value), {} };
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& thrown) {
                entry.error = thrown.what();
            }
        }
        heard.push_back(std::move(entry));
    };
}

TEST(FutureTest, EveryWaiterHearsTheFirstResultOnceWhetherItAskedBeforeOrAfter)
{
    Promise<std::string> promise;
    auto future = promise.future();
    std::vector<Heard> heard;
    future.whenSettled(recordInto(heard));
    EXPECT_FALSE(future.isSettled());
    EXPECT_THROW(future.get(), std::logic_error);

    promise.setValue("written");
    promise.setError(std::make_exception_ptr(std::runtime_error("too late")));
    future.whenSettled(recordInto(heard));

    ASSERT_EQ(heard.size(), 2u);
    for (const auto& entry : heard) {
        EXPECT_EQ(entry.value, "written");
        EXPECT_EQ(entry.error, "");
    }
    EXPECT_TRUE(future.isSettled());
    EXPECT_EQ(future.get(), "written");
}

TEST(FutureTest, AnErrorReachesWaitersAndGet)
{
    Promise<std::string> promise;
    auto future = promise.future();
    std::vector<Heard> heard;
    future.whenSettled(recordInto(heard));
    promise.setError(std::make_exception_ptr(std::runtime_error("disk full")));

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0].value);
    EXPECT_EQ(heard[0].error, "disk full");
    EXPECT_THROW(future.get(), std::runtime_error);
}

TEST(FutureTest, APromiseDroppedUnsettledBreaksItsFuture)
{
    std::optional<Future<std::string>> future;
    std::vector<Heard> heard;
    {
        Promise<std::string> promise;
        future = promise.future();
        future->whenSettled(recordInto(heard));
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0].value);
    EXPECT_THROW(future->get(), std::future_error);
}

TEST(FutureTest, WorkOnAnotherThreadTellsTheWaiterThere)
{
    WorkerPool pool(1);
    auto promise = std::make_shared<Promise<std::string>>();
    auto future = promise->future();
    std::promise<std::thread::id> toldOn;
    future.whenSettled([&](std::optional<std::string> value, std::exception_ptr) {
        EXPECT_EQ(value, "done");
        toldOn.set_value(std::this_thread::get_id());
    });
    std::promise<std::thread::id> workedOn;
    pool.submit([promise, &workedOn] {
        workedOn.set_value(std::this_thread::get_id());
        promise->setValue("done");
    });
    auto told = toldOn.get_future();
    ASSERT_EQ(told.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(told.get(), workedOn.get_future().get());
}

}
}
