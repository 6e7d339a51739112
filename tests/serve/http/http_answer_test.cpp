// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/http_answer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Checks which answer answerFor picks for a request: a file of the site, the show, the health
// reply or an error. Tables pair request targets with the expected answer, and the method and the
// Accept header are varied as well. The file tests build a real folder on disk and load it into an
// HttpSite; the others use a site with nothing loaded. The tests confirm which alternative the
// answer holds before reading it, since std::get throws on the wrong one.
constexpr std::string_view CHROMIUM_ACCEPT =
    "text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,"
    "*/*;q=0.8,application/signed-exchange;v=b3;q=0.7";

// A site of two files beside what must never be served: a link out of it, a hidden file,
// a folder, and a secret next to the site's folder.
struct SiteFolder : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path top = fs::temp_directory_path() / ("intro-http-site-" + std::to_string(getpid()));
    fs::path site = top / "site";

    void SetUp() override {
        fs::create_directories(site / "inner");
        write(site / "index.html", "<!doctype html>");
        // The length is given because the text starts with a zero byte: as a plain C string it
        // would be empty.
        write(site / "intro.wasm", std::string("\0asm", 4));
        write(site / ".hidden", "hidden");
        write(site / "inner" / "deep.txt", "deep");
        write(top / "secret.txt", "secret");
        // The link's target exists and can be read, so a 404 for linked.txt comes from its being a
        // link and not from a missing file.
        fs::create_symlink(top / "secret.txt", site / "linked.txt");
    }
    void TearDown() override { fs::remove_all(top); }

    static void write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

// The default Accept is the one curl sends, which does not prefer HTML, so a plain get("/") asks
// as a terminal's client would.
HttpRequest get(std::string target, std::string accept = "*/*") {
    return HttpRequest{"GET", std::move(target), std::move(accept), true};
}

struct FileCase {
    std::string_view target;
    std::string_view accept;
    std::string_view body;        // empty: a 404
    std::string_view contentType; // of a file found
};

constexpr FileCase FILE_CASES[] = {
    {"/", CHROMIUM_ACCEPT, "<!doctype html>", "text/html; charset=utf-8"},
    {"/index.html", "*/*", "<!doctype html>", "text/html; charset=utf-8"},
    {"/intro.wasm?v=2", "*/*", std::string_view("\0asm", 4), "application/wasm"},
    {"http://example.org/intro.wasm", "*/*", std::string_view("\0asm", 4), "application/wasm"},
    {"/missing.js", "*/*", "", ""},
    {"/linked.txt", "*/*", "", ""},
    {"/.hidden", "*/*", "", ""},
    {"/inner", CHROMIUM_ACCEPT, "", ""},
    {"/inner/deep.txt", "*/*", "", ""},
    {"/../secret.txt", "*/*", "", ""},
    {"/inner/../index.html", "*/*", "", ""},
    {"/%2e%2e/secret.txt", "*/*", "", ""},
    {"/index%2ehtml", "*/*", "", ""},
    {"//index.html", "*/*", "", ""},
    {"/../../../../etc/passwd", "*/*", "", ""},
};

TEST_F(SiteFolder, ServesOnlyTheFolderOwnFilesWithTheirTypes) {
    const HttpSite loaded(site);
    for (const FileCase& c : FILE_CASES) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer =
            answerFor(get(std::string(c.target), std::string(c.accept)), loaded);
        // An empty body marks the refused targets, so a site file that is itself empty could not
        // be expressed in this table.
        if (c.body.empty()) {
            ASSERT_TRUE(std::holds_alternative<ErrorAnswer>(answer));
            EXPECT_EQ(std::get<ErrorAnswer>(answer).status, 404);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<FileAnswer>(answer));
        EXPECT_EQ(std::get<FileAnswer>(answer).file->bytes, c.body);
        EXPECT_EQ(std::get<FileAnswer>(answer).file->contentType, c.contentType);
    }
}

TEST_F(SiteFolder, AFolderThatCannotBeReadIsNamedInTheError) {
    try {
        // The folder does not exist, and the constructor itself must throw, before any request is
        // answered.
        const HttpSite loaded(top / "nothing");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The wording is left open; the message just has to contain the folder's name.
        EXPECT_NE(std::string(error.what()).find("nothing"), std::string::npos) << error.what();
    }
}

