/*
 * Creates, opens and maps POSIX shared memory objects. One process creates a named object with a
 * given size, another opens it by name, and MapSharedView turns either one's descriptor into
 * memory after checking the object's size. Name, descriptor and view end separately: removing the
 * name leaves open descriptors and existing views usable.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ketrun::Platform {

namespace {

// The object name shm_open takes: one leading '/' and the plain component.
std::string ObjectName(const std::string& name) { return name.front() == '/' ? name : "/" + name; }

}  // namespace

bool IsValidSharedBufferName(const std::string& name) {
  // One leading slash is optional: "/frames" and "frames" name the same object, while "/a/b" and
  // "//a" fail because a slash remains.
  const std::string component = (!name.empty() && name.front() == '/') ? name.substr(1) : name;
  if (component.empty() || component == "." || component == "..") return false;
  // An embedded null would end the name early at c_str() and so select a different object.
  return component.find('/') == std::string::npos && component.find('\0') == std::string::npos;
}

SharedMapping OpenSharedMapping(const std::string& name) {
  if (!IsValidSharedBufferName(name)) return {};
  const int fd = shm_open(ObjectName(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  return fd < 0 ? SharedMapping() : SharedMapping(fd);
}

SharedView MapSharedView(const SharedMapping& mapping, std::size_t size) {
  if (!mapping || size == 0) return {};
  const int fd = static_cast<int>(mapping.native());
  // A view past the object's end would fault on first touch; refuse it here.
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return {};
  if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) < size) return {};
  // The mapping does not depend on the descriptor staying open, so a view may outlive its
  // SharedMapping.
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return {};
  return SharedView(static_cast<unsigned char*>(view), size);
}

bool SharedMappingHolds(const SharedMapping& mapping, std::size_t size) {
  struct stat info {};
  if (!mapping || fstat(static_cast<int>(mapping.native()), &info) != 0) return false;
  // The size is read afresh on each call. The sign test comes first because a negative size would
  // turn into a huge unsigned one.
  return info.st_size >= 0 && static_cast<std::size_t>(info.st_size) >= size;
}

void SharedView::Unmap(unsigned char* data, std::size_t size) {
  if (data != nullptr) munmap(data, size);
}

void SharedMapping::Close(std::intptr_t native) {
  if (native != kNone) close(static_cast<int>(native));
}

SharedMapping CreateSharedMapping(const std::string& name, std::size_t size) {
  if (!IsValidSharedBufferName(name)) return {};
  const std::string object = ObjectName(name);
  // O_EXCL makes an existing name fail here, so the resizing and the unlinking below only touch an
  // object this call created.
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  // A new object has length zero; this gives it its size, and the added bytes read as zero.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    shm_unlink(object.c_str());
    return {};
  }
  return SharedMapping(fd);
}

void RemoveSharedMappingName(const std::string& name) {
  if (IsValidSharedBufferName(name)) shm_unlink(ObjectName(name).c_str());
}

}  // namespace Ketrun::Platform
