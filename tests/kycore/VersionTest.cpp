/*
 * Compares the version strings of both libraries with a literal and each other.
 */
#include "kycore/Version.h"
#include "kyobjects/KyVersion.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, LibrariesReportTheBuildVersion) {
    EXPECT_EQ(std::string(kycore::version()), "18.0.0");
    EXPECT_EQ(std::string(KyObjectsVersion()), std::string(kycore::version()));
}
