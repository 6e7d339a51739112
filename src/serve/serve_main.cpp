// SPDX-License-Identifier: GPL-2.0-or-later
#include "build_info.h"
#include "command_line/option_grammar.h"
#include "command_line/program_output.h"
#include "command_line/standard_output.h"
#include "serve/accept_viewers.h"
#include "serve/activated_listeners.h"
#include "serve/listener.h"
#include "serve/privileges.h"
#include "serve/serve_command_line.h"
#include "serve/serve_exit_codes.h"
#include "serve/serve_loops.h"
#include "serve/serve_places.h"
#include "serve/serve_transports.h"
#include "serve/stderr_viewer_log.h"
#include "serve/stop_signals.h"

#include <algorithm>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns the command line into a running server and its outcome into an exit code. runProgram
// answers help and version itself and hands other runs to serve, whose UserError or system_error
// it prints. serve works in a fixed order: take systemd's sockets, prepare the state folder and
// transports, bind, drop privileges, then run the loops. The transports and contexts are its
// locals, and the fibers refer to them until runServeLoops returns.
struct CannotServe : UserError {
    using UserError::UserError;
};

void say(const std::string& line) {
    sayLine(SERVE_PROGRAM, line);
}

// The state folder, made (for the owner alone) when it is not there; returned too when it
// was made here, for it to be given to the user the server becomes.
std::optional<fs::path> prepareStateFolder(const fs::path& folder) {
    std::error_code error;
    // A folder already there keeps its owner and mode, and serve then has none to pass to
    // dropPrivileges.
    if (fs::is_directory(folder, error)) {
        return std::nullopt;
    }
    if (!fs::create_directories(folder, error) || error) {
        throw CannotServe("cannot make the state folder " + folder.string() + ": " +
                          error.message());
    }
    fs::permissions(folder, fs::perms::owner_all, error);
    return folder;
}

// The pointer leads into the vector of transports that serve holds, which must neither grow nor go
// while a Listening, or a fiber's copy of one, is in use. The descriptor has no owner here:
// copying is free, and serve closes it once.
struct Listening {
    int descriptor;
    const Transport* transport;
};

const Transport& transportFor(const std::string& protocol,
                              const std::vector<Transport>& transports) {
    const auto found =
        std::find_if(transports.begin(), transports.end(),
                     [&](const Transport& transport) { return transport.protocol == protocol; });
    if (found == transports.end()) {
        throw CannotServe("this build has no " + protocol + " server");
    }
    return *found;
}

// The sockets systemd passed, or, where it passed none, the command line's, bound here.
std::vector<Listening> listenForEach(const ServeOptions& options,
                                     const std::vector<ActivatedListener>& activated,
                                     const std::vector<Transport>& transports) {
    std::vector<Listening> listening;
    listening.reserve(activated.size() + options.listeners.size());
    for (const ActivatedListener& listener : activated) {
        listening.push_back({listener.descriptor, &transportFor(listener.protocol, transports)});
    }
    for (const ListenerRequest& request : options.listeners) {
        if (activated.empty()) {
            // Looked up before the bind, so a protocol with no transport fails before its socket
            // is opened.
            const Transport& transport = transportFor(request.protocol, transports);
            listening.push_back({listenOn(request.endpoint, request.protocol), &transport});
        }
    }
    // Said only once every socket is open. The endpoint is asked of the descriptor, since a socket
    // from systemd has no request to name it.
    for (const Listening& listener : listening) {
        say("listening for " + std::string(listener.transport->protocol) + " on " +
            endpointText(listeningEndpoint(listener.descriptor)));
    }
    return listening;
}

// The protocols served: those of the sockets systemd passed, or the command line's.
std::vector<std::string> servedProtocols(const ServeOptions& options,
                                         const std::vector<ActivatedListener>& activated) {
    // Only listeners the user named conflict with systemd's sockets; others in the options are
    // passed over below.
    if (!activated.empty() && options.listenersNamed) {
        throw CannotServe("systemd passed the listening sockets: give no --telnet, --ssh or "
                          "--http as well");
    }
    std::vector<std::string> protocols;
    protocols.reserve(activated.size() + options.listeners.size());
    for (const ActivatedListener& listener : activated) {
        protocols.push_back(listener.protocol);
    }
    for (const ListenerRequest& request : options.listeners) {
        if (activated.empty()) {
            protocols.push_back(request.protocol);
        }
    }
    return protocols;
}

