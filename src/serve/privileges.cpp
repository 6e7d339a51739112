// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/privileges.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Prepares the process for serving: lifts its descriptor limit and trades root for an ordinary
// user. The steps of dropPrivileges() go from those that need root to the one that gives it up,
// and a failed step throws, leaving the earlier ones done.
PrivilegeError failed(const std::string& what) {
    return PrivilegeError{what + ": " + std::strerror(errno)};
}

} // namespace

void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // Kept as it was when refused: the server serves fewer at once, no worse.
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void dropPrivileges(const std::string& userName,
                    const std::optional<std::filesystem::path>& ownedFolder) {
    if (geteuid() != 0) {
        return;
    }
    errno = 0;
    const passwd* user = getpwnam(userName.c_str());
    if (user == nullptr) {
        throw PrivilegeError("there is no user '" + userName + "' to run as");
    }
    // Copied out because getpwnam's record is static storage that a later lookup may overwrite.
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    if (uid == 0) {
        throw PrivilegeError("the user '" + userName + "' is root: name one without privilege");
    }
    if (ownedFolder && chown(ownedFolder->c_str(), uid, gid) < 0) {
        throw failed("cannot give " + ownedFolder->string() + " to '" + userName + "'");
    }
    // The groups go first: once setuid has succeeded, the process may no longer change them.
    if (setgroups(1, &gid) < 0 || setgid(gid) < 0 || setuid(uid) < 0) {
        throw failed("cannot become the user '" + userName + "'");
    }
    // Both calls must fail; a success means that a real or saved id of root was left behind.
    if (setuid(0) == 0 || seteuid(0) == 0) {
        throw PrivilegeError("root could be had back after becoming '" + userName + "'");
    }
}
