#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Named shared buffers: the host creates one, the worker opens and maps it.
namespace Ketrun::Platform {

class SharedMapping;

// A view of a shared buffer, mapped for reading and writing from offset 0.
// Move-only; unmapped when its owner is destroyed or assigned another. A view
// stays valid after the mapping it came from is closed. An empty view (default-
// made, moved from, or a failed map) has no bytes.
class SharedView {
 public:
  SharedView() = default;
  ~SharedView() { Unmap(data_, size_); }
  SharedView(SharedView&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  SharedView& operator=(SharedView&& other) noexcept {
    if (this != &other) {
      Unmap(data_, size_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  SharedView(const SharedView&) = delete;
  SharedView& operator=(const SharedView&) = delete;

  explicit operator bool() const { return data_ != nullptr; }
  unsigned char* data() const { return data_; }  // nullptr when empty
  std::size_t size() const { return size_; }     // 0 when empty

 private:
  SharedView(unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  static void Unmap(unsigned char* data, std::size_t size);  // nothing for nullptr
  friend SharedView MapSharedView(const SharedMapping& mapping, std::size_t size);

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// A handle on a shared buffer. Move-only; closed when its owner is destroyed
// or assigned another (views mapped from it stay valid). An empty mapping
// (default-made, moved from, or a failed open or create) names no buffer.
class SharedMapping {
 public:
  SharedMapping() = default;
  ~SharedMapping() { Close(native_); }
  SharedMapping(SharedMapping&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
  SharedMapping& operator=(SharedMapping&& other) noexcept {
    if (this != &other) {
      Close(native_);
      native_ = std::exchange(other.native_, kNone);
    }
    return *this;
  }
  SharedMapping(const SharedMapping&) = delete;
  SharedMapping& operator=(const SharedMapping&) = delete;

  explicit operator bool() const { return native_ != kNone; }
  // The backend's handle (Linux: a file descriptor; Windows: a HANDLE), owned
  // by this.
  std::intptr_t native() const { return native_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  explicit SharedMapping(std::intptr_t native) : native_(native) {}
  static void Close(std::intptr_t native);  // nothing for kNone
  friend SharedMapping OpenSharedMapping(const std::string& name);
  friend SharedMapping CreateSharedMapping(const std::string& name, std::size_t size);

  std::intptr_t native_ = kNone;
};

// True when `name` is one plain name component, optionally after one leading
// '/': not empty, no '/', no NUL, not "." or "..". (Windows: any name without
// NUL; "Local\" or "Global\" may lead it.)
bool IsValidSharedBufferName(const std::string& name);

// Opens the existing buffer `name` for reading and writing; never creates one.
// Empty when the name is invalid or no such buffer exists.
SharedMapping OpenSharedMapping(const std::string& name);

// Maps `size` bytes from offset 0 for writing. Empty when `size` is 0, the
// mapping is empty, the buffer is smaller than `size` or it cannot be mapped.
SharedView MapSharedView(const SharedMapping& mapping, std::size_t size);

// True when the buffer is still at least `size` bytes long. On Linux the host
// can shrink its object after the worker mapped it, and touching a view's
// page past the object's end faults; a Windows mapping keeps its size. False
// for an empty mapping.
bool SharedMappingHolds(const SharedMapping& mapping, std::size_t size);

// Host side: creates a new buffer `name` of `size` bytes, readable and
// writable by the current user only; fails (empty) when the name exists
// already.
SharedMapping CreateSharedMapping(const std::string& name, std::size_t size);

// Host side: removes the name; mappings already open stay valid. (Windows:
// nothing to do, the name goes with the buffer's last handle.)
void RemoveSharedMappingName(const std::string& name);

}  // namespace Ketrun::Platform
