/*
 * Runs the linked tests while one TestEnvironment, created before GoogleTest starts, stays alive.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    zem::test::TestEnvironment environment;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
