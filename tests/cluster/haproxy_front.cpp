// SPDX-License-Identifier: GPL-2.0-or-later
#include "cluster/haproxy_front.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the place of the number on the first indented maxconn line in clusterConfiguration. It has
// to stay above the most viewers a test holds at once, 1,500 in cluster_test.cpp, or HAProxy would
// leave some of them waiting.
constexpr int TEST_CONNECTIONS = 4'000;

// protocolPort is the two digits the pattern in withInstances matched, which are 23, 22 or 80, so
// what is neither 23 nor 22 is HTTP.
int portOf(const ClusterPorts& ports, const std::string& protocolPort) {
    if (protocolPort == "23") {
        return ports.telnet;
    }
    return protocolPort == "22" ? ports.ssh : ports.http;
}

// The example's front binds all addresses on the protocols' usual ports.
std::string withFront(const std::string& configuration, const ClusterPorts& front) {
    std::string result = configuration;
    const std::array<std::pair<std::string, int>, 3> binds{
        {{"bind :23\n", front.telnet}, {"bind :2222\n", front.ssh}, {"bind :80\n", front.http}}};
    for (const auto& [from, port] : binds) {
        // The line's end is part of the text looked for, so "bind :23" does not match the start of
        // a longer port, and a bind with further words after its port counts as absent and throws.
        const std::size_t at = result.find(from);
        if (at == std::string::npos) {
            throw std::runtime_error("the example has no '" + from.substr(0, from.size() - 1) +
                                     "'");
        }
        result.replace(at, from.size(), "bind 127.0.0.1:" + std::to_string(port) + "\n");
    }
    return result;
}

// Instance 3N's ports are 3N23 (telnet), 3N22 (SSH) and 3N80 (HTTP), as addresses or as a
// check's "port 3N80".
std::string withInstances(const std::string& configuration,
                          const std::vector<ClusterPorts>& instances) {
    const std::regex port("(127\\.0\\.0\\.1:|port )3([0-9])(23|22|80)\\b");
    std::string result;
    auto last = configuration.cbegin();
    for (auto at = std::sregex_iterator(configuration.begin(), configuration.end(), port);
         at != std::sregex_iterator(); ++at) {
        const std::size_t instance = static_cast<std::size_t>(std::stoi((*at)[2].str()));
        if (instance >= instances.size()) {
            throw std::runtime_error("the example names instance 3" + (*at)[2].str() +
                                     ", the test has " + std::to_string(instances.size()));
        }
        // Copies what stands between the previous match and this one unchanged; last then moves
        // past this match.
        result.append(last, (*at)[0].first);
        result += (*at)[1].str() + std::to_string(portOf(instances[instance], (*at)[3].str()));
        last = (*at)[0].second;
    }
    // The rest after the last match, or the whole text when nothing matched.
    result.append(last, configuration.cend());
    return result;
}

// Gives a connected descriptor that the caller closes, or -1, as happens while HAProxy has not yet
// made its socket.
int connectToStats(const std::string& path) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminating zero; the address starts zeroed and its last byte is left
    // alone, so the path ends properly. The path must fit in sun_path less that byte, as a longer
    // one is cut.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Each command has a connection of its own: HAProxy closes it after the answer, which is how the
// read loop knows the end. An empty string stands for no connection as well as for no answer.
std::string ask(const std::string& statsSocket, const std::string& command) {
    const int socket = connectToStats(statsSocket);
    if (socket < 0) {
        return {};
    }
    const std::string line = command + "\n";
    std::string answer;
    if (write(socket, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
        std::array<char, 16384> bytes{};
        ssize_t count = 0;
        while ((count = read(socket, bytes.data(), bytes.size())) > 0) {
            answer.append(bytes.data(), static_cast<std::size_t>(count));
        }
    }
    close(socket);
    return answer;
}

// Splits at every comma, quoted or not. An empty field in the middle is kept, but one after a
// final comma is not: "a,,b," gives "a", "" and "b".
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream input(line);
    for (std::string field; std::getline(input, field, ',');) {
        fields.push_back(field);
    }
    return fields;
}

} // namespace

