// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/user_error.h"
#include "serve/ssh/ssh_host_key.h"
#include "support/program_process.h"

#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct StateFolder : testing::Test {
    fs::path root = fs::temp_directory_path() / ("ssh-host-key-" + std::to_string(::getpid()));
    fs::path folder = root / "state" / "iron-vanguards";
    fs::path keyFile = folder / "ssh_host_ed25519_key";

    void SetUp() override { fs::remove_all(root); }
    void TearDown() override { fs::remove_all(root); }

    static unsigned modeOf(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777U;
    }
    static std::string contentsOf(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeKeyFile(const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(keyFile, std::ios::binary) << text;
    }
};

TEST_F(StateFolder, FirstStartMakesAPrivateKeyThatOpenSshReadsWithTheSameFingerprint) {
    const SshHostKey key = loadOrMakeSshHostKey(folder);

    EXPECT_EQ(modeOf(folder), 0700U);
    EXPECT_EQ(modeOf(keyFile), 0600U);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left beside the key";
    const ProgramRun keygen = runProgram(SSH_KEYGEN_PATH, {"-l", "-f", keyFile.string()});
    ASSERT_TRUE(keygen.exitedWith(0)) << keygen.errors;
    // "256 SHA256:... comment (ED25519)"
    EXPECT_NE(keygen.output.find(" " + key.fingerprint() + " "), std::string::npos)
        << keygen.output << " against " << key.fingerprint();
    EXPECT_NE(keygen.output.find("(ED25519)"), std::string::npos) << keygen.output;
}

TEST_F(StateFolder, TheKeyIsKeptAcrossRestarts) {
    const std::string first = loadOrMakeSshHostKey(folder).fingerprint();
    const std::string stored = contentsOf(keyFile);
    EXPECT_EQ(loadOrMakeSshHostKey(folder).fingerprint(), first);
    EXPECT_EQ(contentsOf(keyFile), stored);
}

TEST_F(StateFolder, AFolderThatIsThereKeepsItsMode) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    loadOrMakeSshHostKey(folder);
    EXPECT_EQ(modeOf(folder), 0755U);
}

struct BadKey {
    const char* name;
    std::string contents; // what the key file holds
    bool folderInstead;
    const char* message;
};

TEST_F(StateFolder, AKeyThatCannotBeUsedIsOneLineAndStaysAsItWas) {
    const std::array cases{
        BadKey{"garbage", "not a key at all\n", false, "is not an Ed25519 private key"},
        BadKey{"empty", "", false, "is not an Ed25519 private key"},
        BadKey{"cut short",
               "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9u\n",
               false, "is not an Ed25519 private key"},
        BadKey{"a folder", "", true, "cannot read the SSH host key"},
    };
    for (const BadKey& bad : cases) {
        SCOPED_TRACE(bad.name);
        fs::remove_all(root);
        if (bad.folderInstead)
            fs::create_directories(keyFile);
        else
            writeKeyFile(bad.contents);
        try {
            loadOrMakeSshHostKey(folder);
            ADD_FAILURE() << "no error";
        } catch (const UserError& error) {
            const std::string line = error.what();
            EXPECT_NE(line.find(bad.message), std::string::npos) << line;
            EXPECT_NE(line.find(keyFile.string()), std::string::npos) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        if (!bad.folderInstead) {
            EXPECT_EQ(contentsOf(keyFile), bad.contents);
        }
    }
}

TEST_F(StateFolder, AStateFolderThatCannotBeMadeIsOneLine) {
    fs::create_directories(root);
    std::ofstream(root / "state") << "a file where the folder would go\n";
    try {
        loadOrMakeSshHostKey(folder);
        ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot make the state folder"), std::string::npos)
            << error.what();
    }
}

} // namespace
