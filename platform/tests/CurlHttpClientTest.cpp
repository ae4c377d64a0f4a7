#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/curl/CurlHttpClient.h"
#include "platform/HttpTransportModule.h"
#include "testsupport/LoopbackServer.h"

using namespace std::chrono_literals;
using platform::CurlHttpClient;
using platform::HttpRequest;
using platform::URLError;
using testsupport::LoopbackServer;

namespace {

HttpRequest get(std::string url, std::chrono::milliseconds timeout = 10s) {
    HttpRequest r;
    r.url = std::move(url);
    r.timeout = timeout;
    return r;
}

// Runs `call` and returns the URLError code it threw (0 when it did not).
template <typename F>
long urlErrorOf(F&& call, std::string* text = nullptr) {
    try {
        call();
    } catch (const URLError& e) {
        if (text) *text = e.what();
        return e.code();
    }
    return 0;
}

// A one-shot TCP server that keeps the raw request bytes (cpp-httplib
// forgets the header order) and answers with fixed bytes, or with nothing.
class RawServer {
public:
    explicit RawServer(std::string answer) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("RawServer: cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, answer = std::move(answer)] {
            const int conn = ::accept(fd_, nullptr, nullptr);
            if (conn < 0) return;
            char buf[4096];
            while (received_.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(conn, buf, sizeof buf);
                if (n <= 0) break;
                received_.append(buf, static_cast<std::size_t>(n));
            }
            if (!answer.empty()) (void)!::write(conn, answer.data(), answer.size());
            ::close(conn);
        });
    }
    ~RawServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/raw"; }
    // The request head as received; valid once the client has its answer.
    const std::string& received() const { return received_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

class CurlHttpClientTest : public ::testing::Test {
protected:
    LoopbackServer server;
    CurlHttpClient client;
};

}  // namespace

TEST_F(CurlHttpClientTest, SendsTheRequestAndReturnsAnyStatusWithHeadersAndBody) {
    server.reply("POST", "/v1/things", {201, {{"Content-Type", "application/json"}, {"X-Request-Id", "abc"}}, "{\"ok\":true}"});
    server.reply("GET", "/missing", {404, {}, "not here"});
    server.reply("GET", "/broken", {500, {}, "{\"error\":\"boom\"}"});

    HttpRequest post = get(server.url("/v1/things?key=k%20v"));
    post.method = "POST";
    post.headers = {{"Authorization", "Bearer sk-1"}, {"Content-Type", "application/json"}};
    post.body = "{\"q\":1}";
    const auto created = client.send(post);
    EXPECT_EQ(created.status, 201);
    EXPECT_EQ(created.header("x-request-id"), "abc");
    EXPECT_EQ(created.header("Content-Type"), "application/json");
    EXPECT_EQ(created.body, "{\"ok\":true}");

    const auto missing = client.send(get(server.url("/missing")));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "not here");
    EXPECT_EQ(client.send(get(server.url("/broken"))).status, 500);

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/v1/things");
    EXPECT_EQ(seen[0].target, "/v1/things?key=k%20v");
    EXPECT_EQ(seen[0].body, "{\"q\":1}");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer sk-1");
    EXPECT_EQ(seen[1].method, "GET");
}

TEST_F(CurlHttpClientTest, PutsOnlyTheCallersHeadersOnTheWireInTheirOrder) {
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    HttpRequest r = get(raw.url());
    r.method = "POST";
    r.headers = {{"Zeta", "1"}, {"Alpha", "2"}, {"X-Empty", ""}, {"Mid", "3"}};
    r.body = std::string(2000, 'b');  // large enough that curl would ask for 100-continue
    const auto response = client.send(r);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");

    const std::string& head = raw.received();
    const auto zeta = head.find("\r\nZeta: 1\r\n");
    const auto alpha = head.find("\r\nAlpha: 2\r\n");
    const auto empty = head.find("\r\nX-Empty:");
    const auto mid = head.find("\r\nMid: 3\r\n");
    ASSERT_NE(zeta, std::string::npos) << head;
    ASSERT_NE(alpha, std::string::npos) << head;
    ASSERT_NE(empty, std::string::npos) << head;
    ASSERT_NE(mid, std::string::npos) << head;
    EXPECT_LT(zeta, alpha);
    EXPECT_LT(alpha, empty);
    EXPECT_LT(empty, mid);
    EXPECT_EQ(head.find("Accept:"), std::string::npos) << head;
    EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Type:"), std::string::npos) << head;
    EXPECT_EQ(head.find("User-Agent:"), std::string::npos) << head;
    EXPECT_NE(head.find("Content-Length: 2000\r\n"), std::string::npos) << head;
}

