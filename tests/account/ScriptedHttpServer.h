#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmp::test {

// A real HTTP server on loopback that answers from a script and records what
// it received: for the client's side of the protocol (headers, bodies, the
// renewal), which the reference service never gets wrong on purpose.
class ScriptedHttpServer {
  public:
    struct Reply {
        int status = 200;
        std::string body;
        // When larger than the body: announced as the length, but the
        // connection ends after the body, as a download cut short.
        size_t announcedLength = 0;
    };
    struct Received {
        std::string method, path, body;
        httplib::Headers headers;
        httplib::Params query;
    };

    ScriptedHttpServer() {
        // Handlers, not a pre-routing hook: only they get the request's body.
        const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(mutex_);
            received_.push_back({request.method, request.path, request.body, request.headers, request.params});
            const Reply reply = replies_.empty() ? Reply{404, {}} : replies_.front();
            if (!replies_.empty()) replies_.pop_front();
            response.status = reply.status;
            if (reply.announcedLength > reply.body.size()) {
                response.set_content_provider(reply.announcedLength, "application/octet-stream",
                                              [body = reply.body](size_t offset, size_t, httplib::DataSink& sink) {
                                                  if (offset >= body.size()) return false;
                                                  return sink.write(body.data() + offset, body.size() - offset);
                                              });
            } else if (!reply.body.empty()) {
                response.set_content(reply.body, "application/json");
            }
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        server_.Put(".*", answer);
        server_.Patch(".*", answer);
        server_.Delete(".*", answer);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedHttpServer() {
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void script(std::vector<Reply> replies) {
        const std::lock_guard lock(mutex_);
        replies_.assign(replies.begin(), replies.end());
    }
    std::vector<Received> received() const {
        const std::lock_guard lock(mutex_);
        return received_;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    std::vector<Received> received_;
};

}  // namespace vmp::test
