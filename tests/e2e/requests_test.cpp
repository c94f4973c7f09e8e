/*
 * Drives a worker process through single requests: bytes go into the shared buffer,
 * OcrRequestMessage carries their count in wParam, and the lParam of OcrResultMessage gives the
 * length of the document to read back. The fixture starts a new worker for each test and does
 * these steps by hand, so a count can disagree with the bytes. The last two tests start their own
 * worker, one to size the buffer to its page, the other to kill the process.
 */
#include <gtest/gtest.h>

#include "platform/message_queue.h"
#include "platform/process.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

class RequestsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBufferSize = 64 * 1024;
  void SetUp() override { ASSERT_TRUE(worker_.Start()) << worker_.error(); }

  // Posts a request whose buffer holds `bytes` and whose wParam is `wparam`;
  // returns the reply's document.
  std::string Request(const std::vector<unsigned char>& bytes, uint64_t wparam) {
    // The bytes go in before the post, because the worker may read the buffer as soon as the
    // message arrives. Failures below are recorded without stopping, since ASSERT_ macros cannot
    // return from a function with a result.
    worker_.Write(bytes.data(), bytes.size());
    EXPECT_TRUE(worker_.Post(OcrRequestMessage, wparam));
    const WorkerReply reply = worker_.Await(OcrResultMessage, kRequestTimeoutMs);
    EXPECT_EQ(reply.kind, WorkerReply::Kind::kMessage);
    return worker_.Read(static_cast<size_t>(reply.lparam));
  }

  WorkerClient worker_{Options({}, kBufferSize)};
};

TEST_F(RequestsTest, RequestsWithoutTextGetTheEmptyResult) {
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  ASSERT_FALSE(sample.empty());
  const std::vector<unsigned char> garbage(1000, 0xA7);
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    uint64_t wparam;
  };
  // In the sample cases the whole image lies in the buffer, so an empty result there must come
  // from the count. The buffer holds 65536 bytes, which makes 65537 the smallest count too large
  // for it.
  const Case cases[] = {
      {"byte count 0", sample, 0},
      {"bytes that are no image", garbage, garbage.size()},
      {"half an image", sample, sample.size() / 2},
      {"count above the buffer size", sample, kBufferSize + 1},
      {"count 2^32 - 1", sample, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(Request(c.bytes, c.wparam), kEmptyResultDocument) << c.what;
  const std::vector<unsigned char> blank = BlankPng();
  EXPECT_EQ(Request(blank, blank.size()), kEmptyResultDocument) << "an image without text";
}

TEST_F(RequestsTest, OnlyTheLow32BitsOfWParamCount) {
  const std::vector<unsigned char> lines = TwoLinePng();
  // For an image of n bytes wParam is 2^32 + n, whose low 32 bits are n. Taken whole, it would
  // exceed the buffer and give the empty result, like the oversized counts above.
  const std::string document = Request(lines, (uint64_t{1} << 32) + lines.size());
  EXPECT_NE(document.find("\"errorCode\" : 0,"), std::string::npos) << document;
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
}

TEST_F(RequestsTest, OtherMessageNumbersGetNoReplyAndChangeNothing) {
  // (0x0012 is WM_QUIT on Windows, which ends the worker's loop there: see
  // win32/quit_test.cpp.)
  std::vector<uint32_t> numbers = {0u, 2024u, 2026u, 2045u, 2046u, 0x0113u};
#ifndef _WIN32
  numbers.push_back(0x0012u);
#endif
  for (uint32_t number : numbers) ASSERT_TRUE(worker_.Post(number, 0));
  // A timer message that names no timer of the worker's.
  ASSERT_TRUE(Platform::PostThreadMessage(worker_.worker_thread_id(), 0x0113, 77, 5));
  EXPECT_EQ(worker_.Await(OcrResultMessage, 500).kind, WorkerReply::Kind::kTimeout);
  // A wait of 0 ms only polls, and -1 means there is no exit code yet.
  EXPECT_EQ(worker_.WaitForExit(0), -1) << "still running";
  EXPECT_EQ(Request({}, 0), kEmptyResultDocument) << "still serving";
}

TEST_F(RequestsTest, RecognizeThroughTheClient) {
  std::string document;
  ASSERT_TRUE(worker_.Recognize(BlankPng(), document)) << worker_.error();
  EXPECT_EQ(document, kEmptyResultDocument);
  // One byte over the buffer is refused before anything is posted, so no stray reply can be taken
  // for that of the valid request below.
  const std::vector<unsigned char> too_large(kBufferSize + 1, 0);
  EXPECT_FALSE(worker_.Recognize(too_large, document));
  EXPECT_NE(worker_.error().find("larger than the shared buffer"), std::string::npos);
  EXPECT_EQ(worker_.Request(too_large, document), RequestOutcome::kNotSent);
  EXPECT_EQ(worker_.Request(BlankPng(), document), RequestOutcome::kDocument) << worker_.error();
}

TEST(Requests, ADocumentThatDidNotFitIsAnAnswerNotALostWorker) {
  // Room for the page and the status document, not for the page's document.
  const std::vector<unsigned char> page = ManyLinePng(40);
  WorkerClient worker(Options({}, static_cast<uint32_t>(page.size() + 1024)));
  ASSERT_TRUE(worker.Start()) << worker.error();
  // A marker that shows the caller's string is left alone when no document arrives.
  std::string document = "kept";
  EXPECT_EQ(worker.Request(page, document), RequestOutcome::kDidNotFit) << worker.error();
  EXPECT_EQ(document, "kept");
  EXPECT_EQ(worker.error(), "the result document did not fit the shared buffer");
  // The same worker serves the next request.
  ASSERT_EQ(worker.Request(TwoLinePng(), document), RequestOutcome::kDocument) << worker.error();
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
  EXPECT_EQ(worker.WaitForExit(0), -1);
}

TEST(Requests, WorkerDeathIsReportedAtOnce) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  Platform::KillChild(worker.worker_pid());
  std::string document;
  EXPECT_FALSE(worker.Recognize(ReadBytes(SamplePath()), document));
  EXPECT_NE(worker.error().find("ended unexpectedly"), std::string::npos) << worker.error();
  // A second call on the dead worker must still report it as lost.
  EXPECT_EQ(worker.Request(TwoLinePng(), document), RequestOutcome::kWorkerLost);
}

}  // namespace
}  // namespace Ketrun::Testing
