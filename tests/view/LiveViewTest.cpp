// conductor --view during takes conducted through batonsim: Debian's headless chromium shows
// the page, WebSocket clients of the test's read what it says, and browsers that come and go,
// or never read, change nothing of the performance.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ConductorStage.h"
#include "tests/e2e/MidiMessages.h"
#include "tests/lead/PrivateNetwork.h"
#include "tests/support/TestSupport.h"
#include "tests/view/HeadlessBrowser.h"
#include "tests/view/WebSocketClient.h"

namespace viewtest {
namespace {

using nlohmann::json;

// Three bars of two beats of 24 ticks written at 125 bpm, each beat a note; a fermata (Hold) on
// the first beat of the third bar.
std::vector<std::uint8_t> threeBarsWithAFermata() {
    // The first byte of each event is its length, itself included: 5 here, 3 for the beat marks
    // below.
    std::vector<std::uint8_t> bytes = {5, 8, 0, 19, 1};
    const auto add = [&](std::initializer_list<std::uint8_t> event) {
        bytes.insert(bytes.end(), event);
    };
    for (int bar = 0; bar < 3; ++bar) {
        for (int beat = 0; beat < 2; ++beat) {
            // The note before has already used 12 ticks up to its end, so 12 more make the 24 of a
            // beat. The very first event has nothing before it and starts at 0.
            const std::uint8_t delta = bar == 0 && beat == 0 ? 0 : 12;
            if (bar == 2 && beat == 0) {
                // The Hold takes the waiting time in the third bar, which is why the bar mark
                // after it gets 0; giving both 12 would make that beat 36 ticks long.
                add({3, 37, delta});
            }
            if (beat == 0) {
                add({3, 36, static_cast<std::uint8_t>(bar == 2 ? 0 : delta)});
                add({3, 2, 0});
            } else {
                add({3, 2, delta});
            }
            // The keys rise by two with each beat, 60, 62, 64 up to 70, so no two notes are alike.
            const auto key = static_cast<std::uint8_t>(60 + 2 * (2 * bar + beat));
            add({6, 22, 0, 1, key, 80});
            add({5, 23, 12, 1, key});
        }
    }
    return bytes;
}

// Reads a client's messages on a thread of its own, every event in order; a snapshot stands as
// one message.
class Listener {
  public:
    explicit Listener(int port) : client(port) {
        // The thread uses client, done, lock and heard. It starts in the body, when all of them
        // have been built.
        reader = std::thread([this] {
            while (!done) {
                // The wait is bounded so that done is looked at again even when the server says
                // nothing.
                std::optional<std::string> message = client.next(100);
                if (!message) {
                    continue;
                }
                const json parsed = json::parse(*message, nullptr, false);
                const std::lock_guard<std::mutex> hold(lock);
                // An array is taken apart into its events, in order; a single object is wrapped so
                // that both go through the same loop. The lock is held for the whole batch, so
                // events() never sees half of one.
                for (const json& each : parsed.is_array() ? parsed : json::array({parsed})) {
                    heard.push_back(each);
                }
            }
        });
    }
    // The thread must be joined before the members it reads and writes are destroyed; done lets
    // its loop end.
    ~Listener() {
        done = true;
        reader.join();
    }

    bool connected() const { return client.connected(); }
    // Hands out a copy, so a test can walk through it while the reader goes on adding.
    std::vector<json> events() {
        const std::lock_guard<std::mutex> hold(lock);
        return heard;
    }
    int count(const std::string& type) {
        int n = 0;
        for (const json& event : events()) {
            n += event.value("type", "") == type ? 1 : 0;
        }
        return n;
    }

  private:
    WebSocketClient client;
    std::atomic<bool> done{false};
    std::mutex lock;
    std::vector<json> heard;
    std::thread reader;
};

// Stage for the tests of the view: it writes the score, starts the programs and learns the port
// from conductor's screen. A test calls startViewed first, since url() and the clients depend on
// port, which is 0 until then.
class LiveView : public e2e::ConductorStage {
  protected:
    // conductor on the score with the view on a free port of the loopback, and batonsim.
    void startViewed(std::vector<std::string> more = {}) {
        std::filesystem::remove(work("score0.p"));
        testsupport::writeBytes(work("score0.p"), threeBarsWithAFermata());
        startSimulator();
        // Port 0 lets the system choose a free one, so runs side by side do not collide; the
        // number is read back from the screen below.
        more.insert(more.begin(), {"--view", "0"});
        startReady(more);
        std::smatch found;
        const std::string screen = program->screen();
        ASSERT_TRUE(std::regex_search(
            screen, found, std::regex("the live view is at http://127\\.0\\.0\\.1:([0-9]+)/")))
            << screen;
        port = std::stoi(found[1]);
    }

