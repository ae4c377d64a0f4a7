#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/EndpointOverrides.h"
#include "platform/fake/FakeHttpClient.h"
#include "testsupport/LogCapture.h"

namespace core {
namespace {

using namespace std::chrono_literals;

EnvironmentLookup environment(const std::map<std::string, std::string>& variables) {
    return [variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
}

TEST(EndpointOverrides, WithoutVariablesTheProgramTalksToTheRealProviders) {
    testsupport::LogCapture log;
    const auto endpoints = endpointsFromEnvironment(environment({{"QUILLARY_PROVIDER_TIMEOUT_MS", "500"}}));
    const AIServiceEndpoints real;
    EXPECT_EQ(endpoints.openai, real.openai);
    EXPECT_EQ(endpoints.claude, real.claude);
    EXPECT_EQ(endpoints.gemini, real.gemini);
    EXPECT_EQ(endpoints.ollama.chat, real.ollama.chat);
    EXPECT_EQ(endpoints.ollama.probe, real.ollama.probe);
    EXPECT_EQ(endpoints.timeout, 60s) << "a time-out alone never shortens the real providers' wait";
    EXPECT_EQ(endpoints.ollama.timeout, 60s);
    EXPECT_TRUE(log.errors().empty());
}

TEST(EndpointOverrides, ALoopbackServerGetsEachProvidersOwnPaths) {
    const auto endpoints = endpointsFromEnvironment(environment({
        {"QUILLARY_OPENAI_URL", "http://127.0.0.1:8001"},
        {"QUILLARY_ANTHROPIC_URL", "http://localhost:8002/"},
        {"QUILLARY_GEMINI_URL", "http://[::1]:8003"},
        {"QUILLARY_OLLAMA_URL", "http://127.0.0.2:8004/prefix"},
        {"QUILLARY_PROVIDER_TIMEOUT_MS", "750"},
    }));
    EXPECT_EQ(endpoints.openai, "http://127.0.0.1:8001/v1/chat/completions");
    EXPECT_EQ(endpoints.claude, "http://localhost:8002/v1/messages");
    EXPECT_EQ(endpoints.gemini, "http://[::1]:8003");
    EXPECT_EQ(endpoints.ollama.chat, "http://127.0.0.2:8004/prefix/api/chat");
    EXPECT_EQ(endpoints.ollama.probe, "http://127.0.0.2:8004/prefix/api/version");
    EXPECT_EQ(endpoints.timeout, 750ms);
    EXPECT_EQ(endpoints.ollama.timeout, 750ms);
}

TEST(EndpointOverrides, AnAddressOffThisMachineIsIgnoredWithALogLine) {
    for (const char* value :
         {"https://api.example.com", "http://127.0.0.1.example.com", "http://localhost@evil.example", "http://128.0.0.1:80",
          "http://[::2]", "127.0.0.1:8080", "http://[::1", "http://[::1]@1234", "http://[::1]x80",
          "http:/evil.example:80/x://127.0.0.1", "http:/evil.example/x?://127.0.0.1", "http:/evil.example/#://127.0.0.1",
          "HTTP:/evil.example/x://127.0.0.1", "http://key:secret@127.0.0.1:80", "http://127.0.0.1\\@evil.example",
          "ftp://127.0.0.1"}) {
        testsupport::LogCapture log;
        const auto endpoints = endpointsFromEnvironment(environment({
            {"QUILLARY_OPENAI_URL", value},
            {"QUILLARY_ANTHROPIC_URL", value},
            {"QUILLARY_GEMINI_URL", value},
            {"QUILLARY_OLLAMA_URL", value},
            {"QUILLARY_PROVIDER_TIMEOUT_MS", "750"},
        }));
        const AIServiceEndpoints real;
        EXPECT_EQ(endpoints.openai, real.openai) << value;
        EXPECT_EQ(endpoints.claude, real.claude) << value;
        EXPECT_EQ(endpoints.gemini, real.gemini) << value;
        EXPECT_EQ(endpoints.ollama.chat, real.ollama.chat) << value;
        EXPECT_EQ(endpoints.timeout, 60s) << value;
        ASSERT_EQ(log.errors().size(), 4u) << value;
        EXPECT_EQ(log.errors()[0], std::string("QUILLARY_OPENAI_URL ignored: ") + value +
                                       " is not an address on this machine");
    }
}

TEST(EndpointOverrides, EveryRequestToAHookedServerIsBoundToThisMachine) {
    auto http = std::make_shared<platform::FakeHttpClient>();
    const AIService service({}, http, endpointsFromEnvironment(environment({
        {"QUILLARY_OPENAI_URL", "http://127.0.0.1:1"},
        {"QUILLARY_ANTHROPIC_URL", "http://127.0.0.1:2"},
        {"QUILLARY_GEMINI_URL", "http://127.0.0.1:3"},
        {"QUILLARY_OLLAMA_URL", "http://127.0.0.1:4"},
    })));
    const platform::URLError refused(platform::URLError::CannotConnectToHost);
    http->enqueueError(refused);
    http->enqueueError(refused);
    http->enqueue(200, "{}");  // Ollama's probe, so its chat request follows
    http->enqueueError(refused);
    http->enqueueError(refused);
    EXPECT_ANY_THROW(service.sendOpenAIRequest("m", "p", std::nullopt));
    EXPECT_ANY_THROW(service.sendClaudeRequest("m", "p", std::nullopt));
    EXPECT_ANY_THROW(service.ollamaService().sendMessage("m", "p", std::nullopt, {}, nullptr));
    EXPECT_ANY_THROW(service.geminiService().generate("m", "p", std::nullopt, std::nullopt));
    const auto requests = http->requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) EXPECT_TRUE(request.loopbackOnly) << request.url;
}

TEST(EndpointOverrides, ATimeOutThatIsNotAPositiveNumberKeepsTheMinute) {
    for (const char* value : {"0", "-5", "1.5", "soon", "99999999999999999999"}) {
        testsupport::LogCapture log;
        const auto endpoints = endpointsFromEnvironment(
            environment({{"QUILLARY_OLLAMA_URL", "http://127.0.0.1:1"}, {"QUILLARY_PROVIDER_TIMEOUT_MS", value}}));
        EXPECT_EQ(endpoints.ollama.timeout, 60s) << value;
        EXPECT_EQ(log.errors().size(), 1u) << value;
    }
}

}  // namespace
}  // namespace core
