// The request loop on a thread of its own, linked to this process as its
// host, with a handler that records what it is given.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <thread>

#include "host/host_link.h"
#include "host/request_loop.h"
#include "host/result_document.h"
#include "platform/message_queue.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "protocol/messages.h"

namespace Ketrun {
namespace {

constexpr uint32_t kStop = 9999;       // handler ends the loop
constexpr uint32_t kThrowOpenCv = 13;  // handler raises an image-library error
constexpr uint32_t kThrowOther = 14;   // handler raises a standard exception
constexpr uint32_t kOneLine = 21;      // handler finds one line of text
constexpr uint32_t kManyLines = 22;    // handler finds more text than the buffer holds

// Filled on the loop thread and read on the test's thread with no lock. The tests look at it after
// the reply to their last request, or after a spell in which no message came.
std::vector<uint32_t> seen_counts;

// The byte count doubles as the command: it selects what the handler does, and the image bytes are
// ignored, so tests never have to put an image in the buffer. For kStop it still returns true
// after posting the quit, and TearDown counts on the result message that follows.
bool RecordingHandler(const unsigned char*, uint32_t count, std::vector<TextBox>& boxes,
                      std::vector<std::string>& texts) {
  // Recorded ahead of the throws, so a failing request leaves its count as well.
  seen_counts.push_back(count);
  if (count == kStop) Platform::PostQuitMessage(0);
  if (count == kThrowOpenCv) CV_Error(cv::Error::StsBadArg, "bad image");
  if (count == kThrowOther) throw std::runtime_error("model missing");
  if (count == kOneLine) {
    boxes.push_back({{1, 2}, {30, 2}, {30, 12}, {1, 12}});
    texts.push_back("\xE4\xB8\xAD");
  }
  // 50 texts of 40 bytes are 2000 bytes before any markup, well over the 1024 of kBufferSize.
  if (count == kManyLines) {
    for (int i = 0; i < 50; ++i) {
      boxes.push_back({{1, 2}, {30, 2}, {30, 12}, {1, 12}});
      texts.push_back(std::string(40, 'x'));
    }
  }
  return true;
}

class RequestLoopTest : public ::testing::Test {
 protected:
  static constexpr int32_t kBufferSize = 1024;

  void SetUp() override {
    // Opened before the loop's thread starts, because the status message is addressed to this
    // thread and may come at once.
    queue_ = Platform::OpenThreadQueue();
    ASSERT_TRUE(queue_);
    name_ = "ketrun-loop-test-" + std::to_string(Platform::CurrentProcessId());
    mapping_ = Platform::CreateSharedMapping(name_, kBufferSize);
    ASSERT_TRUE(mapping_);
    view_ = Platform::MapSharedView(mapping_, kBufferSize);
    ASSERT_TRUE(view_);
    HostLinkSettings settings;
    settings.host_process_id = Platform::CurrentProcessId();
    settings.host_thread_id = Platform::CurrentThreadId();
    settings.shared_buffer_name = name_;
    settings.shared_buffer_size = kBufferSize;
    settings.engine_kind = 7;
    // The list is global and outlives the fixture, so counts of an earlier test must go before the
    // new loop can add its own.
    seen_counts.clear();

    // The new thread stores its id before it starts the link, so by the time the status message is
    // here the id is set. The settings are captured by value because the thread outlives this
    // function.
    std::atomic<int32_t> loop_tid{0};
    loop_ = std::thread([&loop_tid, settings] {
      loop_tid = Platform::CurrentThreadId();
      if (StartHostLink(settings, RecordingHandler)) RunRequestLoop();
    });
    const Platform::Message status = Expect(OcrStatusMessage);
    EXPECT_GT(status.lparam, 0);
    loop_tid_ = loop_tid;
  }

  // If SetUp stopped at a failed assertion before the thread began, there is nothing to join.
  // Otherwise the stop request is answered like any other, and its reply is awaited before the
  // join.
  void TearDown() override {
    if (loop_.joinable()) {
      Platform::PostThreadMessage(loop_tid_, OcrRequestMessage, kStop, 0);
      Expect(OcrResultMessage);
      loop_.join();
    }
    Platform::RemoveSharedMappingName(name_);
  }