TEST_F(CurlHttpClientTest, ReturnsARedirectWithoutFollowingIt) {
    server.reply("GET", "/old", {302, {{"Location", server.url("/new")}}, ""});
    server.reply("GET", "/new", {200, {}, "followed"});
    const auto response = client.send(get(server.url("/old")));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.header("Location"), server.url("/new"));
    ASSERT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpClientTest, MapsTransportFailuresToUrlErrors) {
    std::string text;
    EXPECT_EQ(urlErrorOf([&] { client.send(get(server.refusedUrl("/x"))); }, &text), URLError::CannotConnectToHost);
    EXPECT_EQ(text, "Could not connect to the server.");

    server.dropAfter("GET", "/drop", {200, {}, std::string(1000, 'x')}, 100);
    EXPECT_EQ(urlErrorOf([&] { client.send(get(server.url("/drop"))); }, &text), URLError::NetworkConnectionLost);
    EXPECT_EQ(text, "The network connection was lost.");

    RawServer silent("");  // accepts, reads the request, closes without a byte
    EXPECT_EQ(urlErrorOf([&] { client.send(get(silent.url())); }), URLError::NetworkConnectionLost);

    EXPECT_EQ(urlErrorOf([&] { client.send(get("")); }), URLError::BadURL);
    EXPECT_EQ(urlErrorOf([&] { client.send(get("not a url")); }), URLError::BadURL);
    EXPECT_EQ(urlErrorOf([&] { client.send(get("ftp://127.0.0.1/file")); }), URLError::UnsupportedURL);
    EXPECT_EQ(urlErrorOf([&] { client.send(get("file:///etc/passwd")); }), URLError::UnsupportedURL);
}

TEST_F(CurlHttpClientTest, ReachesServersOnThisMachineDespiteAProxySetting) {
    server.reply("GET", "/local", {200, {}, "direct"});
    LoopbackServer proxy;
    struct ProxySetting {
        explicit ProxySetting(const std::string& proxy) {
            ::setenv("http_proxy", proxy.c_str(), 1);
            ::setenv("HTTPS_PROXY", proxy.c_str(), 1);
        }
        ~ProxySetting() {
            ::unsetenv("http_proxy");
            ::unsetenv("HTTPS_PROXY");
        }
    } setting(proxy.url());
    EXPECT_EQ(client.send(get(server.url("/local"))).body, "direct");

    // A test hook's server on another loopback address, one no proxy
    // exception names, is reached directly too.
    LoopbackServer other(LoopbackServer::Connections::CloseAfterReply, 0, "127.0.0.2");
    other.reply("GET", "/local", {200, {}, "direct"});
    HttpRequest hooked = get(other.url("/local"));
    hooked.loopbackOnly = true;
    EXPECT_EQ(client.send(hooked).body, "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(CurlHttpClientTest, ARequestBoundToThisMachineIsRefusedBeforeConnectingAnywhereElse) {
    server.reply("GET", "/x", {200, {}, "here"});
    HttpRequest request = get(server.url("/x"));
    request.loopbackOnly = true;
    EXPECT_EQ(client.send(request).body, "here");

    // An IPv4-mapped address is not one the check lets through, yet a
    // connection to it reaches the server on 127.0.0.1: had any of these been
    // sent, the server would see it.
    const std::string port = std::to_string(server.port());
    const std::string host = "[::ffff:127.0.0.1]:" + port;
    for (const std::string& url : {"http:/" + host + "/x://127.0.0.1/", "http:/" + host + "/x?://127.0.0.1",
                                  "http:/" + host + "/x#://127.0.0.1", "HTTP:/" + host + "/x://127.0.0.1",
                                  "http://key:secret@127.0.0.1:" + port + "/x", "http://127.0.0.1:" + port + "/x\\y"}) {
        request.url = url;
        std::string text;
        EXPECT_EQ(urlErrorOf([&] { client.send(request); }, &text), URLError::BadURL) << url;
        EXPECT_EQ(text, "The request was refused: its address is not on this machine.") << url;
        EXPECT_EQ(urlErrorOf([&] { client.open(request); }), URLError::BadURL) << url;
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpClientTest, AnAnswerPastTheSizeLimitFailsAsTooLarge) {
    server.reply("GET", "/big", {200, {}, std::string(1000, 'x')});
    HttpRequest request = get(server.url("/big"));
    request.maxResponseBytes = 1000;
    EXPECT_EQ(client.send(request).body.size(), 1000u);
    request.maxResponseBytes = 999;
    std::string text;
    EXPECT_EQ(urlErrorOf([&] { client.send(request); }, &text), URLError::DataLengthExceedsMaximum);
    EXPECT_EQ(text, "The response is too large.");

    // A streamed line past the limit fails, whether it came whole or is still
    // waiting for its end (the connection drops only after its bytes).
    auto whole = server.replyInChunks("GET", "/whole");
    auto stream = client.open(get(server.url("/whole")));
    platform::HttpLineReader lines(*stream, 100);
    whole->release("short\n" + std::string(101, 'y') + "\n");
    EXPECT_EQ(lines.nextLine(), "short");
    EXPECT_EQ(urlErrorOf([&] { lines.nextLine(); }), URLError::DataLengthExceedsMaximum);

    auto endless = server.replyInChunks("GET", "/endless");
    auto endlessStream = client.open(get(server.url("/endless")));
    platform::HttpLineReader endlessLines(*endlessStream, 100);
    endless->release(std::string(101, 'z'));
    endless->drop();
    EXPECT_EQ(urlErrorOf([&] { endlessLines.nextLine(); }), URLError::DataLengthExceedsMaximum);
}

TEST_F(CurlHttpClientTest, ATrickleThatNeverEndsStopsAtTheTotalLimit) {
    auto body = server.replyInChunks("GET", "/trickle");
    HttpRequest request = get(server.url("/trickle"));
    request.totalTimeout = 300ms;
    auto stream = client.open(request);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        // Each byte well within the idle limit; bounded, so a failing run ends.
        for (int i = 0; i < 200 && !stop; ++i) {
            body->release("x");
            std::this_thread::sleep_for(10ms);
        }
        body->finish();
    });
    const long code = urlErrorOf([&] {
        while (stream->read()) {
        }
    });
    stop = true;
    feeder.join();
    EXPECT_EQ(code, URLError::TimedOut);
}

