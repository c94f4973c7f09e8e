#pragma once

#include <cstdint>

// The numbers that pass between the host and the worker: the thread messages,
// their lParam codes and the "errorCode" values of the documents.
namespace Ketrun {

// Thread messages between the host and the worker.
constexpr uint32_t OcrRequestMessage = 2025;  // host -> worker, wParam: byte count
constexpr uint32_t OcrStatusMessage = 2045;   // worker -> host, lParam: length or code
constexpr uint32_t OcrResultMessage = 2046;   // worker -> host, lParam: length or 0

// Negative lParam codes of OcrStatusMessage.
constexpr int64_t kStatusHostProcessNotOpened = -1;
constexpr int64_t kStatusMappingNotOpened = -2;
constexpr int64_t kStatusViewNotMapped = -3;
constexpr int64_t kStatusDocumentTooLarge = -4;

// lParam of OcrResultMessage when the result document did not fit the buffer.
constexpr int64_t kResultDocumentDidNotFit = 0;

// "errorCode" of the status document.
constexpr int kStatusReady = 0;
constexpr int kStatusStartFailed = 1;

// "errorCode" of the result document.
constexpr int kResultOk = 0;
constexpr int kResultEmpty = 2;
constexpr int kResultFailed = 3;  // the request could not be served (see "errorMessage")

}  // namespace Ketrun
