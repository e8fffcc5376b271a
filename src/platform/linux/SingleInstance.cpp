/*
 * Keeps one running copy per user. The first copy holds an exclusive lock on a file in the runtime
 * folder and listens on a Unix socket next to it. Any later copy fails to get the lock, writes its
 * command line to that socket and reports false. The listening copy reads each connection on a
 * worker thread and posts the text to the message thread, where onAnotherInstance receives it.
 */
#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace vmp {
namespace {

// Cap on one received command line. It is checked before each 4096-byte read, so the text can run
// up to one chunk past it.
constexpr size_t kMaxCommandLine = 64 * 1024;

// The user's runtime folder, or a private one under /tmp where there is none.
juce::File runtimeFolder() {
    if (const char* value = std::getenv("XDG_RUNTIME_DIR");
        value != nullptr && juce::File::isAbsolutePath(value))
        return juce::File(juce::String::fromUTF8(value));
    // For uid 1000 this is /tmp/velmora-1000. The mode is set even when the folder already
    // existed.
    const auto folder =
        juce::File("/tmp").getChildFile("velmora-" + juce::String(static_cast<int>(getuid())));
    folder.createDirectory();
    chmod(folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

bool socketAddress(const juce::File& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const auto text = path.getFullPathName().toStdString();
    // The path must leave room for the terminating zero, which the cleared address supplies; a
    // longer path means no socket is used.
    if (text.size() >= sizeof(address.sun_path)) return false;
    std::copy(text.begin(), text.end(), address.sun_path);
    return true;
}

// Only the same user may hand a command line over.
bool peerIsSameUser(int connection) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

juce::String readAll(int connection) {
    juce::MemoryBlock received;
    char chunk[4096];
    ssize_t count;
    // Reading ends at end of stream (the sending copy gives this by closing its end), on a read
    // error, or at the cap.
    while (received.getSize() < kMaxCommandLine && (count = read(connection, chunk, sizeof(chunk))) > 0)
        received.append(chunk, static_cast<size_t>(count));
    return received.toString();
}

class LinuxSingleInstance : public SingleInstance {
  public:
    explicit LinuxSingleInstance(const juce::String& programName) {
        const auto folder = runtimeFolder();
        // A program name "Velmora Pro" gives velmora-pro.lock and velmora-pro.socket.
        const auto base = programName.toLowerCase().replaceCharacter(' ', '-');
        lockPath_ = folder.getChildFile(base + ".lock");
        socketPath_ = folder.getChildFile(base + ".socket");
    }

    ~LinuxSingleInstance() override {
        if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);  // wakes the accept loop
        // The thread is joined before the listener is closed, so the worker never accepts on a
        // closed descriptor.
        if (acceptThread_.joinable()) acceptThread_.join();
        if (listener_ >= 0) close(listener_);
        // Only the copy that held the lock created the socket, so only that copy removes the file.
        if (lock_ >= 0) {
            unlink(socketPath_.getFullPathName().toRawUTF8());
            close(lock_);
        }
    }

    bool claim(const juce::String& commandLine) override {
        lock_ = open(lockPath_.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The kernel drops the flock when the descriptor closes or the process dies, so a crashed
        // copy leaves no lock behind. The first copy returns true even if listening then fails.
        if (lock_ >= 0 && flock(lock_, LOCK_EX | LOCK_NB) == 0) {
            listen();
            return true;
        }
        if (lock_ >= 0) close(lock_);
        lock_ = -1;
        handOver(commandLine);
        return false;
    }

  private:
    void listen() {
        sockaddr_un address;
        if (!socketAddress(socketPath_, address)) return;
        unlink(address.sun_path);  // left behind by a copy that crashed
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) return;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 4) != 0) {
            close(listener_);
            listener_ = -1;
            return;
        }
        acceptThread_ = std::thread([this] { acceptLoop(); });
    }

    // Worker thread: each connection carries one command line.
    void acceptLoop() {
        for (;;) {
            const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // accept fails once the destructor shuts the listener down, and that ends the thread.
            if (connection < 0) return;
            if (peerIsSameUser(connection)) {
                const auto commandLine = readAll(connection);
                // The weak pointer decides whether the handler runs: after destruction alive_ is
                // gone and lock() yields null.
                juce::MessageManager::callAsync([this, alive = std::weak_ptr<int>(alive_), commandLine] {
                    if (alive.lock() && onAnotherInstance) onAnotherInstance(commandLine);
                });
            }
            close(connection);
        }
    }

    void handOver(const juce::String& commandLine) const {
        sockaddr_un address;
        if (!socketAddress(socketPath_, address)) return;
        const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connection < 0) return;
        // If no copy is listening, the connect fails and the command line is dropped without a
        // report.
        if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const auto bytes = commandLine.toStdString();
            [[maybe_unused]] const auto written = write(connection, bytes.data(), bytes.size());
        }
        close(connection);
    }

    juce::File lockPath_;
    juce::File socketPath_;
    int lock_ = -1;
    int listener_ = -1;
    std::thread acceptThread_;
    // Messages posted by the accept loop check it: they may arrive after this object is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<SingleInstance> createSingleInstance(const juce::String& programName) {
    return std::make_unique<LinuxSingleInstance>(programName);
}

}  // namespace vmp
