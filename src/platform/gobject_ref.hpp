#pragma once
#include <glib-object.h>

#include <utility>

// An owned reference to a GObject: unref'd when dropped, moved but never copied.
namespace qf::platform {

template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller owns (a "transfer full" result).
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // Adds a reference of its own.
  static GObjectRef retain(T* object) {
    if (object) g_object_ref(object);
    return GObjectRef(object);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Runs fn on the GTK main thread (at once when already there). fn is moved into the call.
template <class Fn>
void on_main_thread(Fn&& fn) {
  using F = std::decay_t<Fn>;
  auto* heap = new F(std::forward<Fn>(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<F*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer data) { delete static_cast<F*>(data); });
}

}  // namespace qf::platform
