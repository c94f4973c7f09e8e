/*
 * Builds the JSON replies to a request. Success, an empty result and failure all set the same
 * three fields, so a reader can look at the error code first and then know what the others hold.
 */
#include "host/result_document.h"

#include <algorithm>

#include <json/value.h>

#include "protocol/document_fields.h"
#include "protocol/document_writer.h"
#include "protocol/messages.h"

namespace Ketrun {

std::string BuildResultDocument(const std::vector<TextBox>& boxes,
                                const std::vector<std::string>& texts) {
  // Unpaired boxes or texts at the end are left out: 3 boxes and 2 texts give 2 entries.
  const size_t n = std::min(boxes.size(), texts.size());
  Json::Value result;  // null until the first entry is appended
  for (size_t i = 0; i < n; ++i) {
    Json::Value entry(Json::objectValue);
    Json::Value box(Json::arrayValue);
    for (const auto& corner : boxes[i]) {
      Json::Value point(Json::arrayValue);
      for (int coordinate : corner) point.append(coordinate);
      box.append(point);
    }
    entry[kFieldBox] = box;
    entry[kFieldText] = texts[i];
    // The first append turns the null value into an array; with no entries "result" stays null,
    // not [].
    result.append(entry);
  }
  Json::Value document(Json::objectValue);
  document[kFieldErrorCode] = n == 0 ? kResultEmpty : kResultOk;
  document[kFieldErrorMessage] = n == 0 ? kEmptyResultMessage : "";
  document[kFieldResult] = result;
  return SerializeDocument(document);
}

std::string BuildFailureDocument(const std::string& description) {
  Json::Value document(Json::objectValue);
  document[kFieldErrorCode] = kResultFailed;
  document[kFieldErrorMessage] = description;
  document[kFieldResult] = Json::Value();
  return SerializeDocument(document);
}

}  // namespace Ketrun
