/*
 * Checks that ArchivePassword returns the built-in default, and skips when the environment
 * variable overrides it.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Settings, ArchivePasswordHasTheGameDefault)
{
    const char* set = std::getenv("TORVIK_ARCHIVE_PASSWORD");
    if (set && *set)
        GTEST_SKIP() << "TORVIK_ARCHIVE_PASSWORD is set, so the default password is not in use";
    EXPECT_STREQ(ArchivePassword(), "mbt..r");
}
