#include <gtest/gtest.h>

#include <dirent.h>

#include "platform/process.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

TEST(Startup, ReadyStatusDocument) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::string expected = "{\n\t\"engine\" : 0,\n\t\"errorCode\" : 0,\n"
                               "\t\"errorMessage\" : \"Ketrun process is ready\",\n"
                               "\t\"pid\" : " + std::to_string(worker.worker_pid()) + ",\n"
                               "\t\"tid\" : " + std::to_string(worker.worker_pid()) + "\n}\n";
  EXPECT_EQ(worker.status_document(), expected);
  EXPECT_EQ(worker.status_code(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(worker.status_engine(), 0u);
}

TEST(Startup, EngineKindIsEchoedInEveryMessage) {
  WorkerClient worker(Options({"--engine_kind=-7"}));
  ASSERT_TRUE(worker.Start()) << worker.error();
  EXPECT_EQ(worker.status_engine(), static_cast<uint64_t>(int64_t{-7}));  // widened with its sign
  EXPECT_NE(worker.status_document().find("\t\"engine\" : -7,\n"), std::string::npos);
  ASSERT_TRUE(worker.Post(OcrRequestMessage, 0));
  EXPECT_EQ(worker.Await(OcrResultMessage, 5000).wparam, static_cast<uint64_t>(int64_t{-7}));
}

TEST(Startup, FailuresAreReportedAndEndTheWorkerWithOne) {
  struct Case {
    std::vector<std::string> flags;
    int64_t code;
  };
  const Case cases[] = {
      {{"--host_process_id=-1"}, kStatusHostProcessNotOpened},
      {{"--host_process_id=2147483000"}, kStatusHostProcessNotOpened},
      {{"--shared_buffer_name=ketrun-no-such-buffer"}, kStatusMappingNotOpened},
      {{"--shared_buffer_name=../ketrun-no-such-buffer"}, kStatusMappingNotOpened},
      {{"--shared_buffer_size=4097"}, kStatusViewNotMapped},  // larger than the buffer
  };
  for (const auto& c : cases) {
    WorkerClient worker(Options(c.flags, 4096));
    EXPECT_FALSE(worker.Start()) << c.flags.front();
    EXPECT_EQ(worker.status_code(), c.code) << c.flags.front();
    EXPECT_EQ(worker.WaitForExit(5000), 1) << c.flags.front();
  }
}

TEST(Startup, StatusTooLargeForTheBufferStillLinks) {
  WorkerClient worker(Options({}, 50));
  ASSERT_TRUE(worker.Start()) << worker.error();
  EXPECT_EQ(worker.status_code(), kStatusDocumentTooLarge);
  // Serving: the reply to a request comes, though its document cannot fit
  // either, and the request's bytes stay in the buffer.
  const std::string request(40, 'Q');
  worker.Write(request.data(), request.size());
  ASSERT_TRUE(worker.Post(OcrRequestMessage, request.size()));
  const WorkerReply reply = worker.Await(OcrResultMessage, 5000);
  ASSERT_EQ(reply.kind, WorkerReply::Kind::kMessage);
  EXPECT_EQ(reply.lparam, 0);
  EXPECT_EQ(worker.Read(50).substr(0, 40), request);
}

TEST(Startup, NoBufferNameIsLeftBehind) {
  {
    WorkerClient worker(Options());
    ASSERT_TRUE(worker.Start()) << worker.error();
  }
  const std::string prefix = "ketrun-" + std::to_string(Platform::CurrentProcessId()) + "-";
  DIR* shm = opendir("/dev/shm");
  ASSERT_NE(shm, nullptr);
  while (dirent* entry = readdir(shm)) {
    EXPECT_NE(std::string(entry->d_name).rfind(prefix, 0), 0u) << entry->d_name;
  }
  closedir(shm);
}

}  // namespace
}  // namespace Ketrun::Testing
