/*
 * Starts a headless Chromium as a child process and drives one page in it over a pair of pipes.
 * The constructor forks the browser and keeps one end of each pipe. open must succeed before
 * evaluate, waitUntil or screenshot, since it stores the session that ties later commands to the
 * page. These go through call, which numbers a command, writes it and takes messages from
 * readMessage until the one with its number arrives. The destructor asks the browser to close,
 * then kills whatever is left of its process group.
 */
#include "tests/view/HeadlessBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace viewtest {

namespace {

// Milliseconds allowed for each message that call waits for; an event that arrives in between
// starts the time again.
constexpr int kAnswerTimeout = 15000;

std::string base64Decoded(const std::string& text) {
    std::string bytes;
    int bits = 0;
    // Only the bits not yet taken are kept.
    unsigned value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= 'A' && c <= 'Z') {
            digit = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            digit = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            digit = c - '0' + 52;
        } else if (c == '+') {
            digit = 62;
        } else if (c == '/') {
            digit = 63;
        }
        // Padding and line breaks carry no bits and are skipped, so the bits left over at the end
        // are dropped.
        if (digit < 0) {
            continue;
        }
        // At most 6 bits are waiting when 6 more arrive, so 16 are enough. "TW" gives 19 and 22:
        // 19 * 64 + 22 = 1238 in 12 bits, and 1238 >> 4 = 77 is the byte 'M', with 4 bits left
        // waiting.
        value = ((value << 6) | static_cast<unsigned>(digit)) & 0xFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace

std::string HeadlessBrowser::program() {
    const char* chosen = std::getenv("KOVEX_CHROMIUM");
    // A program named here is returned without a check that it exists; a variable set to nothing
    // counts as unset.
    if (chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = folders.find(':', start);
        // For the last folder end is npos, and substr cuts the huge length down to what remains.
        const std::string folder = folders.substr(start, end - start);
        const std::filesystem::path candidate = std::filesystem::path(folder) / "chromium";
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return "";
}

// The browser reads commands on its descriptor 3 and answers on 4, each message ended by a
// zero byte.
HeadlessBrowser::HeadlessBrowser(const std::string& profileDirectory, int width, int height) {
    int commands[2];
    int answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) {
        // pid and both descriptors are still -1 here, so call returns at once and the destructor
        // has nothing to end.
        return;
    }
    std::vector<std::string> words = {
        program(),
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--hide-scrollbars",
        "--remote-debugging-pipe",
        "--user-data-dir=" + profileDirectory,
        "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
    // Chromium will not start as root with its sandbox; a user's run keeps it.
    if (::geteuid() == 0) {
        words.push_back("--no-sandbox");
    }
    words.push_back("about:blank");
    pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(commands[0], 3);
        ::dup2(answers[1], 4);
        // The browser's own messages would otherwise mix with the test's output.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        // The child also inherits the test's ends of the pipes and whatever else the test has
        // open; only 0 to 4 are meant for the browser.
        for (int fd = 5; fd < 1024; ++fd) {
            ::close(fd);
        }
        const std::vector<char*> argv = testsupport::execArray(words);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    toBrowser = commands[1];
    fromBrowser = answers[0];
}

HeadlessBrowser::~HeadlessBrowser() {
    // Without a child pid is -1, and the kill of -pid below would go to process 1 instead of a
    // group.
    if (pid > 0) {
        call("Browser.close", nlohmann::json::object(), false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // waitpid gives 0 only while the browser still runs, so the loop ends as soon as it has
        // been reaped.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Its helpers, should any outlive it.
        ::kill(-pid, SIGKILL);
    }
    for (const int fd : {toBrowser, fromBrowser}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool HeadlessBrowser::readMessage(std::string& message, int timeoutMs) {
    // One deadline covers all the reads of a message, so a message that trickles in cannot stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t end = 0;
    // The buffer is searched before the pipe is polled: one read may have brought several
    // messages, and polling first could wait for bytes already here.
    while ((end = pending.find('\0')) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd ready{fromBrowser, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        char chunk[65536];
        const ssize_t got = ::read(fromBrowser, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        pending.append(chunk, static_cast<std::size_t>(got));
    }
    message = pending.substr(0, end);
    // The zero byte goes too. With "a", zero, "bc" pending, the message is "a" and "bc" stays as
    // the start of the next one.
    pending.erase(0, end + 1);
    return true;
}

nlohmann::json HeadlessBrowser::call(const std::string& method, const nlohmann::json& params,
                                     bool onPage) {
    const int id = nextId++;
    nlohmann::json command = {{"id", id}, {"method", method}, {"params", params}};
    // Commands to the browser itself, such as creating a page or closing down, must go without the
    // session.
    if (onPage && !session.empty()) {
        command["sessionId"] = session;
    }
    const std::string text = command.dump() + std::string(1, '\0');
    if (toBrowser < 0 ||
        ::write(toBrowser, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return {};
    }
    std::string message;
    while (readMessage(message, kAnswerTimeout)) {
        nlohmann::json answer = nlohmann::json::parse(message, nullptr, false);
        // Events have no id and read as 0, which never matches since numbering starts at 1. A text
        // that fails to parse is no object and is passed over as well.
        if (answer.is_object() && answer.value("id", 0) == id) {
            return answer.value("result", nlohmann::json::object());
        }
    }
    return {};
}

bool HeadlessBrowser::open(const std::string& url) {
    const nlohmann::json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
    if (!target.contains("targetId")) {
        return false;
    }
    // With flatten the page's messages share this same pipe, told apart only by the sessionId that
    // call adds.
    const nlohmann::json attached =
        call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    session = attached.value("sessionId", "");
    if (session.empty()) {
        return false;
    }
    call("Page.enable", nlohmann::json::object());
    // A frameId says the navigation was taken up, not that the page has finished loading; follow
    // it with waitUntil.
    return call("Page.navigate", {{"url", url}}).contains("frameId");
}

std::string HeadlessBrowser::evaluate(const std::string& expression) {
    const nlohmann::json answer =
        call("Runtime.evaluate",
             {{"expression", "String(" + expression + ")"}, {"returnByValue", true}});
    if (!answer.contains("result") || !answer["result"].contains("value")) {
        return "";
    }
    return answer["result"]["value"].get<std::string>();
}

bool HeadlessBrowser::waitUntil(const std::string& expression, int timeoutMs) {
    // The inner parentheses keep an expression with a comma as one argument of String(). An
    // expression that fails, say because an element is not there yet, gives "" and is tried again.
    return testsupport::waitFor([&] { return evaluate("(" + expression + ")") == "true"; },
                                timeoutMs);
}

bool HeadlessBrowser::screenshot(const std::string& path) {
    const nlohmann::json answer = call("Page.captureScreenshot", {{"format", "png"}});
    if (!answer.contains("data")) {
        return false;
    }
    testsupport::writeText(path, base64Decoded(answer["data"].get<std::string>()));
    return std::filesystem::file_size(path) > 0;
}

}  // namespace viewtest
