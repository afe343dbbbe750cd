// The answer stays readable: every waiter after the answer gets it, not only the first.
#include "app/ui/dialog_answer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using kestrel::DialogAnswer;
using kestrel::test::runTask;

TEST(DialogAnswerTest, EveryWaitAfterTheAnswerReadsIt)
{
    DialogAnswer answer;
    answer.give(QStringLiteral("delete"));
    answer.give(QStringLiteral("keep")); // later answers are ignored
    EXPECT_EQ(runTask(answer.wait(), 1s), QVariant(QStringLiteral("delete")));
    EXPECT_EQ(runTask(answer.wait(), 1s), QVariant(QStringLiteral("delete")));
}

} // namespace
