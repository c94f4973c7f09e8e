// Requests the worker refuses instead of spending unbounded memory or
// faulting: images larger than the pixel limit, and a shared buffer that the
// host has shrunk.

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "dicom_file.h"
#include "protocol/messages.h"
#include "worker_harness.h"

namespace Ketrun::Testing {
namespace {

void PutBig32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type,
              const std::vector<unsigned char>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBig32(out, static_cast<uint32_t>(
                    crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// A complete, valid PNG of `side` x `side` black pixels, one bit each: a few
// hundred kilobytes that decode to side² pixels.
std::vector<unsigned char> BombPng(uint32_t side) {
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  PutBig32(header, side);
  PutBig32(header, side);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1-bit grey, no interlace
  PutChunk(png, "IHDR", header);

  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::vector<unsigned char> row(1 + (side + 7) / 8, 0);  // filter byte, then the bits
  std::vector<unsigned char> compressed;
  unsigned char chunk[1 << 16];
  for (uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    stream.next_in = last ? nullptr : row.data();
    stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof(chunk);
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});
  return png;
}

// The worker's peak resident memory so far, in kB (VmHWM).
long PeakResidentKb(int32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(Limits, ADecompressionBombIsRefusedFromItsHeader) {
  const std::vector<unsigned char> bomb = BombPng(30000);
  ASSERT_LT(bomb.size(), 1u << 20);
  WorkerClient worker(Options({}, 2u << 20));
  ASSERT_TRUE(worker.Start()) << worker.error();
  const auto start = std::chrono::steady_clock::now();
  std::string document;
  ASSERT_TRUE(worker.Recognize(bomb, document)) << worker.error();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(
      document,
      "{\n\t\"errorCode\" : 3,\n\t\"errorMessage\" : \"Image too large: 30000 x 30000 pixels, "
      "above the limit of 67108864 pixels\",\n\t\"result\" : null\n}\n");
  // Decoding it would take 2.7 GB and many seconds.
  EXPECT_LT(PeakResidentKb(worker.worker_pid()), 500 * 1024);
  EXPECT_LT(elapsed, std::chrono::seconds(1));
  // Still serving.
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
}

TEST(Limits, ThePixelLimitIsAFlag) {
  const std::vector<unsigned char> lines = TwoLinePng();  // 320 x 160 = 51200 pixels
  struct Case {
    int32_t limit;
    bool served;
  };
  for (const Case c : {Case{51199, false}, Case{51200, true}}) {
    WorkerClient worker(Options({"--max_image_pixels=" + std::to_string(c.limit)}));
    ASSERT_TRUE(worker.Start()) << worker.error();
    std::string document;
    ASSERT_TRUE(worker.Recognize(lines, document)) << worker.error();
    if (c.served) {
      EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
    } else {
      EXPECT_NE(
          document.find("\"errorCode\" : 3,\n\t\"errorMessage\" : \"Image too large: 320 x 160 "
                        "pixels, above the limit of 51199 pixels\""),
          std::string::npos)
          << document;
    }
  }
}

// Open descriptors of process `pid`.
int OpenDescriptors(int32_t pid) {
  namespace fs = std::filesystem;
  const fs::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd");
  return static_cast<int>(std::distance(fs::begin(entries), fs::end(entries)));
}

std::string Refusal(const std::string& message) {
  return "{\n\t\"errorCode\" : 3,\n\t\"errorMessage\" : \"" + message +
         "\",\n\t\"result\" : null\n}\n";
}

// Formats whose readers in the image library fail the worker are refused
// before any decoder sees them: the DICOM reader ends the process on some
// malformed files (and a few hundred bytes can declare a frame of any
// size); the Radiance HDR reader leaves a file open for each malformed one;
// the PFM reader gets a copy of the request in the temporary folder, which
// stays there when the header's size is refused.
TEST(Limits, FormatsWhoseReadersFailTheWorkerAreRefusedUndecoded) {
  const std::string hdr_header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 10 +X 12\n";
  const std::string pfm_no_width = "PF\n0 3\n-1\n" + std::string(36, '\0');
  const std::string pfm = "PF\n2 1\n-1\n" + std::string(24, '\0');
  namespace fs = std::filesystem;
  const fs::path temporary = fs::path(::testing::TempDir()) / "ketrun-limits-tmp";
  fs::remove_all(temporary);
  fs::create_directories(temporary);
  ASSERT_EQ(setenv("OPENCV_TEMP_PATH", temporary.c_str(), 1), 0);
  struct Case {
    const char* what;
    std::vector<unsigned char> image;
    const char* format;
  };
  const Case cases[] = {
      {"DICOM that the reader ends the process on", DicomFile(40, 30, 40 * 30, true), "DICOM"},
      {"DICOM of 30000 x 30000 in 300 bytes", DicomFile(30000, 30000, 16), "DICOM"},
      {"well-formed DICOM", DicomFile(40, 30, 40 * 30), "DICOM"},
      {"HDR without its pixels", {hdr_header.begin(), hdr_header.end()}, "Radiance HDR"},
      {"PFM of width 0", {pfm_no_width.begin(), pfm_no_width.end()}, "PFM"},
      {"well-formed PFM", {pfm.begin(), pfm.end()}, "PFM"},
  };
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  unsetenv("OPENCV_TEMP_PATH");
  std::string document;
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  const int descriptors = OpenDescriptors(worker.worker_pid());
  for (const auto& c : cases) {
    for (int i = 0; i < 20; ++i) {
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(worker.Recognize(c.image, document)) << c.what << ": " << worker.error();
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
      EXPECT_EQ(document, Refusal(std::string(c.format) + " images are not accepted")) << c.what;
    }
  }
  EXPECT_EQ(OpenDescriptors(worker.worker_pid()), descriptors);
  EXPECT_TRUE(fs::is_empty(temporary)) << fs::begin(fs::directory_iterator(temporary))->path();
  EXPECT_LT(PeakResidentKb(worker.worker_pid()), 500 * 1024);
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
}

// A header that the decoder would take but whose size cannot be read is
// refused, not decoded.
TEST(Limits, AnImageWhoseSizeCannotBeReadIsRefused) {
  std::vector<unsigned char> png = TwoLinePng();
  png.resize(14);  // the signature and half the header chunk's name
  WorkerClient worker(Options());
  ASSERT_TRUE(worker.Start()) << worker.error();
  std::string document;
  ASSERT_TRUE(worker.Recognize(png, document)) << worker.error();
  EXPECT_EQ(document, Refusal("Image size not readable from its header"));
}

TEST(Limits, AShrunkBufferGetsAnErrorReplyNotAFault) {
  const std::vector<unsigned char> sample = ReadBytes(SamplePath());
  ASSERT_GT(sample.size(), 3 * 4096u);
  WorkerClient worker(Options({}, 1u << 20));
  ASSERT_TRUE(worker.Start()) << worker.error();
  const int fd = static_cast<int>(worker.mapping().native());

  // Shrunk below the image, but room for the reply.
  worker.Write(sample.data(), sample.size());
  ASSERT_EQ(ftruncate(fd, 4096), 0);
  ASSERT_TRUE(worker.Post(OcrRequestMessage, sample.size()));
  WorkerReply reply = worker.Await(OcrResultMessage, 5000);
  ASSERT_EQ(reply.kind, WorkerReply::Kind::kMessage)
      << "the worker ended: " << worker.WaitForExit(1000);
  EXPECT_EQ(
      worker.Read(static_cast<size_t>(reply.lparam)),
      "{\n\t\"errorCode\" : 3,\n\t\"errorMessage\" : \"Shared buffer shrunk below the request's " +
          std::to_string(sample.size()) + " bytes\",\n\t\"result\" : null\n}\n");

  // Shrunk to nothing: no room for the reply either, which says so.
  ASSERT_EQ(ftruncate(fd, 0), 0);
  ASSERT_TRUE(worker.Post(OcrRequestMessage, 100));
  reply = worker.Await(OcrResultMessage, 5000);
  ASSERT_EQ(reply.kind, WorkerReply::Kind::kMessage)
      << "the worker ended: " << worker.WaitForExit(1000);
  EXPECT_EQ(reply.lparam, 0);

  // Grown back, it serves as before.
  ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
  std::string document;
  ASSERT_TRUE(worker.Recognize(TwoLinePng(), document)) << worker.error();
  EXPECT_NE(document.find("\"text\" : \"R GB\""), std::string::npos) << document;
}

}  // namespace
}  // namespace Ketrun::Testing
