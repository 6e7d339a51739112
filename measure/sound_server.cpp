// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/sound_server.h"

#include "measure/pcm_stream.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs a private sound server through a shell script and records what it plays. The script and the
// objects here meet in one temporary directory: start() reads client.env from it, serverPid()
// reads server.pid, and the counting methods read server.log afresh at each call. MonitorRecording
// takes the client environment from a started server and hands it to a forked parec, whose output
// goes to a temporary file that stop() reads back. Both classes remove what they made when they
// are destroyed.
int runScript(const std::vector<std::string>& arguments) {
    std::string command = "'" + std::string(SOUND_SERVER_SCRIPT) + "'";
    for (const std::string& argument : arguments) {
        command += " '" + argument + "'";
    }
    return std::system(command.c_str());
}

} // namespace

SoundServer::SoundServer() {
    std::string pattern = (fs::temp_directory_path() / "intro-sound-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. On failure
    // directory_ stays empty, which tells the destructor that there is nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    directory_ = pattern;
    start();
}

bool SoundServer::start() {
    // Watched by the script: a test that dies takes its server with it.
    if (started_ || runScript({"start", directory_, std::to_string(getpid())}) != 0) {
        return false;
    }
    // Lines from an earlier start must go first, or they would stand beside the new ones.
    clientEnvironment_.clear();
    std::ifstream environment(fs::path(directory_) / "client.env");
    for (std::string line; std::getline(environment, line);) {
        clientEnvironment_.push_back(line);
    }
    started_ = !clientEnvironment_.empty();
    return started_;
}

void SoundServer::pause() const {
    // The check matters: kill() takes -1 as every process it may signal, not as none.
    if (const pid_t pid = serverPid(); pid > 0) {
        kill(pid, SIGSTOP);
    }
}

void SoundServer::resume() const {
    if (const pid_t pid = serverPid(); pid > 0) {
        kill(pid, SIGCONT);
    }
}

SoundServer::~SoundServer() {
    // The server is stopped before its directory goes, since the script is given that directory to
    // stop it.
    stop();
    if (!directory_.empty()) {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
}

int SoundServer::linesLogged(std::string_view event, std::string_view ownSilence) const {
    std::ifstream log(fs::path(directory_) / "server.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) {
        // A line needs the event and must lack the silence text: "Actual underrun of 'silence'"
        // holds " underrun of '" but is passed over.
        if (line.find(event) != std::string::npos && line.find(ownSilence) == std::string::npos) {
            ++count;
        }
    }
    return count;
}

int SoundServer::underrunsLogged() const {
    // "Implicit underrun of 'NAME'" as a stream runs dry, "Actual underrun of" when the
    // server has played out all it had.
    return linesLogged(" underrun of '", " underrun of 'silence'");
}

int SoundServer::streamsLogged() const {
    return linesLogged("Created input ", " \"silence\" ");
}

void SoundServer::pointThisProcessAtIt() const {
    for (const std::string& entry : clientEnvironment_) {
        // Split at the first equals sign, so a value may hold more of them: "A=b=c" sets A to
        // "b=c".
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

int SoundServer::streamsOfApplicationLogged(std::string_view applicationName) const {
    // Each new stream's properties follow its "Created input" line, one a line.
    return linesLogged("sink-input.c:     application.name = \"" + std::string(applicationName) +
                           "\"",
                       " \"silence\"");
}

pid_t SoundServer::serverPid() const {
    std::ifstream file(fs::path(directory_) / "server.pid");
    pid_t pid = -1;
    // The file is read only while started_ is set, so a number left behind by a stopped server is
    // not used.
    return started_ && (file >> pid) ? pid : -1;
}

void SoundServer::stop() {
    if (started_) {
        // A stopped server takes its SIGTERM only once it runs again.
        resume();
        runScript({"stop", directory_});
        started_ = false;
    }
}

MonitorRecording::MonitorRecording(const SoundServer& server) {
    std::string pattern = (fs::temp_directory_path() / "intro-monitor-XXXXXX").string();
    const int file = mkstemp(pattern.data());
    if (file < 0) {
        return;
    }
    path_ = pattern;
    // If fork fails, recorder_ is -1 and stop() signals nobody and waits for nothing.
    recorder_ = fork();
    if (recorder_ == 0) {
        dup2(file, STDOUT_FILENO);
        for (const std::string& entry : server.clientEnvironment()) {
            // putenv keeps the pointer instead of copying. That holds here because the child has
            // its own copy of the strings and execs at once.
            putenv(const_cast<char*>(entry.c_str()));
        }
        execlp("parec", "parec", "--raw", "--format=s16le", "--rate=48000", "--channels=1",
               "--latency-msec=10", "-d", SoundServer::MONITOR, static_cast<char*>(nullptr));
        // Reached only when parec cannot be run; _exit leaves the exit handlers and unwritten
        // buffers copied from the parent alone.
        _exit(127);
    }
    close(file);
}

MonitorRecording::~MonitorRecording() {
    stop();
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
}

std::vector<std::int16_t> MonitorRecording::stop() {
    // A second call, such as the destructor's, skips the signal and only reads the file again.
    if (recorder_ > 0) {
        kill(recorder_, SIGINT);
        // Waiting for parec to end means that it has done all its writing before the file is read.
        waitpid(recorder_, nullptr, 0);
        recorder_ = -1;
    }
    return readPcm16File(path_);
}
