// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh/ssh_test_server.h"

#include "serve/loop/loop_socket.h"
#include "serve/ssh/ssh_viewer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

int listenOnLoopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no loopback port to listen on");
    port = ntohs(address.sin_port);
    return listener;
}

const char* nameOf(ShowEnd how) {
    switch (how) {
    case ShowEnd::Key:
        return "key";
    case ShowEnd::Break:
        return "break";
    case ShowEnd::TimeLimit:
        return "time limit";
    case ShowEnd::OnePass:
        return "one pass";
    case ShowEnd::ServerStopped:
        return "server stopped";
    case ShowEnd::ViewerGone:
        return "viewer gone";
    }
    return "?";
}

} // namespace

SshTestServer::SshTestServer(const std::filesystem::path& stateDir, const ServeSettings& settings,
                             std::optional<std::string> refusal)
    : hostKey_(loadOrMakeSshHostKey(stateDir)), settings_(settings), refusal_(std::move(refusal)),
      listener_(listenOnLoopback(port_)) {
    loop_.spawn([this] { acceptViewers(); });
    thread_ = std::thread([this] { loop_.run(); });
}

SshTestServer::~SshTestServer() {
    stop();
    ::close(listener_);
}

void SshTestServer::stop() {
    loop_.requestStop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SshTestServer::acceptViewers() {
    while (!loop_.stopping()) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            loop_.waitDescriptor(listener_, Interest::Read, std::nullopt);
            continue;
        }
        loop_.spawn([this, descriptor] {
            LoopSocket socket(loop_, descriptor, "127.0.0.1");
            if (refusal_) {
                refuseSshViewer(socket, *refusal_);
            } else {
                serveSshViewer(socket, context_, hostKey_);
            }
        });
    }
}

void SshTestServer::connected(const ViewerRecord& viewer) {
    const std::lock_guard hold(logLock_);
    log_.push_back("connected " + viewer.terminal.type + " " +
                   std::to_string(viewer.terminal.size.columns) + "x" +
                   std::to_string(viewer.terminal.size.rows));
}

void SshTestServer::ended(const ViewerRecord&, const ViewerShowResult& result) {
    const std::lock_guard hold(logLock_);
    log_.push_back(std::string("ended ") + nameOf(result.how));
}

std::vector<std::string> SshTestServer::logLines() const {
    const std::lock_guard hold(logLock_);
    return log_;
}
