#include "platform/shared_memory.h"

// Named shared buffers are named file mappings backed by the paging file. The
// name belongs to the kernel object namespace ("Local\" or "Global\" may
// lead it); it disappears with the last handle, so there is nothing to remove.

#include <windows.h>

namespace Ketrun::Platform {

bool IsValidSharedBufferName(const std::string& name) {
  return !name.empty() && name.find('\0') == std::string::npos;
}

SharedMapping OpenSharedMapping(const std::string& name) {
  if (!IsValidSharedBufferName(name)) return {};
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str());
  if (mapping == nullptr) return {};
  return SharedMapping(reinterpret_cast<std::intptr_t>(mapping));
}

SharedView MapSharedView(const SharedMapping& mapping, std::size_t size) {
  // A size of 0 would map the whole mapping, whatever its size.
  if (!mapping || size == 0) return {};
  void* view =
      MapViewOfFile(reinterpret_cast<HANDLE>(mapping.native()), FILE_MAP_WRITE, 0, 0, size);
  if (view == nullptr) return {};
  return SharedView(static_cast<unsigned char*>(view), size);
}

bool SharedMappingHolds(const SharedMapping& mapping, std::size_t) {
  // A section keeps the size it was created with.
  return static_cast<bool>(mapping);
}

void SharedView::Unmap(unsigned char* data, std::size_t) {
  if (data != nullptr) UnmapViewOfFile(data);
}

void SharedMapping::Close(std::intptr_t native) {
  if (native != kNone) CloseHandle(reinterpret_cast<HANDLE>(native));
}

SharedMapping CreateSharedMapping(const std::string& name, std::size_t size) {
  if (!IsValidSharedBufferName(name) || size == 0) return {};
  const auto size64 = static_cast<unsigned long long>(size);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(size64 >> 32),
                                      static_cast<DWORD>(size64 & 0xFFFFFFFFu), name.c_str());
  if (mapping == nullptr) return {};
  if (GetLastError() == ERROR_ALREADY_EXISTS) {  // never reuse another's buffer
    CloseHandle(mapping);
    return {};
  }
  return SharedMapping(reinterpret_cast<std::intptr_t>(mapping));
}

void RemoveSharedMappingName(const std::string&) {}

}  // namespace Ketrun::Platform
