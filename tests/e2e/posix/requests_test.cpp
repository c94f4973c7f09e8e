// What only a Linux worker can do with a request: the kernel names the
// process that posted it, so one from neither the host nor the worker itself
// is dropped. (A Windows thread message carries no sender.)

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/message_queue.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

TEST(PosixRequests, RequestsFromAThirdProcessAreDropped) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  const int32_t worker_tid = worker.worker_thread_id();
  const pid_t third = fork();
  if (third == 0) _exit(Platform::PostThreadMessage(worker_tid, OcrRequestMessage, 0, 0) ? 0 : 1);
  int status = 0;
  waitpid(third, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the third process's post went out";
  EXPECT_EQ(worker.Await(OcrResultMessage, 500).kind, WorkerReply::Kind::kTimeout);
  std::string document;
  EXPECT_EQ(worker.Request({}, document), RequestOutcome::kDocument) << worker.error();
  EXPECT_EQ(document, kEmptyResultDocument);
}

}  // namespace
}  // namespace Ketrun::Testing