  // The next message of `number`, failing the test if none comes.
  Platform::Message Expect(uint32_t number) {
    // Messages of other numbers are dropped, and each one starts a new wait of 3 seconds. After a
    // failure the caller goes on with a default message.
    Platform::Message message;
    while (Platform::WaitForMessage(message, 3000) == Platform::WaitResult::kMessage) {
      if (message.number == number) return message;
    }
    ADD_FAILURE() << "no message " << number;
    return {};
  }

  // True only if the whole wait passes in silence; a message that does arrive is consumed.
  bool NothingArrives(int ms) {
    Platform::Message message;
    return Platform::WaitForMessage(message, ms) == Platform::WaitResult::kTimeout;
  }

  // One full round trip: the reply's wparam repeats the engine kind 7 from SetUp and its lparam is
  // the document's length in the shared view. The bytes are copied out, since the next reply may
  // overwrite them.
  std::string Request(uint64_t wparam) {
    EXPECT_TRUE(Platform::PostThreadMessage(loop_tid_, OcrRequestMessage, wparam, 0));
    const Platform::Message reply = Expect(OcrResultMessage);
    EXPECT_EQ(reply.wparam, 7u);
    return std::string(reinterpret_cast<const char*>(view_.data()),
                       static_cast<size_t>(reply.lparam));
  }

  std::string name_;
  Platform::ThreadQueue queue_;
  Platform::SharedMapping mapping_;
  Platform::SharedView view_;
  std::thread loop_;
  int32_t loop_tid_ = 0;
};

TEST_F(RequestLoopTest, ByteCountIsTheLow32BitsOfWParam) {
  // 4294967296 + 100 does not fit in 32 bits; cut to the low 32 it is 100, which is what the
  // handler must see.
  Request((uint64_t{1} << 32) + 100);
  Request(0);
  EXPECT_EQ(seen_counts, (std::vector<uint32_t>{100, 0}));
}

TEST_F(RequestLoopTest, ReplyCarriesTheDocumentOfTheLists) {
  const std::string document = Request(kOneLine);
  EXPECT_EQ(document,
            BuildResultDocument({{{1, 2}, {30, 2}, {30, 12}, {1, 12}}}, {"\xE4\xB8\xAD"}));
  EXPECT_NE(document.find("\\u4e2d"), std::string::npos);
}

TEST_F(RequestLoopTest, EngineFailuresBecomeFailureDocumentsAndTheLoopGoesOn) {
  const std::string opencv = Request(kThrowOpenCv);
  EXPECT_NE(opencv.find("\"errorCode\" : 3"), std::string::npos) << opencv;
  EXPECT_NE(opencv.find("bad image"), std::string::npos) << opencv;
  EXPECT_NE(opencv.find("\"result\" : null"), std::string::npos) << opencv;
  const std::string other = Request(kThrowOther);
  EXPECT_NE(other.find("model missing"), std::string::npos) << other;
  // Served after two exceptions, so the loop survived both. Count 0 leaves the lists empty without
  // an error, and that has a code of its own, 2.
  EXPECT_NE(Request(0).find("\"errorCode\" : 2"), std::string::npos);
}

TEST_F(RequestLoopTest, DocumentTooLargeForTheBufferIsNotWritten) {
  // A known fill makes a partial write visible: all 1024 bytes must still be 'R' after the reply,
  // whose length of 0 says that there is no document.
  std::memset(view_.data(), 'R', kBufferSize);
  ASSERT_TRUE(Platform::PostThreadMessage(loop_tid_, OcrRequestMessage, kManyLines, 0));
  const Platform::Message reply = Expect(OcrResultMessage);
  EXPECT_EQ(reply.lparam, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view_.data()), kBufferSize),
            std::string(kBufferSize, 'R'));
}

TEST_F(RequestLoopTest, OtherMessageNumbersAreIgnored) {
  for (uint32_t number : {2024u, 2026u, 2046u, 0u, 0x0113u}) {
    ASSERT_TRUE(Platform::PostThreadMessage(loop_tid_, number, 5, 5));
  }
  EXPECT_TRUE(NothingArrives(300));
  EXPECT_TRUE(seen_counts.empty());
  // Had one of the ignored messages reached the handler late, a 5 would stand in the list before
  // this 3.
  Request(3);  // still serving
  EXPECT_EQ(seen_counts, (std::vector<uint32_t>{3}));
}

}  // namespace
}  // namespace Ketrun