TEST_F(CurlHttpClientTest, RefusesHeadersThatWouldSmuggleAnotherHeader) {
    server.reply("GET", "/", {200, {}, ""});
    HttpRequest r = get(server.url("/"));
    r.headers = {{"Authorization", "Bearer k\r\nX-Injected: yes"}};
    EXPECT_THROW(client.send(r), URLError);
    r.headers = {{"Bad Name", "v"}};
    EXPECT_THROW(client.send(r), URLError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CurlHttpClientTest, AStalledServerTimesOutAfterTheIdleLimit) {
    server.stall("GET", "/stall");
    std::string text;
    EXPECT_EQ(urlErrorOf([&] { client.send(get(server.url("/stall"), 200ms)); }, &text), URLError::TimedOut);
    EXPECT_EQ(text, "The request timed out.");

    // A body that stops midway times out in the read, after the first piece.
    auto body = server.replyInChunks("GET", "/half");
    body->release("first");
    auto stream = client.open(get(server.url("/half"), 200ms));
    EXPECT_EQ(stream->read(), "first");
    EXPECT_EQ(urlErrorOf([&] { stream->read(); }), URLError::TimedOut);
}

TEST_F(CurlHttpClientTest, AnIdleLimitCountsSilenceNotTotalTime) {
    // Pieces keep coming, each well within the limit, for longer than it.
    auto body = server.replyInChunks("GET", "/slow");
    auto stream = client.open(get(server.url("/slow"), 500ms));
    std::thread feeder([&] {
        for (int i = 0; i < 7; ++i) {
            std::this_thread::sleep_for(100ms);
            body->release("x");
        }
        body->finish();
    });
    std::string all;
    while (auto piece = stream->read()) all += *piece;
    feeder.join();
    EXPECT_EQ(all, "xxxxxxx");
}

TEST_F(CurlHttpClientTest, CancellationStopsARequestInFlight) {
    server.stall("GET", "/stall");
    auto request = get(server.url("/stall"));
    request.cancellation = std::make_shared<platform::CancellationToken>();
    auto pending = std::async(std::launch::async, [&] { return urlErrorOf([&] { client.send(request); }); });
    ASSERT_TRUE(server.waitForRequests(1));
    request.cancellation->cancel();
    EXPECT_EQ(pending.get(), URLError::Cancelled);

    // A stream's cancel wakes a read blocked on a silent server.
    auto body = server.replyInChunks("GET", "/stream");
    auto stream = client.open(get(server.url("/stream")));
    auto reading = std::async(std::launch::async, [&] { return urlErrorOf([&] { stream->read(); }); });
    std::this_thread::sleep_for(50ms);  // let the read block (it must throw either way)
    stream->cancel();
    EXPECT_EQ(reading.get(), URLError::Cancelled);
    EXPECT_EQ(urlErrorOf([&] { stream->read(); }), URLError::Cancelled);  // and so does every later read
}

TEST_F(CurlHttpClientTest, StreamsEachPieceBeforeTheNextIsSent) {
    auto body = server.replyInChunks("POST", "/stream", 200, {{"Content-Type", "text/event-stream"}});
    HttpRequest r = get(server.url("/stream"));
    r.method = "POST";
    r.body = "{}";
    auto stream = client.open(r);
    EXPECT_EQ(stream->head().status, 200);
    EXPECT_EQ(stream->head().header("content-type"), "text/event-stream");
    EXPECT_TRUE(stream->head().body.empty());

    body->release("one");
    EXPECT_EQ(stream->read(), "one");  // would block forever if the client waited for more
    body->release("two");
    EXPECT_EQ(stream->read(), "two");
    body->finish();
    EXPECT_EQ(stream->read(), std::nullopt);
    EXPECT_EQ(stream->read(), std::nullopt);
}

TEST_F(CurlHttpClientTest, ADroppedStreamDeliversWhatArrivedThenFails) {
    auto body = server.replyInChunks("GET", "/stream");
    auto stream = client.open(get(server.url("/stream")));
    body->release("partial");
    EXPECT_EQ(stream->read(), "partial");
    body->drop();
    EXPECT_EQ(urlErrorOf([&] { stream->read(); }), URLError::NetworkConnectionLost);
}

TEST_F(CurlHttpClientTest, LineReaderJoinsLinesSplitAcrossPiecesAndReplacesInvalidUtf8) {
    auto body = server.replyInChunks("GET", "/lines");
    auto stream = client.open(get(server.url("/lines")));
    platform::HttpLineReader lines(*stream);
    // Each piece is released only once the previous line came out, so the
    // CR and LF of one terminator really arrive in different reads.
    body->release("data: fir");
    body->release("st\r");
    EXPECT_EQ(lines.nextLine(), "data: first");
    body->release("\n\r\ndata: \xff\xfe ok\n");
    EXPECT_EQ(lines.nextLine(), "data: \xEF\xBF\xBD\xEF\xBF\xBD ok");
    body->release("data: last");
    body->finish();
    EXPECT_EQ(lines.nextLine(), "data: last");
    EXPECT_EQ(lines.nextLine(), std::nullopt);
}

TEST_F(CurlHttpClientTest, CarriesLargeBodiesBothWaysIntact) {
    std::string big(5 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    server.reply("GET", "/big", {200, {}, big});
    server.reply("PUT", "/upload", {204, {}, ""});

    EXPECT_TRUE(client.send(get(server.url("/big"))).body == big);

    auto stream = client.open(get(server.url("/big")));
    std::string streamed;
    while (auto piece = stream->read()) streamed += *piece;
    EXPECT_TRUE(streamed == big);

    HttpRequest put = get(server.url("/upload"));
    put.method = "PUT";
    put.body = big;
    EXPECT_EQ(client.send(put).status, 204);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].method, "PUT");
    EXPECT_TRUE(seen[2].body == big);
}

