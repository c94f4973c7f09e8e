#pragma once

#include <cstdint>
#include <string>

namespace Ketrun {

constexpr const char* kReadyMessage = "Ketrun process is ready";
constexpr const char* kTimerFailedMessage = "Failed to create host check timer";
// Followed by ": " and the reason.
constexpr const char* kQueueFailedMessage = "Failed to create message queue";

// The serialised status document that reports the outcome of start-up.
std::string BuildStatusDocument(bool ok, const std::string& message, int32_t engine, int32_t pid,
                                int32_t tid);

}  // namespace Ketrun
