// The start of a window test program: the application object first, as the
// program has it, then the tests. Listing the tests needs no window system.
#include <gtest/gtest.h>

#include "vcl/Forms.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  vcl::TApplication application(argc, argv);
  application.SetTitle("Korvel Data Converter");
  return RUN_ALL_TESTS();
}
