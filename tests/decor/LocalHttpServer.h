#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: a thread accepts, one thread a connection
// answers. Each path answers with a fixed status and body, or never answers at all ("hang") until the
// client gives up or the server stops. Only the loopback address is ever used.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kb::test {

class LocalHttpServer {
public:
    struct Route {
        int status = 200;
        std::string body;
        bool hang = false;
        std::string location; // a Location header, for redirects
    };

    LocalHttpServer() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer() {
        m_stop = true;
        if (m_acceptor.joinable()) m_acceptor.join();
        std::vector<std::thread> handlers;
        {
            std::lock_guard lock(m_mutex);
            handlers.swap(m_handlers);
        }
        for (auto& t : handlers) t.join();
        if (m_listen >= 0) ::close(m_listen);
    }

    bool running() const { return m_listen >= 0; }
    int port() const { return m_port; }
    void route(const std::string& path, Route r) {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(r);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int requests(const std::string& path) const {
        std::lock_guard lock(m_mutex);
        auto it = m_hits.find(path);
        return it == m_hits.end() ? 0 : it->second;
    }
    // Connections that were open and then closed by the client while the server was still waiting.
    int clientsThatHungUp() const { return m_hungUp.load(); }

    // A loopback port with nobody listening: connecting to it is refused at once.
    static int closedPort() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(m_mutex);
            m_handlers.emplace_back([this, fd] { serve(fd); });
        }
    }

    // True when the client closed its end (or the server is stopping).
    bool waitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    void serve(int fd) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (!waitReadable(fd)) return finish(fd);
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return finish(fd);
            request.append(buf, static_cast<size_t>(n));
        }
        size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
        std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
        Route r{404, "not here", false, ""};
        {
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            if (auto it = m_routes.find(path); it != m_routes.end()) r = it->second;
        }
        if (r.hang) {
            // Say nothing; wait until the client hangs up.
            while (waitReadable(fd)) {
                if (::recv(fd, buf, sizeof buf, 0) <= 0) {
                    ++m_hungUp;
                    break;
                }
            }
            return finish(fd);
        }
        std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Length: " +
                           std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
        if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
        std::string all = head + "\r\n" + r.body;
        size_t sent = 0;
        while (sent < all.size()) {
            ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        finish(fd);
    }

    void finish(int fd) {
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_hungUp{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_handlers;
    std::map<std::string, Route> m_routes;
    std::map<std::string, int> m_hits;
};

} // namespace kb::test
