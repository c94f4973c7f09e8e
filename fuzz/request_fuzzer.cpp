// The request path on arbitrary bytes: the image handler (header check,
// decoding, the OCR pipeline with the bundled models) and the result
// document, as the request loop serves a request whose bytes fill the buffer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ascii_json.h"
#include "host/image_request.h"
#include "host/request_loop.h"
#include "main/settings_from_flags.h"
#include "ocr/ocr_pipeline.h"

namespace {

std::unique_ptr<Ketrun::OcrEngine> engine;
Ketrun::HostLinkSettings link;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The bundled models lie next to the fuzzer, where the defaults point.
  // Images are kept small so that each run is quick.
  Ketrun::OcrSettings settings = Ketrun::OcrSettingsFromFlags();
  settings.max_side_len = 960;
  settings.cpu_threads = 1;
  engine = std::make_unique<Ketrun::OcrEngine>(settings);  // models load once, for every input
  link.max_image_pixels = 1 << 20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return -1;
  // Exactly the request's bytes, so that a read past them is seen.
  std::vector<unsigned char> buffer(data, data + size);
  link.shared_buffer_size = static_cast<int32_t>(size);
  const auto handler = [](const unsigned char* bytes, uint32_t count,
                          std::vector<Ketrun::TextBox>& boxes, std::vector<std::string>& texts) {
    return Ketrun::HandleImageRequest(*engine, link, bytes, count, boxes, texts);
  };
  const Json::Value root = Ketrun::Fuzzing::RequireAsciiJson(
      Ketrun::ServeRequest(handler, buffer.data(), static_cast<uint32_t>(size)));
  const int code = root["errorCode"].asInt();
  Ketrun::Fuzzing::Require(code == 0 || code == 2 || code == 3, "errorCode 0, 2 or 3");
  Ketrun::Fuzzing::Require((code == 0) == root["result"].isArray(),
                           "result array exactly with errorCode 0");
  return 0;
}
