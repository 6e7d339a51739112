// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh/ssh_host_key.h"

#include "command_line/shell_quoted.h"
#include "console/user_error.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loads an Ed25519 private key from its file, or makes and stores one when the file is missing,
// and owns it in memory. loadOrMakeSshHostKey tries readKeyFile first: text goes to parseKey, and
// no text leads to makeStateFolder, makeKey and storeKey. Both ways end in a raw key handed to
// SshHostKey, which frees it; until then a helper that fails frees it itself. File trouble is
// thrown as UserError, a failure to generate or hash a key as runtime_error.
constexpr std::string_view keyFileName = "ssh_host_ed25519_key";
// An OpenSSH private key file of one Ed25519 key is about 400 bytes.
constexpr std::size_t maxKeyFileBytes = std::size_t{64} * 1024;

std::string quoted(const std::filesystem::path& path) {
    return shellQuoted(path.string());
}

[[noreturn]] void failOn(const std::string& what, const std::filesystem::path& path, int error) {
    throw UserError(what + " " + quoted(path) + ": " + std::strerror(error));
}

std::string fingerprintOf(ssh_key key) {
    unsigned char* hash = nullptr;
    std::size_t hashBytes = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashBytes) != SSH_OK)
        throw std::runtime_error("the host key's hash could not be computed");
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashBytes);
    // Freed before text is checked, so the throw below does not leak the hash.
    ssh_clean_pubkey_hash(&hash);
    if (text == nullptr)
        throw std::runtime_error("the host key's fingerprint could not be written");
    std::string fingerprint(text);
    ssh_string_free_char(text);
    return fingerprint;
}

// The whole file, or nothing when it is not there; anything else it cannot read is the
// user's to put right.
std::optional<std::string> readKeyFile(const std::filesystem::path& path) {
    // With O_NOFOLLOW a symbolic link under the key's name makes the open fail, which is reported
    // and not taken for a missing key.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        // Not there, nor the folder it would be in: made then.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        failOn("cannot read the SSH host key", path, errno);
    }
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // close may change errno, so the read's error is kept first.
            const int error = errno;
            ::close(descriptor);
            failOn("cannot read the SSH host key", path, error);
        }
        if (got == 0)
            break;
        text.append(chunk.data(), static_cast<std::size_t>(got));
        // Bounds the memory a wrong file can take: 65536 bytes still pass, and the chunk after
        // them ends the loop with at most 69632 held. The cut text is returned all the same, for
        // parseKey to refuse by its size.
        if (text.size() > maxKeyFileBytes)
            break;
    }
    ::close(descriptor);
    return text;
}

ssh_key parseKey(const std::string& text, const std::filesystem::path& path) {
    ssh_key key = nullptr;
    // The size is tested first, so a cut text does not reach libssh. The key is then still null,
    // which ssh_key_free accepts.
    if (text.size() > maxKeyFileBytes ||
        ssh_pki_import_privkey_base64(text.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK ||
        ssh_key_type(key) != SSH_KEYTYPE_ED25519) {
        ssh_key_free(key);
        throw UserError("the SSH host key " + quoted(path) +
                        " is not an Ed25519 private key: move it away and a new one is made");
    }
    return key;
}

void writeAll(int descriptor, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        // write may take only part: if 150 of 400 bytes go out, the next round starts at the
        // remaining 250.
        const ssize_t put = ::write(descriptor, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            failOn("cannot write the SSH host key", path, errno);
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Written under a temporary name and renamed over the final one once it is on the disk.
void storeKey(const std::string& text, const std::filesystem::path& path) {
    std::filesystem::path temporary = path;
    // The temporary file lies in the same folder because rename cannot cross file systems. A
    // leftover from an earlier crash is unlinked first, as O_EXCL fails on an existing name.
    temporary += ".new";
    ::unlink(temporary.c_str());
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        failOn("cannot write the SSH host key", temporary, errno);
    try {
        writeAll(descriptor, text, temporary);
        // Without this, a crash after the rename could leave the final name on a file whose bytes
        // never reached the disk.
        if (::fsync(descriptor) != 0)
            failOn("cannot write the SSH host key", temporary, errno);
    } catch (...) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        throw;
    }
    ::close(descriptor);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failOn("cannot write the SSH host key", path, error);
    }
}

ssh_key makeKey(const std::filesystem::path& path) {
    ssh_key key = nullptr;
    char* text = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK ||
        ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &text) != SSH_OK) {
        // Null when generating failed, a real key when only the export did.
        ssh_key_free(key);
        throw std::runtime_error("libssh could not make an Ed25519 key");
    }
    const std::string keyText(text);
    ssh_string_free_char(text);
    try {
        storeKey(keyText, path);
    } catch (...) {
        ssh_key_free(key);
        throw;
    }
    return key;
}

// A folder made here is the server's alone (it holds the private key); one that is there
// already is the operator's, and keeps its mode.
void makeStateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), error);
    if (error)
        throw UserError("cannot make the state folder " + quoted(folder) + ": " + error.message());
    // EEXIST is the usual case when the server runs, as prepareStateFolder has already made or
    // found the folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        failOn("cannot make the state folder", folder, errno);
}

} // namespace

void SshHostKey::Free::operator()(ssh_key_struct* key) const {
    ssh_key_free(key);
}

// key_ is declared before fingerprint_, so it already owns the key when fingerprintOf throws, and
// the key is freed.
SshHostKey::SshHostKey(ssh_key_struct* key) : key_(key), fingerprint_(fingerprintOf(key)) {}
SshHostKey::~SshHostKey() = default;
SshHostKey::SshHostKey(SshHostKey&&) noexcept = default;
SshHostKey& SshHostKey::operator=(SshHostKey&&) noexcept = default;

SshHostKey loadOrMakeSshHostKey(const std::filesystem::path& stateDir) {
    const std::filesystem::path path = stateDir / keyFileName;
    // Only a missing file gives no text. A damaged file or a key of another type throws in
    // parseKey and is not replaced by a new key.
    if (const std::optional<std::string> text = readKeyFile(path))
        return SshHostKey(parseKey(*text, path));
    makeStateFolder(stateDir);
    return SshHostKey(makeKey(path));
}