ServeSettings settingsOf(const ServeOptions& options) {
    ServeSettings settings;
    settings.maxShowMs = options.maxShowMs;
    settings.siteFolder = options.siteFolder.value_or(defaultSiteFolder().value_or(fs::path()));
    return settings;
}

void serve(const ServeOptions& options) {
    raiseDescriptorLimit();
    const StopSignals signals;
    const std::vector<ActivatedListener> activated = takeActivatedListeners();
    const std::vector<std::string> protocols = servedProtocols(options, activated);
    // An empty path stands for no folder, and is an error only when ssh is served: telnet and http
    // start without one.
    const fs::path stateFolder = options.stateFolder.value_or(defaultStateFolder().value_or(""));
    const bool keepsState = std::ranges::find(protocols, "ssh") != protocols.end();
    if (keepsState && stateFolder.empty()) {
        throw CannotServe("no state folder: give one with --state-dir");
    }
    const std::optional<fs::path> madeFolder =
        keepsState ? prepareStateFolder(stateFolder) : std::nullopt;
    const ServeSettings settings = settingsOf(options);
    // Without ssh an empty path is passed, and no host key is made. Preparing comes before
    // listenForEach, so a key or page that fails stops the start before the command line's sockets
    // are bound.
    const std::vector<Transport> transports =
        builtTransports(settings, keepsState ? stateFolder : fs::path(), say);
    const std::vector<Listening> listening = listenForEach(options, activated, transports);
    // Comes after the binds and the host key, which may need root (a port below 1024, a key under
    // /var/lib), and before a viewer is accepted.
    dropPrivileges(options.userName, madeFolder);

    StderrViewerLog log;
    // One Admission is shared by all loops, so its limits hold for the whole server and not for
    // each loop.
    Admission admission(options.maxViewers, options.perAddress);
    const ConnectionPreamble preamble =
        options.proxyProtocol ? ConnectionPreamble::ProxyHeader : ConnectionPreamble::None;
    // Each loop's context, kept until every loop and its viewers' fibers have ended.
    std::mutex contextsMutex;
    // A list, because emplace_back leaves its earlier elements in place: fibers of loops already
    // running hold references to them, which a growing vector would break.
    std::list<ServeContext> contexts;
    runServeLoops(options.loops.value_or(defaultLoopCount()), signals, [&](EventLoop& loop) {
        ServeContext& context = [&]() -> ServeContext& {
            // Loops start on their own threads, so insertions can coincide. The lock ends with
            // this inner lambda, before the fibers are spawned.
            const std::scoped_lock lock(contextsMutex);
            return contexts.emplace_back(ServeContext{loop, settings, log});
        }();
        for (const Listening& listener : listening) {
            loop.spawn([listener, preamble, &admission, &context] {
                acceptViewers(listener.descriptor, preamble, *listener.transport, admission,
                              context, say);
            });
        }
    });
    // Every loop accepts from these same descriptors, so they are closed only after all loops have
    // ended.
    for (const Listening& listener : listening) {
        close(listener.descriptor);
    }
}

int runProgram(std::span<char*> argv) {
    ServeOptions options;
    try {
        // argc may be 0, and a subspan from 1 would then be out of range: size 0 gives offset 0,
        // size 3 gives offset 1 and two arguments.
        const std::span<char*> after = argv.subspan(std::min<std::size_t>(argv.size(), 1));
        const std::vector<std::string_view> arguments(after.begin(), after.end());
        options = parseServeCommandLine(arguments);
    } catch (const CommandLineError& error) {
        sayUsageError(SERVE_PROGRAM, error.what());
        return EXIT_SERVE_USAGE;
    }
    // Help wins when both are asked for. Neither answer reaches serve, so no socket or folder is
    // touched.
    if (options.help) {
        printOut(serveHelp());
        return EXIT_SERVED;
    }
    if (options.version) {
        printOut(std::string(SERVE_PROGRAM) + " " + std::string(INTRO_VERSION) + "\n");
        printOut(LICENCE_NOTE);
        return EXIT_SERVED;
    }
    try {
        serve(options);
    } catch (const UserError& error) {
        say(error.what());
        return EXIT_CANNOT_SERVE;
    } catch (const std::system_error& error) {
        say(error.what());
        return EXIT_CANNOT_SERVE;
    }
    return EXIT_SERVED;
}

} // namespace

int main(int argc, char** argv) {
    const int exitCode = runProgram(std::span(argv, static_cast<std::size_t>(argc)));
    return exitClosingStandardOutput(SERVE_PROGRAM, exitCode, EXIT_SERVE_USAGE);
}
