/*
 * Raises SIGTERM and SIGINT in this process, then pumps events for up to 50 rounds, because the
 * installed handler runs from the pump.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "platform/clock.h"
#include "platform/close_request.h"

using namespace qor::platform;

TEST(CloseRequest, SignalsBecomeCallsOnThePumpedThread) {
  int requests = 0;
  install_close_request([&] { ++requests; });
  ::raise(SIGTERM);
  ::raise(SIGINT);
  for (int i = 0; i < 50 && requests == 0; ++i) {
    pump_events();
    sleep_ms(2);
  }
  pump_events();
  EXPECT_GE(requests, 1);  // both bytes may be drained in one notification
  remove_close_request();
}
