/*
 * Runs chooseWindowTitle over a table of executable paths and expected titles. The rows fix that
 * "companion" anywhere in the file name, in upper or lower case, selects the companion title, that
 * other paths get the standard one, and that an empty path has a title of its own.
 */
#include "host/window_title.h"

#include <gtest/gtest.h>

using kestrel::host::chooseWindowTitle;

TEST(WindowTitle, FollowsTheExecutableName)
{
    const struct {
        const char *path;
        const char *title;
    } cases[] = {
        {"/opt/kestrel/kestrel_desktop", "Kestrel SA"},
        {"C:/Program Files/Kestrel/kestrel_desktop.exe", "Kestrel SA"},
        {"/opt/kestrel/kestrel_companion", "Kestrel Companion"},
        {"/opt/kestrel/Kestrel-COMPANION.exe", "Kestrel Companion"},
        {"kestrelcompanionapp", "Kestrel Companion"},
        {"/opt/companion/kestrel_desktop", "Kestrel SA"}, // only the file name counts, not its folder
        {"/opt/kestrel/compan ion", "Kestrel SA"},
        {"C:\\Program Files\\companion\\kestrel_desktop.exe", "Kestrel SA"}, // Windows separators too
        {"C:\\Kestrel\\Kestrel_Companion.EXE", "Kestrel Companion"},
        {"C:\\Kestrel\\", "Kestrel SA"},
        {"", "Kestrel Desktop"},                          // the path could not be read
    };
    // The path is printed on failure, since the rows share one assertion.
    for (const auto &c : cases)
        EXPECT_EQ(chooseWindowTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
}
