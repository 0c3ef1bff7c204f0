#include <gtest/gtest.h>
#include <QCoreApplication>

// Network replies, timers and coroutines need an application object and its event loop, which the tests run
// while they wait for a task.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
