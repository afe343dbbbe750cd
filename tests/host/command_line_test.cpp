/*
 * Checks that collectCommandLineArguments drops the program name and keeps the rest unchanged,
 * including empty and non-ASCII arguments.
 */
#include "host/command_line.h"

#include <gtest/gtest.h>

using kestrel::host::collectCommandLineArguments;

TEST(CommandLine, KeepsEveryArgumentAfterTheProgramInOrder)
{
    const char *argv[] = {"kestrel_desktop", "--open", "R 1 234,50", "", "Zoë", nullptr};
    EXPECT_EQ(collectCommandLineArguments(5, argv),
              (std::vector<std::string>{"--open", "R 1 234,50", "", "Zoë"}));

    const char *programOnly[] = {"kestrel_desktop", nullptr};
    EXPECT_TRUE(collectCommandLineArguments(1, programOnly).empty());
    // With a count of 0 there is no program name to skip, and the null array must not be read.
    EXPECT_TRUE(collectCommandLineArguments(0, nullptr).empty());
}
