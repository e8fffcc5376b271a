/*
 * Keeps one running copy of the program per user session. claim creates a named mutex: the copy
 * that creates it opens a message-only window and returns true. A later copy instead finds that
 * window, sends its command line by WM_COPYDATA and returns false. The window procedure finds its
 * object through the window's user data, and received posts the text on to the message thread.
 * There onAnotherInstance gets it only if the object still exists.
 */
#include "WindowsHeaders.h"

#include <juce_events/juce_events.h>

#include <memory>

#include "platform/SingleInstance.h"

namespace vmp {
namespace {

// Named pipes, which the framework's own hand-over uses, are missing under
// Wine; a named mutex and a message-only window work on both.
constexpr const wchar_t* kWindowClass = L"VelmoraProInstanceWindow";
constexpr ULONG_PTR kCommandLineTag = 0x564d5031;  // "VMP1"
// Larger messages are dropped; 64 KiB holds 32768 wide characters.
constexpr DWORD kMaxCommandLineBytes = 64 * 1024;
constexpr UINT kHandOverTimeoutMs = 5000;
// A first copy that has its mutex but not yet its window.
constexpr int kFindWindowAttempts = 40;
// Forty attempts 50 ms apart give the first copy about two seconds to create its window.
constexpr DWORD kFindWindowPauseMs = 50;

// Kernel object names may hold no backslash; "Local\" keeps the name to this
// user's session.
juce::String mutexName(const juce::String& programName) {
    // For example, A\B becomes Local\A_B instance.
    return "Local\\" + programName.replaceCharacter('\\', '_') + " instance";
}

class WindowsSingleInstance final : public SingleInstance {
  public:
    explicit WindowsSingleInstance(const juce::String& programName)
        : programName_(programName), mutexName_(mutexName(programName)) {}

    ~WindowsSingleInstance() override {
        if (window_ != nullptr) DestroyWindow(window_);
        if (mutex_ != nullptr) CloseHandle(mutex_);
    }

    bool claim(const juce::String& commandLine) override {
        mutex_ = CreateMutexW(nullptr, FALSE, mutexName_.toWideCharPointer());
        // CreateMutexW returns a handle even when the mutex exists, so GetLastError right after it
        // tells a first copy from a later one. The first copy keeps the handle until destruction,
        // which keeps the name taken.
        if (mutex_ != nullptr && GetLastError() != ERROR_ALREADY_EXISTS) {
            listen();
            return true;
        }
        if (mutex_ != nullptr) CloseHandle(mutex_);
        mutex_ = nullptr;
        handOver(commandLine);
        return false;
    }

  private:
    static bool registerWindowClass() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &WindowsSingleInstance::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        // A class already registered, for instance by an earlier object, counts as success.
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }

    void listen() {
        if (!registerWindowClass()) return;
        window_ = CreateWindowExW(0, kWindowClass, programName_.toWideCharPointer(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        // The user data links the window to this object; until it is set, windowProcedure finds
        // null and passes nothing on.
        if (window_ != nullptr) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    void handOver(const juce::String& commandLine) const {
        HWND first = nullptr;
        for (int attempt = 0; attempt < kFindWindowAttempts && first == nullptr; ++attempt) {
            first = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, programName_.toWideCharPointer());
            if (first == nullptr) Sleep(kFindWindowPauseMs);
        }
        if (first == nullptr) return;
        const wchar_t* text = commandLine.toWideCharPointer();
        COPYDATASTRUCT data{};
        data.dwData = kCommandLineTag;
        // The byte count leaves out the terminating zero; the receiver rebuilds the string from
        // that count alone.
        data.cbData = static_cast<DWORD>(wcslen(text) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(text);
        DWORD_PTR answer = 0;
        // SMTO_ABORTIFHUNG and the timeout keep a hung first copy from blocking this one for
        // longer than five seconds; the answer is not examined.
        SendMessageTimeoutW(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                            kHandOverTimeoutMs, &answer);
    }

    // Runs inside the sender's call, so the command line only gets posted on.
    void received(const COPYDATASTRUCT& data) {
        // Messages with another tag are ignored.
        if (data.dwData != kCommandLineTag || data.cbData > kMaxCommandLineBytes) return;
        const auto* text = static_cast<const wchar_t*>(data.lpData);
        const juce::String commandLine =
            text != nullptr ? juce::String(text, data.cbData / sizeof(wchar_t)) : juce::String();
        // The weak pointer outlives this object; once alive_ is destroyed, lock yields null and
        // the posted call does nothing.
        juce::MessageManager::callAsync([this, alive = std::weak_ptr<int>(alive_), commandLine] {
            if (alive.lock() && onAnotherInstance) onAnotherInstance(commandLine);
        });
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            if (auto* self = reinterpret_cast<WindowsSingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
                self->received(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            // TRUE tells the sender that the message was handled.
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    juce::String programName_;
    juce::String mutexName_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
    // Posted messages check it: they may arrive after this object is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<SingleInstance> createSingleInstance(const juce::String& programName) {
    return std::make_unique<WindowsSingleInstance>(programName);
}

}  // namespace vmp
