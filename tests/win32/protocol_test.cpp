// The real ketrun-worker.exe driven through the real protocol: a named file
// mapping, thread messages, the status and result documents, exit codes read
// with GetExitCodeProcess.

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

// The OS layer's names, not the system's A/W macros.
#undef DispatchMessage
#undef GetMessage
#undef PostThreadMessage

#include <chrono>
#include <fstream>
#include <iterator>

#include "client/worker_client.h"
#include "platform/process.h"
#include "protocol/messages.h"
#include "win32_harness.h"

namespace Ketrun::Testing {
namespace {

using Clock = std::chrono::steady_clock;

// Common settings for starting a worker. Tests vary the extra flags and the buffer size, which is
// 1 MiB unless given. The time limits are upper bounds for slow systems, not expected durations.
WorkerOptions Options(std::vector<std::string> flags = {}, uint32_t buffer_size = 1 << 20) {
  WorkerOptions options;
  options.worker_path = WorkerPath();
  options.worker_flags = std::move(flags);
  options.buffer_size = buffer_size;
  options.start_timeout_ms = 10000;
  options.request_timeout_ms = 60000;
  return options;
}

std::string SamplePath() { return SourcePath("samples/sample.png"); }

// Flags that point the worker at the tiny models of tests/data/models.
std::vector<std::string> TestModelFlags() {
  // The added backslash closes the directory, so the names below can be appended directly.
  const std::string dir = SourcePath("tests/data/models") + "\\";
  return {"--det_model_dir=" + dir + "det", "--cls_model_dir=" + dir + "cls",
          "--rec_model_dir=" + dir + "rec", "--char_list_file=" + dir + "keys.txt"};
}

// A thread snapshot covers the whole system, whatever process id is passed, so the owner has to be
// compared by hand. Thread ids are unique across the system, and the search can stop at the first
// match. A thread that is not found counts as not belonging.
bool ThreadBelongsTo(int32_t tid, int32_t pid) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 entry{};
  // Thread32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32ThreadID == static_cast<DWORD>(tid)) {
      found = entry.th32OwnerProcessID == static_cast<DWORD>(pid);
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}

// One full exchange: put the bytes into the buffer, post the request, wait for the result, and
// read as many bytes as its lparam says. The wparam is separate from the size of the bytes so that
// tests can announce a wrong count. The checks are EXPECT because ASSERT can't be used in a
// function that returns a value.
std::string Request(WorkerClient& worker, const std::vector<unsigned char>& bytes, uint64_t wparam) {
  worker.Write(bytes.data(), bytes.size());
  EXPECT_TRUE(worker.Post(OcrRequestMessage, wparam));
  const WorkerReply reply = worker.Await(OcrResultMessage, 60000);
  EXPECT_EQ(reply.kind, WorkerReply::Kind::kMessage);
  return worker.Read(static_cast<size_t>(reply.lparam));
}

TEST(Win32Protocol, ReadyStatusDocumentNamesTheWorkersProcessAndMainThread) {
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::string expected = "{\n\t\"engine\" : 0,\n\t\"errorCode\" : 0,\n"
                               "\t\"errorMessage\" : \"Ketrun process is ready\",\n"
                               "\t\"pid\" : " + std::to_string(worker.worker_pid()) + ",\n"
                               "\t\"tid\" : " + std::to_string(worker.worker_thread_id()) + "\n}\n";
  // The document is compared byte for byte, with its tabs and final line feed. On success the
  // status code is the length of the document, as the next check shows.
  EXPECT_EQ(worker.status_document(), expected);
  EXPECT_EQ(worker.status_code(), static_cast<int64_t>(expected.size()));
  EXPECT_EQ(worker.status_engine(), 0u);
  EXPECT_TRUE(ThreadBelongsTo(worker.worker_thread_id(), worker.worker_pid()));
}

TEST(Win32Protocol, EngineKindIsEchoedWidenedWithItsSign) {
  WorkerClient worker(Options({"--engine_kind=-7"}));
  ASSERT_TRUE(worker.Start()) << worker.error();
  // Widening -7 to 64 bits with its sign gives 0xFFFFFFFFFFFFFFF9. Widening it as an unsigned
  // 32-bit value would give 0x00000000FFFFFFF9 and fail. The result message further down must
  // carry the same value.
  EXPECT_EQ(worker.status_engine(), static_cast<uint64_t>(int64_t{-7}));
  EXPECT_NE(worker.status_document().find("\t\"engine\" : -7,\n"), std::string::npos);
  ASSERT_TRUE(worker.Post(OcrRequestMessage, 0));
  EXPECT_EQ(worker.Await(OcrResultMessage, 10000).wparam, static_cast<uint64_t>(int64_t{-7}));
}

TEST(Win32Protocol, StartupFailuresAreReportedAndEndTheWorkerWithOne) {
  struct Case {
    std::vector<std::string> flags;
    int64_t code;
  };
  const Case cases[] = {
      {{"--host_process_id=-1"}, kStatusHostProcessNotOpened},
      {{"--host_process_id=2147483000"}, kStatusHostProcessNotOpened},
      {{"--shared_buffer_name=ketrun-no-such-buffer"}, kStatusMappingNotOpened},
      {{"--shared_buffer_size=1048576"}, kStatusViewNotMapped},  // the mapping has 64 KiB
  };
  // Start fails in each case, but the worker has still sent its status message, and the code in it
  // tells which step failed. In the last case the flag claims 1 MiB, 16 times what the mapping
  // holds.
  for (const auto& c : cases) {
    WorkerClient worker(Options(c.flags, 64 * 1024));
    EXPECT_FALSE(worker.Start()) << c.flags.front();
    EXPECT_EQ(worker.status_code(), c.code) << c.flags.front();
    EXPECT_EQ(worker.WaitForExit(10000), 1) << c.flags.front();
  }
}

// Unlike the startup failures above, these stop the worker before it can report anything. A status
// code of 0 means here that no status message came, so the exit code is the only sign.
TEST(Win32Protocol, RefusedCommandLinesEndTheWorkerWithOneAndPostNothing) {
  for (const std::string flag : {"--precision=FP16", "--precision=", "--shared_buffer_size=-5",
                                 "--no_such_flag=1"}) {
    WorkerOptions options = Options({flag});
    options.start_timeout_ms = 5000;
    WorkerClient worker(options);
    EXPECT_FALSE(worker.Start()) << flag;
    EXPECT_EQ(worker.status_code(), 0) << flag << ": no status message";
    EXPECT_EQ(worker.WaitForExit(10000), 1) << flag;
  }
}

TEST(Win32Protocol, StatusTooLargeForTheBufferStillLinks) {
  // The opening brace, the engine line and the message line of the ready document alone take 2 +
  // 15 + 45 = 62 bytes, so it can't fit into 50. The worker must report that through the code and
  // still take requests.
  WorkerClient worker(Options({}, 50));
  ASSERT_TRUE(worker.Start()) << worker.error();
  EXPECT_EQ(worker.status_code(), kStatusDocumentTooLarge);
  const std::string request(40, 'Q');
  worker.Write(request.data(), request.size());
  ASSERT_TRUE(worker.Post(OcrRequestMessage, request.size()));
  const WorkerReply reply = worker.Await(OcrResultMessage, 10000);
  ASSERT_EQ(reply.kind, WorkerReply::Kind::kMessage);
  // A length of 0 says that there is no document to read. The 40 request bytes still in the buffer
  // show that no part of one was written over them.
  EXPECT_EQ(reply.lparam, 0);
  EXPECT_EQ(worker.Read(50).substr(0, 40), request);
}

TEST(Win32Protocol, RequestsWithoutAnImageGetTheEmptyResult) {
  constexpr uint32_t kBufferSize = 64 * 1024;
  WorkerClient worker(Options(TestModelFlags(), kBufferSize));
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  ASSERT_FALSE(sample.empty());
  // The sample has to fit into the buffer, so that in the cases below only the announced count is
  // wrong and not the bytes.
  ASSERT_LE(sample.size(), kBufferSize);
  const std::vector<unsigned char> garbage(1000, 0xA7);
  // The bytes are held by reference, so the vectors above must outlive the cases.
  struct Case {
    const char* what;
    const std::vector<unsigned char>& bytes;
    uint64_t wparam;
  };
  // Three of the cases put a valid image into the buffer, so an empty result there must come from
  // the count alone: 0, 65537 for a buffer of 65536, and the largest 32-bit value, which would be
  // -1 if read as signed.
  const Case cases[] = {
      {"byte count 0", sample, 0},
      {"bytes that are no image", garbage, garbage.size()},
      {"count above the buffer size", sample, kBufferSize + 1},
      {"count 2^32 - 1", sample, 0xFFFFFFFFu},
  };
  // One worker serves all cases in turn, so each case also shows that the one before did not stop
  // it.
  for (const auto& c : cases) {
    EXPECT_EQ(Request(worker, c.bytes, c.wparam), kEmptyResultDocument) << c.what;
  }
}

TEST(Win32Protocol, OtherMessagesGetNoReplyAndChangeNothing) {
  WorkerClient worker(Options(TestModelFlags()));
  ASSERT_TRUE(worker.Start()) << worker.error();
  ASSERT_TRUE(worker.Post(2024, 1));
  ASSERT_TRUE(worker.Post(2026, 1));
  ASSERT_TRUE(worker.Post(2045, 1));
  ASSERT_TRUE(worker.Post(2046, 1));
  ASSERT_TRUE(worker.Post(0, 0));
  // A timer message that names no timer of the worker's.
  ASSERT_TRUE(Platform::PostThreadMessage(worker.worker_thread_id(), 0x0113, 77, 5));
  // Any reply to the messages above would reach this thread, as the result messages do.
  EXPECT_TRUE(NothingArrives(500));
  // With a limit of 0 this only asks: -1 means that the worker has not ended.
  EXPECT_EQ(worker.WaitForExit(0), -1) << "still running";
  // Posted messages are taken in order, so an answer to this request shows that the worker got
  // past all the earlier ones.
  EXPECT_EQ(Request(worker, {}, 0), kEmptyResultDocument) << "still serving";
}

// Starts a host process that starts a worker, optionally posts it a request,
// and ends at once; returns the worker's exit code and how long it outlived
// its host.
int RunHostThatEnds(bool mid_request, Clock::duration& outlived) {
  std::vector<std::string> args = {"host", WorkerPath()};
  if (mid_request) args.push_back(SamplePath());
  std::string output;
  const int host_code = RunCaptured(ChildPath(), args, output);
  const auto host_end = Clock::now();
  // Keeps a failure of the host apart from the worker's own exit code: a host that ends with 3
  // gives -103, which can't pass for the expected 0.
  if (host_code != 0) return -100 - host_code;
  // The host prints the process id of its worker. atoi gives 0 for text without a number, which
  // the next line turns into a failure.
  const int32_t worker_pid = std::atoi(output.c_str());
  if (worker_pid <= 0) return -99;
  const int code = Platform::WaitForChild(worker_pid, 10000);
  // Counted from the moment the host's end was noticed here. The early returns above leave the
  // caller's value as it was.
  outlived = Clock::now() - host_end;
  // -1 means that the worker was still running after 10 s. It is killed so that it does not stay
  // behind after the test.
  if (code == -1) Platform::KillChild(worker_pid);
  return code;
}

TEST(Win32Protocol, WorkerEndsWithZeroSoonAfterItsHost) {
  // An idle worker and one that has just been sent a screenshot must both notice that the host is
  // gone.
  for (bool mid_request : {false, true}) {
    Clock::duration outlived{};
    EXPECT_EQ(RunHostThatEnds(mid_request, outlived), 0) << "mid request: " << mid_request;
    // One check period of 1.5 s, and the start of a process under wine.
    EXPECT_LT(outlived, std::chrono::milliseconds(3000)) << "mid request: " << mid_request;
  }
}

// The same screenshot gives the same document as on Linux. The Linux
// documents are written by scripts/windows-test.sh from the native build.
std::string ReferenceDocument(const std::string& name) {
  const std::string dir = KETRUN_REFERENCE_DIR;
  if (dir.empty()) return {};
  // Binary mode keeps the line ends as they are, since the documents are compared byte for byte. A
  // file that can't be opened reads as empty, which the tests treat like a missing reference and
  // skip.
  std::ifstream in(dir + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Win32Protocol, ScreenshotWithTheTestModelsGivesTheLinuxDocument) {
  const std::string expected = ReferenceDocument("sample-test-models.json");
  if (expected.empty()) GTEST_SKIP() << "no Linux reference document (run scripts/windows-test.sh)";
  WorkerClient worker(Options(TestModelFlags()));
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  EXPECT_EQ(Request(worker, sample, sample.size()), expected);
  // Only the low 32 bits of wParam count.
  EXPECT_EQ(Request(worker, sample, (uint64_t{1} << 32) + sample.size()), expected);
}

TEST(Win32Protocol, ScreenshotWithTheBundledModelsGivesTheLinuxDocument) {
  // The bundled models travel next to the executables (bin\models\det ...).
  for (const char* model : {"det", "rec"}) {
    // Only det and rec are required here; a missing cls model does not skip the test.
    const std::string file = std::string(KETRUN_BIN_DIR) + "/models/" + model + "/inference.pdmodel";
    if (!std::ifstream(file)) GTEST_SKIP() << "the bundled " << model << " model is not in models/ yet";
  }
  const std::string expected = ReferenceDocument("sample-bundled-models.json");
  if (expected.empty()) GTEST_SKIP() << "no Linux reference document (run scripts/windows-test.sh)";
  // No model flags this time, so the worker uses its defaults, the models next to its executable.
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  EXPECT_EQ(Request(worker, sample, sample.size()), expected);
}

}  // namespace
}  // namespace Ketrun::Testing
