/*
 * Checks that a Status is either ok or a failure with a message, and that a Result holds a value
 * or the error it was built from.
 */
#include "platform/core/status.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using platform::Result;
using platform::Status;

TEST(StatusTest, OkOrAMessage) {
    EXPECT_TRUE(Status().ok());
    EXPECT_TRUE(Status::Ok());
    EXPECT_EQ(Status::Ok().message(), "");
    const Status failed = Status::Error("the disk is full");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.message(), "the disk is full");
    EXPECT_FALSE(Status::Error("")) << "an empty message is still a failure";
}

TEST(StatusTest, AResultHoldsItsValueOrTheError) {
    // A unique_ptr cannot be copied, so this also shows that a Result takes its value by move. The
    // first star reaches the pointer, the second the int.
    Result<std::unique_ptr<int>> made(std::make_unique<int>(7));
    ASSERT_TRUE(made);
    EXPECT_EQ(**made, 7);
    EXPECT_TRUE(made.status().ok());

    const Result<int> failed(Status::Error("not a number"));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.message(), "not a number");

    const Result<int> misused(Status::Ok());
    EXPECT_FALSE(misused) << "an ok status carries no value, so it cannot make a result";
    EXPECT_EQ(misused.message(), "no value");
}

}  // namespace
