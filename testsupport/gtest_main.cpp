// The main() of every GoogleTest program. Under wine, standard output in text
// mode turns each line end into CR-LF; the list of tests that CMake reads
// from a program (gtest_discover_tests) must end its lines in LF alone, as
// natively.
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
