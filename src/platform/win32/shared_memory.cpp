#include "platform/shared_memory.h"

// Named shared buffers are named file mappings backed by the paging file. The
// name belongs to the kernel object namespace ("Local\" or "Global\" may
// lead it); it disappears with the last handle, so there is nothing to remove.

#include <windows.h>

namespace Ketrun::Platform {

bool IsValidSharedBufferName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

MappingHandle OpenSharedMapping(const std::string& name) {
  if (!IsValidSharedBufferName(name)) return kNoMapping;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
  return mapping == nullptr ? kNoMapping : reinterpret_cast<MappingHandle>(mapping);
}

unsigned char* MapSharedView(MappingHandle mapping, std::size_t size) {
  // A size of 0 would map the whole mapping, whatever its size.
  if (mapping == kNoMapping || size == 0) return nullptr;
  void* view = MapViewOfFile(reinterpret_cast<HANDLE>(mapping), FILE_MAP_WRITE, 0, 0, size);
  return static_cast<unsigned char*>(view);
}

bool SharedMappingHolds(MappingHandle mapping, std::size_t) {
  // A section keeps the size it was created with.
  return mapping != kNoMapping;
}

void UnmapSharedView(unsigned char* view, std::size_t) {
  if (view != nullptr) UnmapViewOfFile(view);
}

void CloseSharedMapping(MappingHandle mapping) {
  if (mapping != kNoMapping) CloseHandle(reinterpret_cast<HANDLE>(mapping));
}

MappingHandle CreateSharedMapping(const std::string& name, std::size_t size) {
  if (!IsValidSharedBufferName(name) || size == 0) return kNoMapping;
  const auto size64 = static_cast<unsigned long long>(size);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(size64 >> 32),
                                      static_cast<DWORD>(size64 & 0xFFFFFFFFu), name.c_str());
  if (mapping == nullptr) return kNoMapping;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {  // never reuse another's buffer
    CloseHandle(mapping);
    return kNoMapping;
  }
  return reinterpret_cast<MappingHandle>(mapping);
}

void RemoveSharedMappingName(const std::string&) {}

}  // namespace Ketrun::Platform
