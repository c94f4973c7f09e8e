#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Named shared buffers: the host creates one, the worker opens and maps it.
namespace Ketrun::Platform {

using MappingHandle = std::intptr_t;
constexpr MappingHandle kNoMapping = -1;

// True when `name` is one plain name component, optionally after one leading
// '/': not empty, no '/', no NUL, not "." or "..".
bool IsValidSharedBufferName(const std::string& name);

// Opens the existing buffer `name` for reading and writing; never creates one.
// kNoMapping when the name is invalid or no such buffer exists.
MappingHandle OpenSharedMapping(const std::string& name);

// Maps `size` bytes from offset 0 for writing. Returns nullptr when the buffer
// is smaller than `size` or cannot be mapped.
unsigned char* MapSharedView(MappingHandle mapping, std::size_t size);

// True when the buffer is still at least `size` bytes long. On Linux the host
// can shrink its object after the worker mapped it, and touching a view's
// page past the object's end faults; a Windows mapping keeps its size.
bool SharedMappingHolds(MappingHandle mapping, std::size_t size);

void UnmapSharedView(unsigned char* view, std::size_t size);
void CloseSharedMapping(MappingHandle mapping);

// Host side: creates a new buffer `name` of `size` bytes, readable and
// writable by the current user only; fails when the name exists already.
MappingHandle CreateSharedMapping(const std::string& name, std::size_t size);

// Host side: removes the name; mappings already open stay valid.
void RemoveSharedMappingName(const std::string& name);

}  // namespace Ketrun::Platform
