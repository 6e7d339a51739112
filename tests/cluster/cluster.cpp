// SPDX-License-Identifier: GPL-2.0-or-later
#include "cluster/cluster.h"

#include "serve/server_process.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs several servers behind one HAProxy on loopback ports, so that tests can kill and restart an
// instance and time how long HAProxy takes to notice. Construction goes in order: folder,
// instances, configuration, HAProxy, then a wait until it reports every instance up. A step that
// fails records its reason and ends construction early, leaving an object that can still be
// destroyed. Instances are addressed by index, keep their ports for the cluster's life and share
// one state directory.
const std::array<std::string, 3> BACKENDS{"telnet_servers", "ssh_servers", "http_servers"};

// An unset or empty TMPDIR means /tmp. The call that makes the folder writes the unique name over
// the six X's, so the pattern itself becomes the result.
std::filesystem::path makeFolder() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/cluster-test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for the cluster");
    }
    return pattern;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ClusterPorts freePorts() {
    return {freeLoopbackPort(), freeLoopbackPort(), freeLoopbackPort()};
}

std::string loopback(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

} // namespace

Cluster::Cluster(const std::vector<std::string>& limits)
    : folder_(makeFolder()), limits_(limits), front_(freePorts()) {
    for (std::size_t instance = 0; instance < INSTANCES; ++instance) {
        ports_.push_back(freePorts());
        // The ports and this placeholder must be in place first, since start looks up both by
        // index.
        instances_.push_back(-1);
        if (!start(instance)) {
            return;
        }
    }
    const std::string statsSocket = (folder_ / "haproxy.sock").string();
    const std::filesystem::path configuration = folder_ / "haproxy.cfg";
    // The stream is a temporary, closed at the end of the statement, so the configuration is
    // complete on disk before HAProxy reads it.
    std::ofstream(configuration) << clusterConfiguration(readFile(HAPROXY_EXAMPLE), front_, ports_,
                                                         statsSocket);
    haproxy_ = std::make_unique<HaproxyProcess>(configuration.string(), statsSocket,
                                                (folder_ / "haproxy.log").string());
    if (!haproxy_->answersWithin(10s)) {
        failure_ = "haproxy did not start: " + haproxyLog();
        return;
    }
    for (std::size_t instance = 0; instance < INSTANCES; ++instance) {
        if (!awaitStatus(instance, "UP", 10s)) {
            failure_ = "HAProxy did not see instance " + serverName(instance) + " up";
            return;
        }
    }
}

// HAProxy goes first, then the instances, and last the folder that holds their files. An instance
// that was killed or never started has a negative id and is passed over.
Cluster::~Cluster() {
    haproxy_.reset();
    for (const pid_t instance : instances_) {
        if (instance > 0) {
            stopServer(instance);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

// Instance 0 is "s30", instance 1 "s31". HAProxy must know the servers by these names, as
// awaitStatus looks them up.
std::string Cluster::serverName(std::size_t instance) {
    return "s3" + std::to_string(instance);
}

bool Cluster::start(std::size_t instance) {
    const ClusterPorts& ports = ports_[instance];
    std::vector<std::string> arguments{"--telnet",
                                       loopback(ports.telnet),
                                       "--ssh",
                                       loopback(ports.ssh),
                                       "--http",
                                       loopback(ports.http),
                                       "--proxy-protocol",
                                       "--state-dir",
                                       (folder_ / "state").string()};
    arguments.insert(arguments.end(), limits_.begin(), limits_.end());
    const std::vector<ServerAddress> telnet = resolveServer(loopback(ports.telnet));
    std::string message;
    // Stored even on failure: a negative value marks the instance as not running.
    instances_[instance] = startServer(SERVE_PATH, arguments, {telnet.front()}, message);
    if (instances_[instance] < 0) {
        failure_ = "instance " + serverName(instance) + ": " + message;
        return false;
    }
    return true;
}

// SIGKILL leaves the server no chance to shut down in order. Waiting for it reaps the process, and
// the -1 keeps the destructor from signalling an id that may since belong to another process.
void Cluster::kill(std::size_t instance) {
    ::kill(instances_[instance], SIGKILL);
    waitpid(instances_[instance], nullptr, 0);
    instances_[instance] = -1;
}

// Meant to follow kill, because start overwrites the stored process id without stopping what runs
// under it.
bool Cluster::restart(std::size_t instance) {
    return start(instance);
}

// Gives the time until all three backends report the status for this instance, or nothing at the
// timeout. It asks every 20 ms, so the time is no finer than that.
std::optional<std::chrono::milliseconds> Cluster::awaitStatus(std::size_t instance,
                                                              const std::string& status,
                                                              std::chrono::milliseconds timeout) {
    const auto start = Clock::now();
    while (Clock::now() - start < timeout) {
        const std::vector<BackendServer> servers = haproxy_->servers();
        // An empty list counts as not there yet, and no server is looked up in it.
        bool all = !servers.empty();
        for (const std::string& backend : BACKENDS) {
            all = all && findServer(servers, backend, serverName(instance)).status == status;
        }
        if (all) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

std::string Cluster::haproxyLog() const {
    return readFile(folder_ / "haproxy.log");
}
