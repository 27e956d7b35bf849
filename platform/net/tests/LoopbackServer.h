// A one-connection-at-a-time HTTP server on 127.0.0.1 for the network tests: it records
// each request and answers with the bytes the test chooses, at once or a byte at a time,
// or stays silent.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace handset::testing {

class LoopbackServer {
 public:
  // The answer to a request; nullopt-like empty answer with silent set keeps the
  // connection open without a byte until the server stops.
  struct Answer {
    std::string bytes;
    bool silent = false;
    // Sent after bytes, one byte every trickleMs milliseconds (while the client listens).
    std::string trickle{};
    int trickleMs = 0;
  };
  using Responder = std::function<Answer(const std::string& request)>;

  explicit LoopbackServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the system picks a free one, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // The thread must end before the listener closes, since it may still be polling that
    // descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  int Port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> Requests() {
    std::lock_guard hold(lock_);
    return requests_;
  }

  static Answer Ok(const std::string& body, const std::string& extraHeaders = "") {
    return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
            "Connection: close\r\n\r\n" + body};
  }

 private:
  bool WaitReadable(int fd) {
    // Polling in 50 ms steps lets a waiting thread notice the stop flag.
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    while (WaitReadable(listener_)) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      {
        std::lock_guard hold(lock_);
        requests_.push_back(request);
      }
      Answer answer = responder_(request);
      if (answer.silent) {
        while (WaitReadable(client)) {
          if (::recv(client, buffer, sizeof buffer, 0) <= 0) break;
        }
      } else {
        size_t sent = 0;
        while (sent < answer.bytes.size()) {
          ssize_t n = ::send(client, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
        for (char c : answer.trickle) {
          if (stop_ || ::send(client, &c, 1, MSG_NOSIGNAL) != 1) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(answer.trickleMs));
        }
      }
      ::close(client);
    }
  }

  Responder responder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

}  // namespace handset::testing
