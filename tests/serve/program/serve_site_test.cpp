// SPDX-License-Identifier: GPL-2.0-or-later
// The built server's web page from a folder of files, asked for as browsers and curl ask.
#include "serve/program/serve_process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 10s;
constexpr std::string_view CHROMIUM_ACCEPT =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/"
    "*;q=0.8,application/signed-exchange;v=b3;q=0.7";
constexpr std::string_view CURL_ACCEPT = "*/*";

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A site's folder of its own, with a file beside it that a symlink in it points at.
class SiteFolder {
public:
    SiteFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "serve-site-XXXXXX");
        root_ = mkdtemp(pattern.data());
        site_ = root_ / "site";
        std::filesystem::create_directory(site_);
        writeFile(site_ / "index.html", "<!doctype html><title>page</title>");
        writeFile(site_ / "x.js", "console.log('x');");
        writeFile(site_ / "x.css", "body { color: grey; }");
        writeFile(site_ / "x.wasm", std::string_view("\0asm\1\0\0\0", 8));
        writeFile(root_ / "secret.txt", "outside the site");
        std::filesystem::create_symlink(root_ / "secret.txt", site_ / "escape.txt");
    }
    ~SiteFolder() { std::filesystem::remove_all(root_); }
    SiteFolder(const SiteFolder&) = delete;
    SiteFolder& operator=(const SiteFolder&) = delete;

    std::string site() const { return site_.string(); }

private:
    std::filesystem::path root_;
    std::filesystem::path site_;
};

struct Asked {
    std::string target;
    std::string_view accept;
    std::string status;      // the response's first line
    std::string contentType; // its Content-Type
    std::string body;        // how its body begins
};

std::string fieldOf(const std::string& head, const std::string& name) {
    const std::size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t from = at + name.size() + 4;
    return head.substr(from, head.find("\r\n", from) - from);
}

// Each name in the folder comes as its type; the page's name alone, as a browser asks, is
// its page and, as curl asks, the show; nothing outside the folder is found.
TEST(ServeSite, ServesTheFolderByTypeAndNothingOutsideIt) {
    const SiteFolder folder;
    ServeProcess server({"--http", "127.0.0.1:0", "--site", folder.site()});
    const Asked cases[] = {
        {"/", CHROMIUM_ACCEPT, "HTTP/1.1 200 OK", "text/html; charset=utf-8", "<!doctype html>"},
        {"/index.html", CURL_ACCEPT, "HTTP/1.1 200 OK", "text/html; charset=utf-8",
         "<!doctype html>"},
        {"/x.wasm", CHROMIUM_ACCEPT, "HTTP/1.1 200 OK", "application/wasm",
         std::string("\0asm", 4)},
        {"/x.js", CURL_ACCEPT, "HTTP/1.1 200 OK", "text/javascript; charset=utf-8", "console"},
        {"/x.css", CURL_ACCEPT, "HTTP/1.1 200 OK", "text/css; charset=utf-8", "body"},
        {"/", CURL_ACCEPT, "HTTP/1.1 200 OK", "text/plain; charset=utf-8", "\x1b["},
        {"/../secret.txt", CURL_ACCEPT, "HTTP/1.1 404 Not Found", "text/plain; charset=utf-8", ""},
        {"/%2e%2e/secret.txt", CURL_ACCEPT, "HTTP/1.1 404 Not Found", "text/plain; charset=utf-8",
         ""},
        {"/%2E%2E%2Fsecret.txt", CURL_ACCEPT, "HTTP/1.1 404 Not Found", "text/plain; charset=utf-8",
         ""},
        {"/escape.txt", CURL_ACCEPT, "HTTP/1.1 404 Not Found", "text/plain; charset=utf-8", ""},
        {"/site/index.html", CURL_ACCEPT, "HTTP/1.1 404 Not Found", "text/plain; charset=utf-8",
         ""},
    };
    for (const Asked& asked : cases) {
        SCOPED_TRACE(asked.target + " for " + std::string(asked.accept));
        const int socket = connectTo(server.port("http"));
        const std::string request = "GET " + asked.target + " HTTP/1.1\r\nHost: here\r\nAccept: " +
                                    std::string(asked.accept) + "\r\n\r\n";
        ASSERT_EQ(write(socket, request.data(), request.size()),
                  static_cast<ssize_t>(request.size()));
        // The show streams on: what its first seconds send is enough.
        const std::string response = readUntilClosed(socket, 2s);
        close(socket);
        const std::size_t headEnd = response.find("\r\n\r\n");
        ASSERT_NE(headEnd, std::string::npos) << response;
        const std::string head = response.substr(0, headEnd + 2);
        EXPECT_EQ(head.substr(0, head.find("\r\n")), asked.status);
        EXPECT_EQ(fieldOf(head, "Content-Type"), asked.contentType);
        EXPECT_NE(response.find(asked.body, headEnd), std::string::npos);
        EXPECT_EQ(response.find("outside the site"), std::string::npos);
    }
}

} // namespace
