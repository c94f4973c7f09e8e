/*
 * Checks how a worker reports its start and how the client takes that report. The status message's
 * lParam is either the length of a document in the shared buffer or a code for a start without
 * one. The first tests run the usual worker with chosen flags and buffer sizes. The last runs a
 * substitute program that is handed the document as hex, so the client can be tried on text the
 * real worker would not send.
 */
#include <gtest/gtest.h>

#include "platform/process.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

TEST(Startup, ReadyStatusDocument) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  // Compared byte for byte, tabs and final newline included; the status code must equal this
  // length, with no terminating NUL counted.
  const std::string expected =
      "{\n\t\"engine\" : 0,\n\t\"errorCode\" : 0,\n"
      "\t\"errorMessage\" : \"Ketrun process is ready\",\n"
      "\t\"pid\" : " +
      std::to_string(worker.worker_pid()) +
      ",\n"
      "\t\"tid\" : " +
      std::to_string(worker.worker_thread_id()) + "\n}\n";
  EXPECT_EQ(worker.status_document(), expected);
  EXPECT_EQ(worker.status_code(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(worker.status_engine(), 0u);
  // The expected text is built from the client's own ids, so a wrong thread id would match itself
  // there. This ties the thread to the process independently.
  EXPECT_TRUE(ThreadBelongsTo(worker.worker_thread_id(), worker.worker_pid()));
}

TEST(Startup, EngineKindIsEchoedInEveryMessage) {
  WorkerClient worker(Options({"--engine_kind=-7"}));
  ASSERT_TRUE(worker.Start()) << worker.error();
  // As 64 bits -7 is 0xFFFFFFFFFFFFFFF9; widened without its sign it would be 0x00000000FFFFFFF9.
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
  // The buffer is really 4096 bytes. Without a mapped view the worker has nowhere to write a
  // document, so mapping and view failures can only arrive as a number.
  const Case cases[] = {
      {{"--host_process_id=-1"}, kStatusHostProcessNotOpened},
      {{"--host_process_id=2147483000"}, kStatusHostProcessNotOpened},
      {{"--shared_buffer_name=ketrun-no-such-buffer"}, kStatusMappingNotOpened},
      {{"--shared_buffer_name=../ketrun-no-such-buffer"}, kStatusMappingNotOpened},
      {{"--shared_buffer_size=1048576"}, kStatusViewNotMapped},  // larger than the buffer
#ifndef _WIN32
      // One byte larger: Windows rounds a mapping up to whole pages.
      {{"--shared_buffer_size=4097"}, kStatusViewNotMapped},
#endif
  };
  for (const auto& c : cases) {
    WorkerClient worker(Options(c.flags, 4096));
    EXPECT_FALSE(worker.Start()) << c.flags.front();
    EXPECT_EQ(worker.status_code(), c.code) << c.flags.front();
    EXPECT_EQ(worker.WaitForExit(10000), 1) << c.flags.front();
  }
}

TEST(Startup, StatusTooLargeForTheBufferStillLinks) {
  // The ready document is 78 bytes long by the end of its message text, so 50 bytes cannot hold
  // it. The client must accept this code as a start, unlike the failure codes above.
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
  // Length 0 says that no document was written, and the 40 bytes checked next show that no part of
  // one was either.
  EXPECT_EQ(reply.lparam, 0);
  EXPECT_EQ(worker.Read(50).substr(0, 40), request);
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The unsigned type matters: 0xE9 in a signed char would be negative and index before the
  // digits. Here it gives "e9".
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 0xF];
  }
  return hex;
}

// The client reads the status document whatever its spacing, and refuses one
// it cannot read with the reason, whatever its bytes.
TEST(Startup, StatusDocumentIsReadOrRefusedByTheClient) {
  struct Case {
    std::string document;
    std::string error;  // a part of the client's error; empty: linked
    int32_t thread_id;  // with the worker's thread id from the document
  };
  const std::string ready =
      "{\n\t\"engine\" : 0,\n\t\"errorCode\" : 0,\n\t\"errorMessage\" : "
      "\"Ketrun process is ready\",\n\t\"pid\" : 1,\n\t\"tid\" : 4241\n}\n";
  // Each linked case has its own thread id, so a match proves it was read from that document. The
  // 0 in refused cases is not compared. Cutting the ready text at 40 bytes ends it inside the
  // "errorMessage" key, after its first three letters.
  const Case cases[] = {
      {ready, "", 4241},
      {"{\"engine\":0,\"errorCode\":0,\"errorMessage\":\"ready\",\"pid\":1,\"tid\":4242}", "",
       4242},
      {" {\"tid\": 4243, \"pid\": 1, \"errorMessage\": \"\", \"errorCode\": 0, \"engine\": 0}", "",
       4243},
      {"{\"engine\":0,\"errorCode\":1,\"errorMessage\":\"Failed to create host check "
       "timer\",\"pid\":1,\"tid\":1}",
       "the worker failed to start: {", 0},
      {ready.substr(0, 40), "the worker's status document cannot be read: not JSON", 0},
      {"{\"engine\":0,\"errorCode\":0,\"errorMessage\":\"ready\",\"pid\":1,\"tid\":\"4242\"}",
       "the worker's status document cannot be read: \"tid\" is not a 32-bit integer", 0},
      {"{\"engine\":0,\"errorCode\":0,\"errorMessage\":\"r\xE9\",\"pid\":1,\"tid\":4242}",
       "the worker's status document cannot be read: not UTF-8", 0},
      {"{\"engine\":0,\"errorMessage\":\"ready\",\"pid\":1,\"tid\":4242}",
       "the worker's status document cannot be read: \"errorCode\" is missing", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.document));
    WorkerOptions options = Options({"--status_hex=" + Hex(c.document)}, 4096);
    options.worker_path = NativePath(KETRUN_STATUS_WORKER);
    WorkerClient worker(options);
    const bool linked = worker.Start();
    // Holds for refused documents too: the length arrives intact, and only the reading fails.
    EXPECT_EQ(worker.status_code(), static_cast<int64_t>(c.document.size()));
    if (c.error.empty()) {
      EXPECT_TRUE(linked) << worker.error();
      EXPECT_EQ(worker.worker_thread_id(), c.thread_id);
    } else {
      EXPECT_FALSE(linked);
      // rfind from position 0 can match only at the start, so 0 means the error begins with the
      // expected text; whatever follows, such as the worker's own document, is free.
      EXPECT_EQ(worker.error().rfind(c.error, 0), 0u) << worker.error();
    }
  }
}

}  // namespace
}  // namespace Ketrun::Testing
