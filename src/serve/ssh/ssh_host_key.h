// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>

struct ssh_key_struct;

// The server's Ed25519 host key, the one identity SSH viewers see across restarts.
class SshHostKey {
public:
    explicit SshHostKey(ssh_key_struct* key); // takes the key
    ~SshHostKey();
    SshHostKey(SshHostKey&&) noexcept;
    SshHostKey& operator=(SshHostKey&&) noexcept;

    // As OpenSSH prints it: "SHA256:" and the unpadded base64 of the public key's hash.
    const std::string& fingerprint() const { return fingerprint_; }
    ssh_key_struct* key() const { return key_.get(); }

private:
    struct Free {
        void operator()(ssh_key_struct* key) const;
    };
    std::unique_ptr<ssh_key_struct, Free> key_;
    std::string fingerprint_;
};

// The key in stateDir's ssh_host_ed25519_key, made there on first start (the folder with
// mode 0700, the file 0600, written whole under another name and then renamed, so that a
// crash leaves no half key). Throws UserError when the folder cannot be made or the key
// cannot be read or is not a key.
SshHostKey loadOrMakeSshHostKey(const std::filesystem::path& stateDir);
