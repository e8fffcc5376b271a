/*
 * Builds and runs the HTTP or HTTPS server. The constructor opens the store, wires the shared
 * context into the session, account and route objects, and registers every route group along with
 * the error, exception and logging handlers. bind then picks the port and settles the public URL
 * before listen blocks, so routes that read the context see the final URL. Every error answer goes
 * through sendError, whether a handler threw it or the library made it.
 */
#include "service/ServiceServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <iostream>

namespace vmp::service {
namespace {

std::unique_ptr<httplib::Server> makeServer(const ServeOptions& options) {
    // No certificate means plain HTTP; runServe has already required a loopback host for that
    // case.
    if (options.tlsCert.empty()) return std::make_unique<httplib::Server>();
    auto server = std::make_unique<httplib::SSLServer>(options.tlsCert.c_str(), options.tlsKey.c_str());
    if (!server->is_valid()) throw std::runtime_error("the TLS certificate or key cannot be loaded");
    return server;
}

// Maps a status the library answered on its own to the code placed in the JSON body. Any status
// not listed becomes "internal_error".
std::string codeForStatus(int status) {
    switch (status) {
        case 400:
            return "invalid_json";
        case 404:
            return "not_found";
        case 405:
            return "method_not_allowed";
        case 413:
            return "body_too_large";
        default:
            return "internal_error";
    }
}

}  // namespace

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    // The check takes the top octet in host order, so any 127.x.y.x address counts, for example
    // 127.0.0.2. For IPv6 only ::1 counts.
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// Members are initialised in declaration order, and this list follows it. The context needs the
// store, and the route objects need the context, the sessions and the account rules. Reordering
// the fields in the header would hand them objects that are not yet built.
ServiceServer::ServiceServer(const ServeOptions& options)
    : options_(options),
      server_(makeServer(options)),
      store_(Database::open(options.database)),
      context_{store_, options.publicUrl},
      sessions_(context_),
      accountRules_(context_),
      accounts_(context_, sessions_, accountRules_),
      sync_(context_, sessions_),
      updates_(context_, sessions_),
      feedback_(context_, sessions_),
      web_(context_, accountRules_) {
    installHandlers();
    accounts_.registerOn(*server_);
    sync_.registerOn(*server_);
    updates_.registerOn(*server_);
    feedback_.registerOn(*server_);
    web_.registerOn(*server_);
    if (!options.filesDir.empty() && !server_->set_mount_point("/files", options.filesDir))
        throw std::runtime_error("the files folder does not exist: " + options.filesDir);
}

ServiceServer::~ServiceServer() = default;

void ServiceServer::installHandlers() {
    server_->set_payload_max_length(ServiceContext::kMaxBodyBytes);
    // Called on the socket the library creates. It is kept so that bind can raise its backlog
    // afterwards.
    server_->set_socket_options([this](socket_t socket) {
        httplib::default_socket_options(socket);
        listenSocket_ = socket;
    });
    server_->set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr thrown) {
            // A RequestError carries its own status and code. Any other exception is logged with
            // its method and path and answered as a 500.
            try {
                std::rethrow_exception(thrown);
            } catch (const RequestError& error) {
                sendError(request, response, error);
            } catch (const std::exception& error) {
                std::cerr << "velmora-service: " << request.method << ' ' << request.path << ": "
                          << error.what() << '\n';
                sendError(request, response, {500, "internal_error"});
            }
        });
    // Answers the library produces itself (unknown path, body too large)
    // get the same JSON error shape as the handlers' answers.
    server_->set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        // A non-empty body means a handler already wrote an answer, and that answer is left as it
        // is.
        if (response.body.empty())
            sendError(request, response, {response.status, codeForStatus(response.status)});
    });
    // The path only: query strings may carry names, bodies carry secrets.
    server_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cerr << request.method << ' ' << request.path << ' ' << response.status << '\n';
    });
}

int ServiceServer::bind() {
    const int port = options_.port == 0
                         ? server_->bind_to_any_port(options_.host)
                         : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
    // The library listens with a backlog of 5, which drops connections when a
    // burst of clients arrives while the accepting thread waits for a core;
    // listening again on the bound socket raises it.
    if (port > 0) ::listen(listenSocket_, SOMAXCONN);
    if (port > 0 && context_.publicUrl.empty()) {
        const std::string host =
            options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
        context_.publicUrl =
            (options_.tlsCert.empty() ? "http://" : "https://") + host + ":" + std::to_string(port);
    }
    while (!context_.publicUrl.empty() && context_.publicUrl.back() == '/') context_.publicUrl.pop_back();
    return port;
}

bool ServiceServer::listen() {
    return server_->listen_after_bind();
}

void ServiceServer::stop() {
    server_->stop();
}

}  // namespace vmp::service
