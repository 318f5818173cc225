#include "platform/error/CancellationError.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <stop_token>

namespace errorTests {

using kestrovane::Error;

namespace {

struct StorageError : Error {
    using Error::Error;
};

}

TEST(Error, CarriesCodeMessageAndDetailsThroughABaseReference)
{
    try {
        throw StorageError("storage.full", "The disk is full.", {{"path", "/tmp/x"}});
    } catch (const Error& error) {
        EXPECT_EQ(error.code(), "storage.full");
        EXPECT_EQ(error.message(), "The disk is full.");
        EXPECT_EQ(error.details().at("path"), "/tmp/x");
        EXPECT_STREQ(error.what(), "storage.full: The disk is full.");
        std::ostringstream printed;
        printed << error;
        EXPECT_EQ(printed.str(), "storage.full: The disk is full. path=/tmp/x");
    }
}

TEST(CancellationError, IsRaisedOnlyOnceAStopWasRequested)
{
    std::stop_source source;
    EXPECT_NO_THROW(kestrovane::CancellationError::throwIfRequested(source.get_token()));
    source.request_stop();
    EXPECT_THROW(kestrovane::CancellationError::throwIfRequested(source.get_token()), kestrovane::CancellationError);
    EXPECT_NO_THROW(kestrovane::CancellationError::throwIfRequested(std::stop_token {}));
}

TEST(CancellationError, IsToldApartFromEveryOtherError)
{
    using kestrovane::CancellationError;
    EXPECT_TRUE(CancellationError::isCancellation(std::make_exception_ptr(CancellationError())));
    EXPECT_FALSE(CancellationError::isCancellation(std::make_exception_ptr(kestrovane::Error("storage.full", "The disk is full."))));
    EXPECT_FALSE(CancellationError::isCancellation(std::make_exception_ptr(std::runtime_error("cancelled"))));
    EXPECT_FALSE(CancellationError::isCancellation(nullptr));
}

}
