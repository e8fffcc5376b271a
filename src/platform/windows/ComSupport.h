#pragma once

#include "WindowsHeaders.h"
#include <objbase.h>

#include <juce_core/juce_core.h>

#include <utility>

namespace vmp {

// COM for the calling thread during one operation. It is ended only when this
// start succeeded, so a thread that already runs in another apartment keeps it.
class ScopedComApartment {
  public:
    ScopedComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ScopedComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ScopedComApartment(const ScopedComApartment&) = delete;
    ScopedComApartment& operator=(const ScopedComApartment&) = delete;

  private:
    HRESULT result_;
};

// One reference to a COM object, released with the holder.
template <typename Interface>
class ComPtr {
  public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    Interface* operator->() const { return object_; }
    Interface* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // The slot a creating call fills; anything held before is released.
    Interface** put() {
        reset();
        return &object_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    void reset() {
        if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
    }

  private:
    Interface* object_ = nullptr;
};

// A text the system allocated with CoTaskMemAlloc.
class CoTaskText {
  public:
    CoTaskText() = default;
    ~CoTaskText() { CoTaskMemFree(text_); }
    CoTaskText(const CoTaskText&) = delete;
    CoTaskText& operator=(const CoTaskText&) = delete;

    LPWSTR* put() {
        CoTaskMemFree(std::exchange(text_, nullptr));
        return &text_;
    }
    juce::String toString() const { return text_ != nullptr ? juce::String(text_) : juce::String(); }

  private:
    LPWSTR text_ = nullptr;
};

}  // namespace vmp
