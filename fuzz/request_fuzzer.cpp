// The request path on arbitrary bytes: the image handler (header check,
// decoding, the OCR pipeline with the bundled models) and the result
// document, as the request loop serves a request whose bytes fill the buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ascii_json.h"
#include "host/image_request.h"
#include "host/request_loop.h"
#include "main/flags.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The bundled models lie next to the fuzzer, where the defaults point.
  // Images are kept small so that each run is quick.
  FLAGS_max_image_pixels = 1 << 20;
  FLAGS_max_side_len = 960;
  FLAGS_cpu_threads = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return -1;
  // Exactly the request's bytes, so that a read past them is seen.
  std::vector<unsigned char> buffer(data, data + size);
  FLAGS_shared_buffer_size = static_cast<int32_t>(size);
  const Json::Value root = Ketrun::Fuzzing::RequireAsciiJson(
      Ketrun::ServeRequest(Ketrun::HandleImageRequest, buffer.data(), static_cast<uint32_t>(size)));
  const int code = root["errorCode"].asInt();
  Ketrun::Fuzzing::Require(code == 0 || code == 2 || code == 3, "errorCode 0, 2 or 3");
  Ketrun::Fuzzing::Require((code == 0) == root["result"].isArray(), "result array exactly with errorCode 0");
  return 0;
}
