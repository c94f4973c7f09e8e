// On Windows message 0x0012 is WM_QUIT, which any process of the session can
// post to the worker's thread: it ends the request loop, and the worker with
// exit code 0, as the end of its host does. (On Linux it is a message like
// any other; see RequestsTest.OtherMessageNumbersGetNoReplyAndChangeNothing.)

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

TEST(Win32Quit, APostedQuitMessageEndsTheWorkerWithZero) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  constexpr uint32_t kQuitMessage = 0x0012;
  ASSERT_TRUE(worker.Post(kQuitMessage, 0));
  EXPECT_EQ(worker.WaitForExit(10000), 0);
}

}  // namespace
}  // namespace Ketrun::Testing
