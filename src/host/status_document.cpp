/*
 * Packs the outcome of start-up into one JSON object; the flag selects only the error code, and
 * the other four fields are filled alike for success and failure.
 */
#include "host/status_document.h"

#include <json/value.h>

#include "protocol/document_fields.h"
#include "protocol/document_writer.h"
#include "protocol/messages.h"

namespace Ketrun {

std::string BuildStatusDocument(bool ok, const std::string& message, int32_t engine, int32_t pid,
                                int32_t tid) {
  Json::Value document(Json::objectValue);
  document[kFieldErrorCode] = ok ? kStatusReady : kStatusStartFailed;
  document[kFieldErrorMessage] = message;
  document[kFieldEngine] = engine;
  document[kFieldPid] = pid;
  document[kFieldTid] = tid;
  return SerializeDocument(document);
}

}  // namespace Ketrun