    // Gives one stroke and leaves time for its effect. The pause keeps strokes at least 400 ms
    // apart, at most 150 a minute, a little quicker than the 480 ms of a beat at the written 125.
    void strike(int velocity) {
        simulator->command("strike 1 " + std::to_string(velocity));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    // Counts the notes in the synth's file so far, which tells what sounded independently of what
    // the view says.
    long noteOns() const {
        const auto messages = e2e::messagesOf(testsupport::readFileBytes(work("synth")));
        return std::count_if(messages.begin(), messages.end(),
                             [](const e2e::MidiMessage& message) { return message.isNoteOn(); });
    }

    int port = 0;
};

// The whole answer to one request on a connection of its own, read until the server closes it
// or falls silent.
std::string httpAnswer(int port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) >= 0) {
        pollfd ready{socket, POLLIN, 0};
        char chunk[4096];
        ssize_t got = 0;
        // A server may keep the connection open after its answer, so a second without bytes also
        // counts as the end.
        while (::poll(&ready, 1, 1000) > 0 && (got = ::recv(socket, chunk, sizeof chunk, 0)) > 0) {
            answer.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(socket);
    return answer;
}

// The text of one element of the page, or empty when the page has no such element.
std::string shown(HeadlessBrowser& browser, const std::string& id) {
    return browser.evaluate("document.getElementById('" + id + "').textContent");
}

TEST_F(LiveView, ThePageShowsTheBarTheBeatTheTempoAndTheHeldFermata) {
    const std::string browserProgram = HeadlessBrowser::program();
    if (browserProgram.empty()) {
        GTEST_SKIP() << "no chromium on PATH (Debian's chromium, or KOVEX_CHROMIUM)";
    }
    startViewed();
    HeadlessBrowser browser(dir.file("profile"), 1280, 800);
    ASSERT_TRUE(browser.open(url()));
    // The page has the piece's name only once it has loaded and heard from conductor, so the
    // checks after this do not race the start.
    ASSERT_TRUE(browser.waitUntil("document.getElementById('piece').textContent === 'score0.p'"))
        << browser.evaluate("document.body.innerText");
    EXPECT_TRUE(browser.waitUntil("document.getElementById('state').dataset.state === 'waiting'"));
    // Before the first strike there is no bar to show, and a dash stands in its place.
    EXPECT_EQ(shown(browser, "bar"), "–");
    // The four beats before the fermata, as bar and beat counted from 1.
    const std::vector<std::pair<std::string, std::string>> places = {
        {"1", "1"}, {"1", "2"}, {"2", "1"}, {"2", "2"}};
    for (std::size_t n = 0; n < places.size(); ++n) {
        strike(100);
        const std::string bar = places[n].first;
        const std::string beat = places[n].second;
        EXPECT_TRUE(browser.waitUntil("document.getElementById('bar').textContent === '" + bar +
                                      "' && document.getElementById('beat').textContent === '" +
                                      beat + "'"))
            << "strike " << n + 1 << ": bar " << shown(browser, "bar") << " beat "
            << shown(browser, "beat");
        // Each beat after the first has the tempo it was led at; the first only sets the start.
        EXPECT_EQ(browser.evaluate("document.querySelectorAll('#tempo circle.led').length"),
                  std::to_string(n))
            << "strike " << n + 1;
    }
    // The fermata is on the next beat, so the page has to say holding after the fourth strike,
    // without a further one. The fifth strike then brings bar 3 and ends the hold.
    EXPECT_TRUE(browser.waitUntil("document.getElementById('state').dataset.state === 'holding'"))
        << shown(browser, "state");
    EXPECT_NE(shown(browser, "state").find("holding"), std::string::npos);
    const std::string artefact = VIEW_SCREENSHOT;
    std::filesystem::create_directories(std::filesystem::path(artefact).parent_path());
    // Taken while the page shows the hold, so the picture has the bar, the tempo and the state
    // filled in.
    EXPECT_TRUE(browser.screenshot(artefact));
    strike(100);
    EXPECT_TRUE(browser.waitUntil("document.getElementById('bar').textContent === '3'"));
    EXPECT_TRUE(browser.waitUntil("document.getElementById('state').dataset.state !== 'holding'"));
}

// The beats and the strikes said on the socket are the recording's, one for one and in order.
TEST_F(LiveView, AClientHearsTheTakeAsTheRecordingMarksIt) {
    startViewed({"--record", work("take.mid")});
    Listener listener(port);
    ASSERT_TRUE(listener.connected());
    // Six strikes for the six beats of the score, each with a velocity of its own, so one that is
    // lost, doubled or out of order shows in the comparison.
    for (const int velocity : {91, 92, 93, 94, 95, 96}) {
        strike(velocity);
    }
    // The listener must have the end of the take before conductor is told to quit, or its last
    // events could be missing from the list.
    ASSERT_TRUE(testsupport::waitFor([&] { return listener.count("stopped") > 0; }))
        << program->screen();
    program->type("Q");
    // The recording is read only after conductor has ended, when nothing more can be written to
    // it.
    ASSERT_EQ(program->waitForExit(), 0);
    std::vector<std::string> said;
    for (const json& event : listener.events()) {
        const std::string type = event.value("type", "");
        if (type == "strike" && event["strike"]["stick"] == 1) {
            said.push_back("strike " + std::to_string(event["strike"]["velocity"].get<int>()));
        } else if (type == "beat") {
            // fileBeat counts from 0 and the recording's markers from 1, so fileBeat 0 is compared
            // as "beat 1".
            said.push_back("beat " + std::to_string(event["beat"]["fileBeat"].get<int>() + 1));
        }
    }
    std::vector<std::string> marked;
    for (const e2e::RecordedEvent& event :
         e2e::recordingOf(work("take.mid")).value_or(std::vector<e2e::RecordedEvent>{})) {
        if (event.message.status == 0 &&
            (event.marker.rfind("strike ", 0) == 0 || event.marker.rfind("beat ", 0) == 0)) {
            marked.push_back(event.marker);
        }
    }
    // Six strikes and six beats. Without this count two empty lists would pass as equal.
    EXPECT_EQ(marked.size(), 12u);
    EXPECT_EQ(said, marked);
    const std::vector<json> events = listener.events();
    ASSERT_FALSE(events.empty());
    // A client first gets the state as a whole, and only then the events that change it.
    EXPECT_EQ(events.front()["type"], "snapshot");
    EXPECT_EQ(events.front()["piece"]["name"], "score0.p");
    EXPECT_EQ(events.front()["piece"]["notes"].size(), 6u);
}

// Bars of four beats, a note each, and nothing else.
std::vector<std::uint8_t> bars(int count) {
    // Events are laid out as in the score above: 12 ticks of note and 12 of waiting make a beat.
    // On the first beat of a bar the bar mark takes the waiting and the beat mark follows at 0.
    std::vector<std::uint8_t> bytes;
    for (int beat = 0; beat < 4 * count; ++beat) {
        const std::uint8_t delta = beat == 0 ? 0 : 12;
        if (beat % 4 == 0) {
            bytes.insert(bytes.end(), {3, 36, delta, 3, 2, 0});
        } else {
            bytes.insert(bytes.end(), {3, 2, delta});
        }
        bytes.insert(bytes.end(), {6, 22, 0, 1, 60, 80, 5, 23, 12, 1, 60});
    }
    return bytes;
}

// Five clients that read, one that never does and others that come and go while the take goes
// on: the music goes on beat for beat, and the readers hear every beat in order.
TEST_F(LiveView, ClientsThatComeGoOrNeverReadChangeNothing) {
    // Must be a multiple of 4, as the score is made of kBeats / 4 whole bars: 40 beats are 10
    // bars.
    constexpr int kBeats = 40;
    std::filesystem::remove(work("score0.p"));
    testsupport::writeBytes(work("score0.p"), bars(kBeats / 4));
    startSimulator();
    startReady({"--view", "0"});
    std::smatch found;
    const std::string screen = program->screen();
    ASSERT_TRUE(std::regex_search(screen, found, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/")));
    port = std::stoi(found[1]);
    // Stays connected to the end of the test without a single message being taken from it, so
    // whatever conductor sends it piles up.
    WebSocketClient stalled(port, false);
    std::vector<std::unique_ptr<Listener>> readers;
    for (int n = 0; n < 5; ++n) {
        // Listeners are held by pointer because one with a thread and a lock cannot be moved when
        // the vector grows.
        readers.push_back(std::make_unique<Listener>(port));
    }
    for (int beat = 0; beat < kBeats; ++beat) {
        // Lives for one turn of the loop, so a client joins and leaves on every beat of the take.
        WebSocketClient passing(port, beat % 2 == 0);
        // Looks like one of conductor's own strike events, but must not count as a strike.
        passing.send("{\"type\":\"strike\"}");
        simulator->command("strike 1 100");
        // 40 beats at 150 ms keep the take to about six seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return readers.back()->count("stopped") > 0; }, 10000))
        << program->screen();
    for (const std::unique_ptr<Listener>& reader : readers) {
        // Starting at -1 makes 0 the only first beat accepted, and each later one must be exactly
        // one more. With the last at 39, a gap, a repeat or a swap in any reader fails.
        int last = -1;
        for (const json& event : reader->events()) {
            if (event.value("type", "") == "beat") {
                EXPECT_EQ(event["beat"]["fileBeat"].get<int>(), last + 1);
                last = event["beat"]["fileBeat"].get<int>();
            }
        }
        EXPECT_EQ(last, kBeats - 1);
    }
    // One note for each beat: none dropped and none sounded twice.
    EXPECT_EQ(noteOns(), kBeats);
    program->type("Q");
    EXPECT_EQ(program->waitForExit(), 0);
}

// The sockets listening on the port, as /proc/net/tcp and tcp6 show them: each its local
// address in the kernel's hexadecimal.
std::vector<std::string> listeningOn(int port) {
    char hexPort[8];
    // The kernel writes ports as four capital hexadecimal digits, so 8080 has to be looked for as
    // "1F90".
    std::snprintf(hexPort, sizeof hexPort, "%04X", port);
    std::vector<std::string> found;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream lines(table);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.find(':');
            // 0A is the state of a listening socket; connections on the same port have other
            // states. The heading line fails this test too, as its fourth word is no state.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == hexPort) {
                found.push_back(local.substr(0, colon));
            }
        }
    }
    return found;
}

TEST_F(LiveView, ListensOnTheLoopbackAlone) {
    startViewed();
    EXPECT_EQ(listeningOn(port), std::vector<std::string>{"0100007F"});
}

// Another address is said in one line with what it shows; in a network of the test's own,
// where 169.254.77.1 is this machine's.
TEST_F(LiveView, AnotherAddressIsSaidWithWhatItShows) {
    const lead::PrivateNetwork network(2);
    if (!network.ready()) {
        // Making a network namespace needs rights that not every machine gives, so the test is
        // skipped there instead of failing.
        GTEST_SKIP() << "no network namespace can be made here (unshare -n)";
    }
    launcher = network.enter(0);
    testsupport::writeBytes(work("score0.p"), threeBarsWithAFermata());
    // No simulator is needed, since only the line said at the start is looked at.
    startReady({"--view", "169.254.77.1:0"});
    // The port is left open because the system chooses it. The line break at the end ties the text
    // to the end of its line, so a clause added after it would fail.
    EXPECT_TRUE(std::regex_search(
        program->screen(),
        std::regex("the live view is at http://169\\.254\\.77\\.1:[0-9]+/, open to every "
                   "machine that reaches 169\\.254\\.77\\.1: it shows the piece, the beats, "
                   "the tempo, the state and the sticks, and nothing sent to it changes the "
                   "performance\r?\n")))
        << program->screen();
}

// The page is all a browser may take: files by GET, never anything else; and what it sends on
// the socket is dropped.
TEST_F(LiveView, OnlyThePagesFilesAreServedAndNothingSentIsHeeded) {
    startViewed();
    Listener listener(port);
    ASSERT_TRUE(listener.connected());
    {
        // The talker is gone at the end of this block, before anything is checked, so its leaving
        // is covered too.
        WebSocketClient talker(port);
        ASSERT_TRUE(talker.connected());
        // An event as conductor itself sends it, a command of the simulator, and the key that ends
        // conductor when typed at its terminal.
        for (const char* text : {"{\"type\":\"beat\"}", "strike 1 100", "Q"}) {
            talker.send(text);
        }
    }
    // That nothing happens cannot be waited for, so a wrongly heeded message gets this long to
    // show an effect.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(listener.count("beat"), 0);
    EXPECT_EQ(noteOns(), 0);
    // -1 says that conductor had not ended within the time given.
    EXPECT_EQ(program->waitForExit(100), -1) << "conductor ended";
    // A real strike must still give one beat and one note; otherwise the zeros above could come
    // from a listener or a take that was dead all along.
    strike(100);
    EXPECT_TRUE(testsupport::waitFor([&] { return listener.count("beat") == 1; }));
    EXPECT_EQ(noteOns(), 1);
    const auto answer = [&](const std::string& request) { return httpAnswer(port, request); };
    // rfind from position 0 matches only at the start of the answer, so a 200 further down does
    // not count.
    EXPECT_EQ(answer("GET / HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(answer("GET /view.js HTTP/1.1\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(
        answer("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx").rfind("HTTP/1.1 200", 0),
        std::string::npos);
    // Each line of that file is an account, and root's begins with "root:", so its absence shows
    // that the path did not climb out of the page's folder.
    EXPECT_EQ(answer("GET /../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n").find("root:"),
              std::string::npos);
}

}  // namespace
}  // namespace viewtest
