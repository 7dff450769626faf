// The main of every test program: wired like the game, then the tests.
#include <gtest/gtest.h>

#include "support/test_wiring.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  wire_tests();
  return RUN_ALL_TESTS();
}
