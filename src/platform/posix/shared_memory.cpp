#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ketrun::Platform {

namespace {

// The object name shm_open takes: one leading '/' and the plain component.
std::string ObjectName(const std::string& name) {
  return name.front() == '/' ? name : "/" + name;
}

}  // namespace

bool IsValidSharedBufferName(const std::string& name) {
  const std::string component = (!name.empty() && name.front() == '/') ? name.substr(1) : name;
  if (component.empty() || component == "." || component == "..") return false;
  return component.find('/') == std::string::npos &&
         component.find('\0') == std::string::npos;
}

MappingHandle OpenSharedMapping(const std::string& name) {
  if (!IsValidSharedBufferName(name)) return kNoMapping;
  const int fd = shm_open(ObjectName(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  return fd < 0 ? kNoMapping : static_cast<MappingHandle>(fd);
}

unsigned char* MapSharedView(MappingHandle mapping, std::size_t size) {
  if (mapping == kNoMapping || size == 0) return nullptr;
  const int fd = static_cast<int>(mapping);
  // A view past the object's end would fault on first touch; refuse it here.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) < size) return nullptr;
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return view == MAP_FAILED ? nullptr : static_cast<unsigned char*>(view);
}

bool SharedMappingHolds(MappingHandle mapping, std::size_t size) {
  struct stat info {};
  if (mapping == kNoMapping || fstat(static_cast<int>(mapping), &info) != 0) return false;
  return info.st_size >= 0 && static_cast<std::size_t>(info.st_size) >= size;
}

void UnmapSharedView(unsigned char* view, std::size_t size) {
  if (view != nullptr) munmap(view, size);
}

void CloseSharedMapping(MappingHandle mapping) {
  if (mapping != kNoMapping) close(static_cast<int>(mapping));
}

MappingHandle CreateSharedMapping(const std::string& name, std::size_t size) {
  if (!IsValidSharedBufferName(name)) return kNoMapping;
  const std::string object = ObjectName(name);
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return kNoMapping;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    shm_unlink(object.c_str());
    return kNoMapping;
  }
  return static_cast<MappingHandle>(fd);
}

void RemoveSharedMappingName(const std::string& name) {
  if (IsValidSharedBufferName(name)) shm_unlink(ObjectName(name).c_str());
}

}  // namespace Ketrun::Platform
