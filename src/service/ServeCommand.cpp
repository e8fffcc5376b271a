/*
 * Turns the serve command's words into ServeOptions, then runs a ServiceServer in the foreground
 * until SIGINT or SIGTERM arrives or listening ends by itself. The options are checked before
 * anything is bound: the TLS files must come as a pair, plain HTTP needs a loopback host, and a
 * public URL needs an http or https scheme. The stop signals are blocked first. Then the server is
 * built and bound, and only after that do the waiter thread and the blocking listen start.
 */
#include "service/ServeCommand.h"

#include "service/CommandArguments.h"
#include "service/ServiceServer.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace vmp::service {
namespace {

// "HOST:PORT" or "[IPv6]:PORT".
void parseListen(const std::string& text, ServeOptions& options) {
    // The split is at the last colon, so an unbracketed IPv6 host still parses: "::1:8080" gives
    // host "::1" and port 8080, and "[::1]:8080" gives the same once the brackets are stripped. A
    // leading colon leaves no host and is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError("--listen needs HOST:PORT");
    options.host = text.substr(0, colon);
    if (options.host.front() == '[' && options.host.back() == ']')
        options.host = options.host.substr(1, options.host.size() - 2);
    const std::string port = text.substr(colon + 1);
    // Allowing at most five digits keeps stoi from overflowing before the range check. "0" passes
    // and makes bind pick any free port.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535)
        throw UsageError("not a port: " + port);
    options.port = std::stoi(port);
}

ServeOptions serveOptions(const CommandArguments& arguments) {
    arguments.expectPositional(0);
    ServeOptions options;
    parseListen(arguments.required("--listen"), options);
    options.tlsCert = arguments.value("--tls-cert").value_or("");
    options.tlsKey = arguments.value("--tls-key").value_or("");
    options.publicUrl = arguments.value("--public-url").value_or("");
    options.filesDir = arguments.value("--files").value_or("");
    options.database = databaseTarget(arguments);
    if (options.tlsCert.empty() != options.tlsKey.empty())
        throw UsageError("give both --tls-cert and --tls-key");
    // The loopback check sees the host after brackets are stripped, so "[::1]" counts as loopback.
    if (options.tlsCert.empty() && !isLoopbackHost(options.host))
        throw UsageError(
            "plain HTTP is only served on a loopback address; give --tls-cert and --tls-key for " +
            options.host);
    if (!options.publicUrl.empty() && options.publicUrl.rfind("https://", 0) != 0 &&
        options.publicUrl.rfind("http://", 0) != 0)
        throw UsageError("--public-url must start with https:// or http://");
    return options;
}

}  // namespace

int runServe(const std::vector<std::string>& words, std::ostream& out) {
    std::set<std::string> options = kDatabaseOptions;
    options.insert({"--listen", "--tls-cert", "--tls-key", "--public-url", "--files"});
    const ServeOptions serve = serveOptions(CommandArguments(words, {}, options));

    // The signals are taken by a waiting thread, never by a handler, so
    // stopping the server happens outside signal context.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the signal mask of the thread that creates them. Blocking here, before
    // the server and the waiter exist, keeps every later thread from taking these signals and
    // leaves them to sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ServiceServer server(serve);
    // When the requested port is 0, this is the port actually chosen, and it is the one printed.
    const int port = server.bind();
    if (port < 0)
        throw std::runtime_error("cannot listen on " + serve.host + ":" + std::to_string(serve.port));
    out << "listening on " << (serve.tlsCert.empty() ? "http://" : "https://")
        << (serve.host.find(':') != std::string::npos ? "[" + serve.host + "]" : serve.host) << ':' << port
        << " (public address " << server.publicUrl() << ")" << std::endl;

    std::atomic<bool> ended{false};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that comes before the server runs would find nothing to
        // stop, so keep asking until listening has ended.
        while (!ended) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Blocks until stop is called. A false result means listening failed and becomes exit code 1.
    const bool served = server.listen();
    ended = true;
    kill(getpid(), SIGTERM);  // wakes the waiter when listening ended by itself
    waiter.join();
    return served ? 0 : 1;
}

}  // namespace vmp::service