// The defaults are what a query that names neither setting must give: true colour and no picture.
struct ShowCase {
    std::string_view target;
    int status; // 0: the show
    ColorMode colors = ColorMode::TrueColor;
    std::optional<int> picture = std::nullopt;
};

// An unknown key is ignored, but a known one with a bad value is a 400: "colors" without a value,
// picture 3, and "01", which is not read as 1. The path is judged too: "/nothing" and "*" are
// 404s.
const ShowCase SHOW_CASES[] = {
    {"/", 0},
    {"/?colors=256", 0, ColorMode::Palette256},
    {"/?colors=16&picture=2", 0, ColorMode::SixteenColors, 2},
    {"/?picture=1&colors=24bit", 0, ColorMode::TrueColor, 1},
    {"/?unknown=1", 0},
    {"/?colors=8", 400},
    {"/?colors=", 400},
    {"/?colors", 400},
    {"/?picture=3", 400},
    {"/?picture=01", 400},
    {"/nothing", 404},
    {"*", 404},
};

TEST(AnswerFor, ATerminalsClientGetsTheShowAsTheQueryAsksOrA400) {
    const HttpSite none;
    for (const ShowCase& c : SHOW_CASES) {
        SCOPED_TRACE(c.target);
        const HttpAnswer answer = answerFor(get(std::string(c.target)), none);
        // An expected error is checked by its status alone, and the loop moves on because there is
        // no show to look at.
        if (c.status != 0) {
            ASSERT_TRUE(std::holds_alternative<ErrorAnswer>(answer));
            EXPECT_EQ(std::get<ErrorAnswer>(answer).status, c.status);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ShowAnswer>(answer));
        EXPECT_EQ(std::get<ShowAnswer>(answer).colors, c.colors);
        EXPECT_EQ(std::get<ShowAnswer>(answer).picture, c.picture);
    }
}

TEST(AnswerFor, MethodsOtherThanGetAndHeadAre405AndABrowserWithoutAPageGets404) {
    const HttpSite none;
    // The target and Accept header would get the show with GET, so the method alone causes the
    // 405.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        const HttpAnswer answer = answerFor(HttpRequest{method, "/", "*/*", true}, none);
        ASSERT_TRUE(std::holds_alternative<ErrorAnswer>(answer)) << method;
        EXPECT_EQ(std::get<ErrorAnswer>(answer).status, 405) << method;
    }
    EXPECT_TRUE(
        std::holds_alternative<ShowAnswer>(answerFor(HttpRequest{"HEAD", "/", "*/*", true}, none)));
    // The same target that gives a terminal's client the show is a 404 here: the Accept header
    // prefers HTML, and this site has no page to send.
    const HttpAnswer page = answerFor(get("/", std::string(CHROMIUM_ACCEPT)), none);
    ASSERT_TRUE(std::holds_alternative<ErrorAnswer>(page));
    EXPECT_EQ(std::get<ErrorAnswer>(page).status, 404);
}

// A load balancer's health check: "ok" whoever asks, with or without the page.
TEST_F(SiteFolder, TheHealthPathIsOkWithOrWithoutAPage) {
    const HttpSite none;
    const HttpSite loaded(site);
    // Pointers, because a braced list of the sites themselves would copy them.
    for (const HttpSite* served : {&none, &loaded}) {
        // A wildcard, an empty header and a browser's header. On "/" the last of them changes the
        // answer, and on the health path it must not.
        for (const std::string_view accept :
             {std::string_view("*/*"), std::string_view(), CHROMIUM_ACCEPT}) {
            SCOPED_TRACE(accept);
            EXPECT_TRUE(std::holds_alternative<HealthAnswer>(
                answerFor(get("/health", std::string(accept)), *served)));
        }
        // HEAD and a query string must not turn the health check into an error.
        EXPECT_TRUE(std::holds_alternative<HealthAnswer>(
            answerFor(HttpRequest{"HEAD", "/health?check=1", "", true}, *served)));
    }
}

} // namespace