std::string clusterConfiguration(const std::string& example, const ClusterPorts& front,
                                 const std::vector<ClusterPorts>& instances,
                                 const std::string& statsSocket) {
    std::string configuration = withInstances(withFront(example, front), instances);
    const std::size_t global = configuration.find("global\n");
    if (global == std::string::npos) {
        throw std::runtime_error("the example has no global section");
    }
    // 7 is the length of "global\n", so the new line becomes the first of that section.
    configuration.insert(global + 7, "    stats socket " + statsSocket + " level admin\n");
    // The example's connection limit wants more descriptors than a user's hard limit
    // allows, which HAProxy started as root raises; the test's viewers need a few thousand.
    return std::regex_replace(configuration, std::regex("\n    maxconn [0-9]+\n"),
                              "\n    maxconn " + std::to_string(TEST_CONNECTIONS) + "\n",
                              std::regex_constants::format_first_only);
}

// Returns as soon as the child is forked, before HAProxy listens or has even read its
// configuration; answersWithin is what tells whether it came up.
HaproxyProcess::HaproxyProcess(const std::string& configuration, const std::string& statsSocket,
                               const std::string& logFile)
    : statsSocket_(statsSocket) {
    pid_ = fork();
    if (pid_ == 0) {
        // O_CLOEXEC closes only this descriptor at the exec; the copies dup2 makes do not inherit
        // the flag, so HAProxy keeps its output and errors on the log.
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // -db keeps HAProxy in the foreground, so pid_ stays the process that the destructor
        // signals and waits for.
        execlp("haproxy", "haproxy", "-db", "-f", configuration.c_str(),
               static_cast<char*>(nullptr));
        // Reached only when the exec failed. _exit skips the exit handlers and buffered output
        // that the child copied from the test program.
        _exit(127);
    }
    // The destructor does not run for an object whose constructor threw, so its kill is never
    // given -1, which would signal every process the user may signal.
    if (pid_ < 0) {
        throw std::runtime_error("cannot start haproxy");
    }
}

HaproxyProcess::~HaproxyProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

bool HaproxyProcess::answersWithin(std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        // With WNOHANG this gives 0 while HAProxy runs and its pid once it has ended, for example
        // over a configuration it refused, so the wait stops early instead of using up the
        // timeout.
        if (int status = 0; waitpid(pid_, &status, WNOHANG) == pid_) {
            return false;
        }
        if (!ask(statsSocket_, "show info").empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<BackendServer> HaproxyProcess::servers() const {
    std::istringstream answer(ask(statsSocket_, "show stat"));
    std::string header;
    // The answer opens with a line such as "# pxname,svname,..."; an empty answer or an error text
    // does not, and yields no servers.
    if (!std::getline(answer, header) || !header.starts_with("# ")) {
        return {};
    }
    const std::vector<std::string> names = fieldsOf(header.substr(2));
    // Columns are found by name, so their order does not matter. A name that is absent gives
    // names.size(), an index the size check below refuses for any row with no more fields than the
    // header.
    const auto column = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    };
    const std::size_t backend = column("pxname");
    const std::size_t server = column("svname");
    const std::size_t status = column("status");
    const std::size_t current = column("scur");
    const std::size_t total = column("stot");
    std::vector<BackendServer> servers;
    for (std::string line; std::getline(answer, line);) {
        const std::vector<std::string> fields = fieldsOf(line);
        // The size is tested first because the next conditions index into fields. It also drops
        // the blank line that ends the answer; the FRONTEND and BACKEND rows are totals of a
        // proxy, not servers.
        if (fields.size() <= std::max({backend, server, status, current, total}) ||
            fields[server] == "FRONTEND" || fields[server] == "BACKEND") {
            continue;
        }
        servers.push_back({fields[backend], fields[server], fields[status],
                           std::stol(fields[current]), std::stol(fields[total])});
    }
    return servers;
}

BackendServer findServer(const std::vector<BackendServer>& servers, const std::string& backend,
                         const std::string& server) {
    const auto found = std::find_if(servers.begin(), servers.end(), [&](const BackendServer& each) {
        return each.backend == backend && each.server == server;
    });
    return found == servers.end() ? BackendServer{} : *found;
}
