#pragma once
#include <glib-object.h>

#include <utility>

// Owning handles for GLib objects. Only the platform layer includes this header.
namespace qf::platform {

// Holds one reference of a GObject (or of any type with the GObject ref/unref pair) and
// drops it when destroyed. Moves transfer the reference; copies are deleted so that a
// reference is never dropped twice.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a "transfer full" return value).
  static GObjectPtr adopt(T* object) noexcept { return GObjectPtr(object); }
  // Adds a reference of its own to an object the caller only borrows.
  static GObjectPtr retain(T* object) noexcept {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, nullptr));
    return *this;
  }
  ~GObjectPtr() { reset(); }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // Gives the reference away (to a "transfer full" parameter).
  T* release() noexcept { return std::exchange(object_, nullptr); }
  void reset(T* object = nullptr) noexcept {
    if (object_) g_object_unref(object_);
    object_ = object;
  }

 private:
  explicit GObjectPtr(T* object) noexcept : object_(object) {}
  T* object_ = nullptr;
};

// Owning handle for plain GLib values with their own free function (GUri, GBytes, gchar*...).
template <class T, void (*Free)(T*)>
class GOwned {
 public:
  GOwned() = default;
  explicit GOwned(T* value) noexcept : value_(value) {}
  GOwned(const GOwned&) = delete;
  GOwned& operator=(const GOwned&) = delete;
  GOwned(GOwned&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  GOwned& operator=(GOwned&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  ~GOwned() { reset(); }
  T* get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != nullptr; }
  T* release() noexcept { return std::exchange(value_, nullptr); }
  void reset() noexcept {
    if (value_) Free(value_);
    value_ = nullptr;
  }

 private:
  T* value_ = nullptr;
};

inline void free_gchar(gchar* text) { g_free(text); }
inline void free_error(GError* error) { g_error_free(error); }
using GCharPtr = GOwned<gchar, free_gchar>;
using GErrorPtr = GOwned<GError, free_error>;
using GBytesPtr = GOwned<GBytes, g_bytes_unref>;

}  // namespace qf::platform
