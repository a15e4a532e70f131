#pragma once

#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/win32/system_message.h"

namespace bonko {

// Owns one reference to a COM object: released when it goes, never twice.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds (a fresh object's first).
  explicit ComPtr(Interface* adopted) : pointer_(adopted) {}
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For the out-parameter of a call that hands back a new reference.
  Interface** put() {
    reset();
    return &pointer_;
  }
  // The same, for calls that hand it back as `void**` (`Activate`, `CoCreateInstance`).
  void** putVoid() { return reinterpret_cast<void**>(put()); }
  // The same object through another of its interfaces; false when it has none.
  template <typename Other>
  bool query(ComPtr<Other>& other) const {
    return pointer_ && SUCCEEDED(pointer_->QueryInterface(__uuidof(Other), other.putVoid()));
  }
  void reset() {
    if (pointer_) std::exchange(pointer_, nullptr)->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(pointer_, other.pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// COM set up on the calling thread for as long as it lives, in the multithreaded
// apartment. A thread already in a single-threaded one (RPC_E_CHANGED_MODE) can
// still use free-threaded objects; it is then left as it was.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

// "what failed (0x80070005: Access is denied.)", for the log.
inline std::string comFailure(const char* what, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(what) + " failed (" + code + ": " + systemMessage(static_cast<DWORD>(result)) +
         ")";
}

}  // namespace bonko
