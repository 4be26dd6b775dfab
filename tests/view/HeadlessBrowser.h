#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

namespace viewtest {

// Debian's chromium, headless, driven through the DevTools protocol on a pipe of its own (no
// port is opened): one page, which the test loads, asks with JavaScript and photographs. It
// runs with a fresh profile and none of its background traffic, in a process group of its own
// that ends with it.
class HeadlessBrowser {
  public:
    // The chromium to run: $KOVEX_CHROMIUM, else the one on PATH; empty when there is none.
    static std::string program();

    HeadlessBrowser(const std::string& profileDirectory, int width, int height);
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser&) = delete;
    HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

    bool open(const std::string& url);
    // The value of the expression, turned to a string by the page; empty when it failed.
    std::string evaluate(const std::string& expression);
    // Waits until the expression is true in the page.
    bool waitUntil(const std::string& expression, int timeoutMs = 15000);
    bool screenshot(const std::string& path);

  private:
    // Sends a command and waits for its answer, passing over the events between.
    nlohmann::json call(const std::string& method, const nlohmann::json& params,
                        bool onPage = true);
    bool readMessage(std::string& message, int timeoutMs);

    pid_t pid = -1;
    int toBrowser = -1;
    int fromBrowser = -1;
    int nextId = 1;
    std::string session;
    std::string pending;
};

}  // namespace viewtest
