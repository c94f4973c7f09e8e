#pragma once

// The member names of the documents the worker writes into the shared buffer.
//
// Status document, after start-up:
//   {"engine": int, "errorCode": int, "errorMessage": string, "pid": int, "tid": int}
// Result document, one per request:
//   {"errorCode": int, "errorMessage": string,
//    "result": null | [{"box": [[x, y] x 4], "text": string}, ...]}
namespace Ketrun {

constexpr const char* kFieldErrorCode = "errorCode";
constexpr const char* kFieldErrorMessage = "errorMessage";

constexpr const char* kFieldEngine = "engine";
constexpr const char* kFieldPid = "pid";
constexpr const char* kFieldTid = "tid";

constexpr const char* kFieldResult = "result";
constexpr const char* kFieldBox = "box";
constexpr const char* kFieldText = "text";

// Corners of a box and coordinates of a corner.
constexpr unsigned kBoxCorners = 4;
constexpr unsigned kCornerCoordinates = 2;

}  // namespace Ketrun