TEST(CurlHttpClientConnections, ReusesAConnectionOnlyAfterACompleteAnswer) {
    LoopbackServer server(LoopbackServer::Connections::KeepOpen);
    CurlHttpClient client;
    server.reply("GET", "/a", {200, {}, "first"});
    server.reply("POST", "/b", {200, {}, "second"});
    auto body = server.replyInChunks("GET", "/stream");

    EXPECT_EQ(client.send(get(server.url("/a"))).body, "first");
    HttpRequest post = get(server.url("/b"));
    post.method = "POST";
    post.body = "payload";
    EXPECT_EQ(client.send(post).body, "second");

    // A stream given up halfway leaves unread bytes on its connection: the
    // next request must not be sent on it.
    auto stream = client.open(get(server.url("/stream")));
    body->release("partial");
    EXPECT_EQ(stream->read(), "partial");
    stream.reset();
    body->release(" and the rest nobody reads");
    body->finish();
    EXPECT_EQ(client.send(get(server.url("/a"))).body, "first");

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[1].clientPort, seen[0].clientPort);
    EXPECT_EQ(seen[1].body, "payload");
    EXPECT_NE(seen[3].clientPort, seen[2].clientPort);
}

TEST(CurlHttpClientConnections, AStreamOutlivesItsClient) {
    LoopbackServer server;
    auto body = server.replyInChunks("GET", "/stream");
    std::unique_ptr<platform::HttpStream> stream;
    {
        CurlHttpClient client;
        stream = client.open(get(server.url("/stream")));
    }
    body->release("still here");
    body->finish();
    EXPECT_EQ(stream->read(), "still here");
    EXPECT_EQ(stream->read(), std::nullopt);
}

TEST_F(CurlHttpClientTest, ServesConcurrentRequestsThroughTheSharedClient) {
    server.reply("GET", "/n", {200, {}, "ok"});
    const auto shared = platform::HttpTransportModule::deferredClient();
    std::vector<std::future<std::string>> calls;
    for (int i = 0; i < 8; ++i)
        calls.push_back(std::async(std::launch::async, [&] { return shared->send(get(server.url("/n"))).body; }));
    for (auto& call : calls) EXPECT_EQ(call.get(), "ok");
}
