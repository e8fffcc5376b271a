#pragma once

#include <juce_core/juce_core.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace vmp::test {

// Whether a server accepts connections on this socket file: the file appears
// before its server listens. Linux, test thread.
inline bool listensOnUnixSocket(const juce::File& socketFile) {
    const std::string path = socketFile.getFullPathName().toStdString();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (probe >= 0) close(probe);
    return connected;
}

}  // namespace vmp::test
