// The Windows worker gives the same documents as the Linux one for the same
// screenshot. The Linux documents are written by scripts/windows-test.sh from
// the native build, and compared byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

std::string ReferenceDocument(const std::string& name) {
  const std::string dir = KETRUN_REFERENCE_DIR;
  if (dir.empty()) return {};
  std::ifstream in(dir + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Posts `image` with `wparam` as its byte count; the reply's document.
std::string Request(WorkerClient& worker, const std::vector<unsigned char>& image,
                    uint64_t wparam) {
  worker.Write(image.data(), image.size());
  EXPECT_TRUE(worker.Post(OcrRequestMessage, wparam));
  const WorkerReply reply = worker.Await(OcrResultMessage, kRequestTimeoutMs);
  EXPECT_EQ(reply.kind, WorkerReply::Kind::kMessage);
  return worker.Read(static_cast<size_t>(reply.lparam));
}

TEST(LinuxDocuments, ScreenshotWithTheTestModels) {
  const std::string expected = ReferenceDocument("sample-test-models.json");
  if (expected.empty()) GTEST_SKIP() << "no Linux reference document (run scripts/windows-test.sh)";
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  EXPECT_EQ(Request(worker, sample, sample.size()), expected);
  // Only the low 32 bits of wParam count.
  EXPECT_EQ(Request(worker, sample, (uint64_t{1} << 32) + sample.size()), expected);
}

TEST(LinuxDocuments, ScreenshotWithTheBundledModels) {
  // The bundled models travel next to the executables (bin\models\det ...).
  for (const char* model : {"det", "rec"}) {
    const std::string file =
        std::string(KETRUN_BIN_DIR) + "/models/" + model + "/inference.pdmodel";
    if (!std::ifstream(file))
      GTEST_SKIP() << "the bundled " << model << " model is not in models/ yet";
  }
  const std::string expected = ReferenceDocument("sample-bundled-models.json");
  if (expected.empty()) GTEST_SKIP() << "no Linux reference document (run scripts/windows-test.sh)";
  WorkerOptions options = Options();
  options.worker_flags.clear();  // no model flags: the bundled models
  WorkerClient worker(options);
  ASSERT_TRUE(worker.Start()) << worker.error();
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  EXPECT_EQ(Request(worker, sample, sample.size()), expected);
}

}  // namespace
}  // namespace Ketrun::Testing
