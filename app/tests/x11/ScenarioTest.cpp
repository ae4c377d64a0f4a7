// The product as a user meets it: the real quillary under Xvfb and jwm, a
// loopback provider server, and a small Qt program as the application whose
// text is worked on. Keys are pressed with xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QProcess>

#include <X11/Xatom.h>

#include "TestSpeech.h"
#include "app/tests/x11/Scenario.h"

namespace {

using apptest::Scenario;
using testsupport::LoopbackServer;
using namespace std::chrono_literals;

const LoopbackServer::Headers kJson{{"Content-Type", "application/json"}};
// The one-shot panel's height: its input row alone.
constexpr int kInputRowHeight = 40;

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(scenario.display().get(), nullptr) << "x11 tests need DISPLAY (scripts/test starts Xvfb and jwm)";
        scenario.settings()["openai_api_key"] = "sk-end-to-end";
    }
    void TearDown() override {
        EXPECT_TRUE(scenario.stopProgram()) << scenario.program().ending() << "\n" << scenario.program().standardError();
    }

    void answerWith(const std::string& answer) {
        scenario.provider().reply("POST", "/v1/chat/completions", {200, kJson, Scenario::openAIAnswer(answer)});
    }
    // Selects `text` in the other program and presses the main shortcut
    // over it; false unless the panel appears with the keyboard.
    bool openPanelOver(const std::string& text, const std::string& keys = "super+shift+space") {
        return scenario.activateOther() && scenario.selectInOther(text) && Scenario::key(keys) &&
               scenario.waitPanelFocused();
    }
    // The panel grew past `height` (an error line or a chat turn appeared)
    // and then kept its size for a moment, so a screenshot shows it whole.
    bool waitPanelSettledTallerThan(int height) {
        int last = -1;
        auto since = std::chrono::steady_clock::now();
        return apptest::waitUntil([&] {
            const auto panels = scenario.panels();
            const int now = panels.empty() ? -1 : panels.front().height;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return now > height && std::chrono::steady_clock::now() - since > 400ms;
        });
    }
    // Types `prompt` into the panel (in place of what it holds) and sends it.
    static bool submit(const std::string& prompt) {
        return Scenario::key("ctrl+a") && Scenario::type(prompt) && Scenario::key("Return");
    }
    // The other program's line edit reads `text` within `limit`.
    bool otherLineBecomes(const std::string& text, std::chrono::milliseconds limit = 10s) {
        return testsupport::runEventsUntil([&] { return scenario.otherLine() == text; }, limit);
    }

    // "Preferences..." clicked in the tray menu: the settings window once it
    // is shown with the keyboard.
    std::optional<apptest::ShownWindow> openPreferences() {
        std::optional<apptest::ShownWindow> settings;
        if (!scenario.clickTrayMenuRow(12)) return std::nullopt;
        apptest::waitUntil([&] {
            settings = scenario.windowTitled("Settings");
            return settings && scenario.isActive(*settings);
        });
        return settings && scenario.isActive(*settings) ? settings : std::nullopt;
    }
    // The program stored a string under `key` that `holds`.
    bool storedBecomes(const std::string& key, const std::function<bool(const std::string&)>& holds) {
        return apptest::waitUntil([&] {
            const auto stored = scenario.storedSettings();
            return stored.is_object() && stored.contains(key) && stored[key].is_string() &&
                   holds(stored[key].get<std::string>());
        });
    }

    // The history as the program stored it, once it holds `count` entries.
    nlohmann::json waitForHistory(std::size_t count) {
        nlohmann::json history;
        apptest::waitUntil([&] {
            const auto stored = scenario.storedSettings();
            if (!stored.is_object() || !stored.contains("quillary_history")) return false;
            // Stored as raw bytes: {"data": "<the JSON list>"}.
            history = stored["quillary_history"];
            if (history.is_object() && history.contains("data") && history["data"].is_string())
                history = nlohmann::json::parse(history["data"].get<std::string>(), nullptr, false);
            return history.is_array() && history.size() >= count;
        });
        return history;
    }

    Scenario scenario;
};

TEST_F(EndToEnd, OneShotReplacesTheSelectionAndGivesTheClipboardBack) {
    answerWith("This sentence has no typo.");
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("copy-image");
    const auto clipboardBefore = scenario.clipboard();
    ASSERT_FALSE(clipboardBefore.empty());
    ASSERT_TRUE(scenario.selectInOther("This sentense has a typo."));

    ASSERT_TRUE(Scenario::key("super+shift+space"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::type("fix this"));
    scenario.screenshot(scenario.panels().front(), "end-to-end-one-shot");
    ASSERT_TRUE(Scenario::key("Return"));

    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.otherLine() == "This sentence has no typo."; }, 10s))
        << scenario.otherLine() << "\n" << scenario.program().standardError();
    EXPECT_TRUE(scenario.waitPanelGone());
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.clipboard() == clipboardBefore; }, 5s))
        << "the clipboard holds what it held before: " << testing::PrintToString(clipboardBefore) << " now "
        << testing::PrintToString(scenario.clipboard());

    ASSERT_EQ(scenario.provider().requests().size(), 1u);
    const auto body = nlohmann::json::parse(scenario.provider().requests()[0].body);
    EXPECT_EQ(body["messages"].back()["content"], "fix this");
    EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("\"This sentense has a typo.\""), std::string::npos);
    EXPECT_EQ(scenario.provider().requests()[0].header("Authorization"), "Bearer sk-end-to-end");

    const auto history = waitForHistory(1);
    ASSERT_TRUE(history.is_array()) << scenario.storedSettings().dump();
    ASSERT_EQ(history.size(), 1u) << history.dump();
    EXPECT_EQ(history[0]["applicationName"], "OtherApp");
    EXPECT_EQ(history[0]["input"], "fix this");
    EXPECT_EQ(history[0]["selectedText"], "This sentense has a typo.");
    EXPECT_EQ(history[0]["output"], "This sentence has no typo.");
}

TEST_F(EndToEnd, AnAnswerComingAfterEscapeIsTypedNowhereLeavesTheClipboardAndIsInTheHistory) {
    scenario.provider().stall("POST", "/v1/chat/completions", {200, kJson, Scenario::openAIAnswer("Too late.")});
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("copy-text what the user had copied");
    const auto clipboardBefore = scenario.clipboard();
    ASSERT_TRUE(openPanelOver("Left as it was."));
    ASSERT_TRUE(submit("fix this"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1));
    ASSERT_TRUE(Scenario::key("Escape"));
    ASSERT_TRUE(scenario.waitPanelGone());
    ASSERT_TRUE(scenario.activateOther());
    scenario.provider().releaseStalls();

    EXPECT_TRUE(apptest::waitUntil(
        [&] { return scenario.program().standardError().find("after its panel was closed") != std::string::npos; }))
        << scenario.program().standardError();
    const auto history = waitForHistory(1);
    ASSERT_EQ(history.size(), 1u) << history.dump();
    EXPECT_EQ(history[0]["output"], "Too late.");
    EXPECT_EQ(scenario.otherLine(), "Left as it was.");
    const auto keys = scenario.other().keyLines();
    EXPECT_TRUE(std::none_of(keys.begin(), keys.end(),
                             [](const std::string& key) { return key.find("ctrl") != std::string::npos; }))
        << "no paste was typed into the other program: " << testing::PrintToString(keys);
    EXPECT_EQ(scenario.clipboard(), clipboardBefore);
}

// Nothing selected, so the capture types its copy key three times: a prompt
// typed right after the shortcut, before the panel shows, is the panel's,
// at 70 ms a key and back to back. Escape typed that early closes it.
TEST_F(EndToEnd, APromptTypedBeforeThePanelOpensGoesToThePanelNeverToTheApplication) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    std::string line = "Kept as it is.";
    scenario.other().send("set-line " + line);
    for (const std::string delay : {"70", "0"}) {
        SCOPED_TRACE("typed with a delay of " + delay + " ms");
        answerWith("Answer" + delay + ".");
        ASSERT_TRUE(scenario.activateOther());
        const std::size_t keysBefore = scenario.other().keyLines().size();
        const std::size_t requestsBefore = scenario.provider().requests().size();
        ASSERT_TRUE(Scenario::xdotool("key super+shift+space type --delay " + delay + " 'make it formal'"));
        ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
        scenario.screenshot(scenario.panels().front(), "end-to-end-typed-before-the-panel-" + delay);
        ASSERT_TRUE(Scenario::key("Return"));
        ASSERT_TRUE(scenario.provider().waitForRequests(requestsBefore + 1))
            << scenario.program().standardError() << testing::PrintToString(scenario.other().keyLines());
        const auto body = nlohmann::json::parse(scenario.provider().requests().back().body);
        EXPECT_EQ(body["messages"].back()["content"], "make it formal");
        line += "Answer" + delay + ".";
        EXPECT_TRUE(otherLineBecomes(line)) << scenario.otherLine();
        const auto keys = scenario.other().keyLines();
        // "key press NAME MODIFIERS repeat=N": the shortcut's modifiers
        // before its key, then only the program's own copy and paste keys.
        for (std::size_t i = keysBefore; i < keys.size(); ++i) {
            std::istringstream fields(keys[i]);
            std::string word, kind, name, modifiers;
            fields >> word >> kind >> name >> modifiers;
            const bool modifier = name == "Control" || name == "Shift" || name == "Meta" || name == "Super";
            const bool ours = modifier || ((name == "C" || name == "V") && modifiers == "ctrl");
            EXPECT_TRUE(kind == "release" || ours) << "reached the application: " << keys[i];
        }
    }

    ASSERT_TRUE(scenario.activateOther());
    const std::size_t requestsBefore = scenario.provider().requests().size();
    ASSERT_TRUE(Scenario::key("super+shift+space Escape"));
    testsupport::runEventsFor(1500ms);
    EXPECT_TRUE(scenario.waitPanelGone()) << "Escape closed the panel as it opened";
    EXPECT_EQ(scenario.provider().requests().size(), requestsBefore);
    EXPECT_EQ(scenario.otherLine(), line);
}

// Notes every top-level window the window manager frames while it lives,
// so a panel that shows for a moment is seen however briefly it stays.
class FramedWindows {
public:
    FramedWindows() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~FramedWindows() {
        if (display_) XCloseDisplay(display_);
    }
    // Windows framed since the start, but `known` ones.
    int count(const std::vector<unsigned long>& known) {
        while (display_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ReparentNotify && event.xreparent.parent != DefaultRootWindow(display_) &&
                std::find(known.begin(), known.end(), event.xreparent.window) == known.end())
                ++framed_;
        }
        return framed_;
    }

private:
    Display* display_;
    int framed_ = 0;
};

// Each copy key is exactly Control+C, into the window it was meant for: a
// prompt typed in capitals right after the shortcut (Shift held on purpose
// over the second copy) and a window activated meanwhile.
TEST_F(EndToEnd, TheCopyKeyIsPlainControlCWhileCapitalsAreTypedAndNeverReachesAWindowActivatedMeanwhile) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("set-line Kept.");
    answerWith("Formal.");
    ASSERT_TRUE(scenario.activateOther());
    // (xdotool's type takes every argument after it as text.)
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space sleep 0.1 keydown shift type --delay 70 'make it fo'"));
    ASSERT_TRUE(Scenario::xdotool("keyup shift type --delay 70 RMAL"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::key("Return"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1)) << scenario.program().standardError();
    EXPECT_EQ(nlohmann::json::parse(scenario.provider().requests().back().body)["messages"].back()["content"],
              "MAKE IT FORMAL");
    EXPECT_TRUE(otherLineBecomes("Kept.Formal.")) << scenario.otherLine();
    int copies = 0;
    for (const auto& line : scenario.other().keyLines()) {
        if (line.rfind("key press C ", 0) != 0) continue;
        ++copies;
        EXPECT_EQ(line, "key press C ctrl repeat=0");
    }
    EXPECT_GE(copies, 1);

    OtherApplicationProcess second(QStringLiteral(QUILLARY_OTHER_APP), {QStringLiteral("--class"), QStringLiteral("Second")});
    const auto secondWindow = second.waitReady();
    ASSERT_NE(secondWindow, 0u);
    ASSERT_TRUE(scenario.activateOther());
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space sleep 0.15 windowactivate " + std::to_string(secondWindow)));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::key("Escape"));
    ASSERT_TRUE(scenario.waitPanelGone());
    for (const auto& line : second.keyLines()) EXPECT_EQ(line.find("ctrl"), std::string::npos) << line;
}

// Escape before the panel shows: no panel, no copy key after it, the
// user's clipboard back, and every key typed after it in the program, in
// order; also while the program waits on a slow selection owner.
TEST_F(EndToEnd, EscapeBeforeThePanelCancelsAndTheKeysTypedOnReachTheProgramInOrder) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    FramedWindows framed;
    const std::vector<unsigned long> known{scenario.otherWindow()};
    Display* x = scenario.display().get();

    scenario.other().send("copy-text the user's own copy");
    const auto clipboardBefore = scenario.clipboard();
    scenario.other().send("set-line Typed on: ");
    XSetSelectionOwner(x, XA_PRIMARY, None, CurrentTime);
    XSync(x, False);
    ASSERT_TRUE(scenario.activateOther());
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space sleep 0.45 key Escape"));
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.clipboard() == clipboardBefore; }, 5s));
    testsupport::runEventsFor(1s);
    int copies = 0;
    for (const auto& line : scenario.other().keyLines()) copies += line.rfind("key press C ctrl", 0) == 0;
    EXPECT_EQ(copies, 2) << "the first two tries, none after the Escape";

    scenario.other().send("own-slow PRIMARY 400 the slow selection");
    ASSERT_FALSE(scenario.other().waitFor("owned").empty());
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space key Escape type --delay 80 abcdefghijkl"));
    EXPECT_TRUE(otherLineBecomes("Typed on: abcdefghijkl"))
        << scenario.otherLine() << "\n" << scenario.program().standardError();
    testsupport::runEventsFor(500ms);
    EXPECT_EQ(framed.count(known), 0) << "no panel showed, even for a moment";
    EXPECT_TRUE(scenario.provider().requests().empty());
}

// The shortcut twice, then a word and Return, all before the panel shows:
// the second press closes the panel at its place, so the word goes to the
// program and nothing to the provider.
TEST_F(EndToEnd, AShortcutTypedBeforeThePanelShowsActsAtItsPlace) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("set-line Word: ");
    ASSERT_TRUE(scenario.activateOther());
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space key super+shift+space type --delay 20 secret"));
    ASSERT_TRUE(Scenario::key("Return"));
    EXPECT_TRUE(otherLineBecomes("Word: secret")) << scenario.otherLine() << "\n" << scenario.program().standardError();
    EXPECT_TRUE(scenario.waitPanelGone());
    testsupport::runEventsFor(500ms);
    EXPECT_FALSE(scenario.panelShown());
    EXPECT_TRUE(scenario.provider().requests().empty());
}

// A compose sequence open (the compose key on Right Alt), kept while the
// keyboard is held or typed into the panel, when the main shortcut comes:
// the shortcut closes the panel all the same, and the next key typed is not
// composed, in the program nor in the next panel.
TEST_F(EndToEnd, TheShortcutActsWithAComposeSequenceOpen) {
    if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setxkbmap";
    struct RestoreLayout {
        ~RestoreLayout() { EXPECT_EQ(std::system("setxkbmap -layout us -option ''"), 0); }
    } restore;
    ASSERT_EQ(std::system("setxkbmap -layout us -option compose:ralt"), 0);
    ASSERT_TRUE(scenario.startProgram({"LANG=C.UTF-8", "LC_ALL=", "LC_CTYPE="})) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("set-line Word: ");
    ASSERT_TRUE(scenario.activateOther());

    // Right Alt typed while the shortcut's Space is still down: kept.
    ASSERT_TRUE(Scenario::xdotool("keydown super+shift+space keyup super+shift key Multi_key keyup space"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::key("super+shift+space"));
    EXPECT_TRUE(scenario.waitPanelGone());
    ASSERT_TRUE(Scenario::type("e"));
    EXPECT_TRUE(otherLineBecomes("Word: e")) << scenario.otherLine();

    ASSERT_TRUE(Scenario::key("super+shift+space"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::key("Multi_key super+shift+space"));
    EXPECT_TRUE(scenario.waitPanelGone());
    ASSERT_TRUE(Scenario::type("e"));
    EXPECT_TRUE(otherLineBecomes("Word: ee")) << scenario.otherLine();

    answerWith("Done.");
    ASSERT_TRUE(Scenario::key("super+shift+space"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::type("e") && Scenario::key("Return"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1)) << scenario.program().standardError();
    const auto body = nlohmann::json::parse(scenario.provider().requests().back().body);
    EXPECT_EQ(body["messages"].back()["content"], "e");
}

// The same in a real GTK editor, its cursor at the end of a file: every
// line stays, and the answer lands at the cursor.
TEST_F(EndToEnd, ARealEditorKeepsEveryLineWhenThePromptIsTypedAtOnce) {
    if (std::system("command -v mousepad >/dev/null") != 0) FAIL() << "mousepad is missing: scripts/setup installs it";
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    Display* x = scenario.display().get();
    const auto file = scenario.home() / "letter.txt";
    const std::string letter = "Dear team,\nThe meeting moves to Friday.\nsee you\n";
    std::ofstream(file) << letter;
    QProcess editor;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(scenario.home().string()));
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral("mousepad"), {QStringLiteral("--disable-server"), QString::fromStdString(file.string())});
    std::vector<Window> windows;
    ASSERT_TRUE(apptest::waitUntil([&] {
        windows.clear();
        scenario.display().windowsOf(DefaultRootWindow(x), static_cast<pid_t>(editor.processId()), windows);
        // Its main window, not the toolkit's hidden leader.
        std::erase_if(windows, [&](Window window) {
            XWindowAttributes attributes;
            return !XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable;
        });
        return !windows.empty();
    }));
    ASSERT_TRUE(Scenario::xdotool("windowactivate --sync " + std::to_string(windows.front())));
    ASSERT_TRUE(apptest::waitUntil([&] { return scenario.hasInputFocus(windows.front()); }));
    ASSERT_TRUE(Scenario::key("ctrl+End"));
    XSetSelectionOwner(x, XA_PRIMARY, None, CurrentTime);
    XSync(x, False);

    answerWith("Kind regards");
    ASSERT_TRUE(Scenario::xdotool("key super+shift+space type --delay 70 'make it formal'"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::key("Return"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1));
    EXPECT_EQ(nlohmann::json::parse(scenario.provider().requests().back().body)["messages"].back()["content"],
              "make it formal");
    ASSERT_TRUE(scenario.waitPanelGone());
    ASSERT_TRUE(apptest::waitUntil([&] { return scenario.hasInputFocus(windows.front()); }));
    testsupport::runEventsFor(500ms);  // the paste is in
    ASSERT_TRUE(Scenario::key("ctrl+s"));
    EXPECT_TRUE(apptest::waitUntil([&] { return apptest::readFile(file) == letter + "Kind regards"; }))
        << apptest::readFile(file) << "\n" << scenario.program().standardError();
    editor.kill();
    editor.waitForFinished(3000);
}

// Each real terminal runs a job that logs every byte it reads; a word on its
// screen is selected with a double click, then the main shortcut, a prompt
// and Return. Once more with nothing selected. The last is an xterm under a
// class no list holds: known as a terminal by its pseudo-terminal alone.
TEST_F(EndToEnd, RealTerminalsGetTheAnswerAtTheCursorAndNeverAnInterruptOrAControlKey) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    Display* x = scenario.display().get();
    const std::vector<std::tuple<std::string, std::string, QStringList>> terminals{
        {"xterm", "xterm", {}},
        {"urxvt", "urxvt", {}},
        {"scratchpad", "xterm", {"-name", "scratchpad", "-class", "Scratchpad"}}};
    for (const auto& [name, terminal, naming] : terminals) {
        SCOPED_TRACE(name);
        if (std::system(("command -v " + terminal + " >/dev/null").c_str()) != 0) {
            ADD_FAILURE() << terminal << " is missing: scripts/setup installs it";
            continue;
        }
        const auto log = scenario.home() / (name + ".log");
        // Every byte the job read, and its signals.
        const auto received = [&] {
            std::string bytes;
            std::istringstream lines(apptest::readFile(log));
            for (std::string line; std::getline(lines, line);)
                bytes += line.size() == 2 ? static_cast<char>(std::stoi(line, nullptr, 16)) : '\0';
            return bytes;
        };
        QProcess job;
        job.start(QString::fromStdString(terminal),
                  naming + QStringList{"-fn", "fixed", "+sb", "-geometry", "60x6+40+80", "-e", QUILLARY_TERMINAL_JOB,
                                       QString::fromStdString(log.string())});
        ASSERT_TRUE(apptest::waitUntil([&] { return apptest::readFile(log).find("ready") != std::string::npos; }));
        std::vector<Window> windows;
        apptest::waitUntil([&] {
            windows.clear();
            scenario.display().windowsOf(DefaultRootWindow(x), static_cast<pid_t>(job.processId()), windows);
            return !windows.empty();
        });
        ASSERT_FALSE(windows.empty()) << "the terminal's window";
        const Window window = windows.front();
        XSetSelectionOwner(x, XA_PRIMARY, None, CurrentTime);
        XSync(x, False);
        ASSERT_TRUE(Scenario::click(window, 12, 8));
        ASSERT_TRUE(apptest::waitUntil([&] { return scenario.hasInputFocus(window); }));
        ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) +
                               " 12 8 click --repeat 2 --delay 80 1").c_str()), 0);
        ASSERT_TRUE(apptest::waitUntil([&] { return XGetSelectionOwner(x, XA_PRIMARY) != None; }));

        answerWith("echo fixed");
        const auto asked = scenario.provider().requests().size();
        ASSERT_TRUE(Scenario::key("super+shift+space"));
        ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
        ASSERT_TRUE(submit("fix it"));
        EXPECT_TRUE(apptest::waitUntil([&] { return received().find("echo fixed") != std::string::npos; }))
            << received() << "\n" << scenario.program().standardError();
        ASSERT_EQ(scenario.provider().requests().size(), asked + 1);
        EXPECT_NE(scenario.provider().requests().back().body.find("selectme"), std::string::npos);

        // Nothing selected: no copy key, and the answer still comes.
        ASSERT_TRUE(scenario.waitPanelGone());
        ASSERT_TRUE(apptest::waitUntil([&] { return scenario.hasInputFocus(window); }));
        XSetSelectionOwner(x, XA_PRIMARY, None, CurrentTime);
        XSync(x, False);
        answerWith("second");
        ASSERT_TRUE(Scenario::key("super+shift+space"));
        ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
        ASSERT_TRUE(submit("again"));
        EXPECT_TRUE(apptest::waitUntil([&] { return received().find("second") != std::string::npos; })) << received();
        EXPECT_EQ(scenario.provider().requests().back().body.find("selectme"), std::string::npos);

        const std::string bytes = received();
        EXPECT_EQ(apptest::readFile(log).find("SIGINT"), std::string::npos);
        for (const char control : {'\x03', '\x0c', '\x16'})
            EXPECT_EQ(bytes.find(control), std::string::npos) << static_cast<int>(control);
        job.kill();
        job.waitForFinished(3000);
        ASSERT_TRUE(scenario.waitPanelGone());
    }
}

TEST_F(EndToEnd, ChatKeepsTheConversationInThePanelAndPastesNothing) {
    answerWith("A first answer.");
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("copy-text what the user had copied");
    const auto clipboardBefore = scenario.clipboard();
    ASSERT_TRUE(scenario.selectInOther("The context of the chat."));

    ASSERT_TRUE(Scenario::key("super+shift+c"));
    ASSERT_TRUE(scenario.waitPanelFocused()) << scenario.program().standardError();
    const int closedHeight = scenario.panels().front().height;
    ASSERT_TRUE(Scenario::type("first question"));
    ASSERT_TRUE(Scenario::key("Return"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1));
    // The panel grows with the question and its answer.
    ASSERT_TRUE(waitPanelSettledTallerThan(closedHeight));
    const int firstTurnHeight = scenario.panels().front().height;
    answerWith("A second answer.");
    ASSERT_TRUE(Scenario::type("second question"));
    ASSERT_TRUE(Scenario::key("Return"));
    ASSERT_TRUE(scenario.provider().waitForRequests(2));
    ASSERT_TRUE(waitPanelSettledTallerThan(firstTurnHeight)) << "the chat stays open after its answers";
    scenario.screenshot(scenario.panels().front(), "end-to-end-chat");

    // The second request carries the conversation so far.
    const auto body = nlohmann::json::parse(scenario.provider().requests()[1].body);
    std::vector<std::string> said;
    for (const auto& message : body["messages"]) said.push_back(message["role"].get<std::string>() + ": " +
                                                                 message["content"].get<std::string>());
    ASSERT_GE(said.size(), 4u) << body.dump();
    EXPECT_NE(said.front().find("The context of the chat."), std::string::npos) << said.front();
    EXPECT_EQ(std::vector<std::string>(said.end() - 3, said.end()),
              (std::vector<std::string>{"user: first question", "assistant: A first answer.", "user: second question"}));

    EXPECT_EQ(scenario.otherLine(), "The context of the chat.") << "a chat pastes nothing";
    ASSERT_TRUE(Scenario::key("Escape"));
    EXPECT_TRUE(scenario.waitPanelGone());
    EXPECT_EQ(scenario.otherLine(), "The context of the chat.");
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.clipboard() == clipboardBefore; }, 5s))
        << testing::PrintToString(scenario.clipboard());
}

TEST_F(EndToEnd, TwoHundredHotKeyPressesMixedWithEscapeNeverShowTwoPanels) {
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    ASSERT_TRUE(scenario.selectInOther("Pressed over and over."));
    std::size_t mostPanels = 0;
    const auto look = [&] { mostPanels = std::max(mostPanels, scenario.panels().size()); };
    const auto start = std::chrono::steady_clock::now();
    for (int press = 0; press < 200; ++press) {
        ASSERT_TRUE(Scenario::key(press % 5 == 4 ? "Escape" : "super+shift+space"));
        // About 20 s for the 200 presses, looking at the screen in between.
        const auto next = start + (press + 1) * 100ms;
        while (std::chrono::steady_clock::now() < next) {
            look();
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(scenario.program().running()) << "press " << press << ": " << scenario.program().ending() << "\n"
                                                  << scenario.program().standardError();
    }
    EXPECT_EQ(mostPanels, 1u) << "at most one panel at any time";
    // Whatever the last press left open closes with Escape; then nothing of
    // the program is left on screen.
    if (scenario.panelShown()) {
        apptest::waitUntil([&] { return scenario.programActive(); }, 2s);
        ASSERT_TRUE(Scenario::key("Escape"));
    }
    EXPECT_TRUE(scenario.waitPanelGone());
    EXPECT_TRUE(apptest::waitUntil([&] { return scenario.windows().empty(); })) << scenario.windows().size();
    EXPECT_TRUE(scenario.program().running());
    EXPECT_EQ(scenario.otherLine(), "Pressed over and over.") << "nothing was pasted";
}

TEST_F(EndToEnd, VoiceSendsWhatWasSaidAfterTheSilenceAndPastesTheAnswer) {
    if (!std::getenv("PULSE_SERVER") || !std::getenv("QUILLARY_TEST_MICROPHONE")) {
        if (std::getenv("QUILLARY_REQUIRE_DISPLAY")) FAIL() << "the voice scenario needs the private PulseAudio";
        GTEST_SKIP() << "no private PulseAudio (scripts/lib/pulse.sh starts one)";
    }
    scenario.settings()["silenceDuration"] = 1.0;
    answerWith("It is sunny today.");
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());

    ASSERT_TRUE(openPanelOver("The weather question.", "super+shift+v")) << scenario.program().standardError();
    // Speak once the program records from the microphone.
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return scenario.program().standardError().find("Started recording") != std::string::npos; }, 20s))
        << scenario.program().standardError();
    ASSERT_TRUE(apptest::waitUntil([] { return std::system("pactl list short source-outputs | grep -q .") == 0; }, 20s));
    speechtest::speakIntoMicrophone(speechtest::spokenSamples("what is the weather today", 0.5, 0.5));
    ASSERT_TRUE(apptest::waitUntil(
        [&] { return scenario.program().standardError().find("Detected audio above threshold") != std::string::npos; }));
    scenario.screenshot(scenario.panels().front(), "end-to-end-voice");
    // Then nothing more: the microphone is silent until the silence delay ends.
    speechtest::speakIntoMicrophone(speechtest::silenceSamples(3.0));

    ASSERT_TRUE(scenario.provider().waitForRequests(1, 30s)) << scenario.program().standardError();
    const auto body = nlohmann::json::parse(scenario.provider().requests()[0].body);
    EXPECT_EQ(body["messages"].back()["content"], "What is the weather today");
    EXPECT_TRUE(otherLineBecomes("It is sunny today.")) << scenario.otherLine();
    EXPECT_TRUE(scenario.waitPanelGone());
}

TEST_F(EndToEnd, ARefusedAndATimedOutRequestShowTheirSentenceAndTheNextPromptWorks) {
    scenario.provider().reply("POST", "/v1/chat/completions",
                              {401, kJson, Scenario::replyBody("openai-error-401.json")});
    ASSERT_TRUE(scenario.startProgram({"QUILLARY_PROVIDER_TIMEOUT_MS=1000"})) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    scenario.other().send("copy-text what the user had copied");
    const auto clipboardBefore = scenario.clipboard();

    // Refused with 401: the provider's sentence, nothing pasted.
    ASSERT_TRUE(openPanelOver("Kept through the errors."));
    ASSERT_TRUE(submit("fix this"));
    ASSERT_TRUE(scenario.provider().waitForRequests(1));
    ASSERT_TRUE(waitPanelSettledTallerThan(kInputRowHeight)) << "the panel stays with the error";
    scenario.screenshot(scenario.panels().front(), "end-to-end-error-401");
    EXPECT_EQ(scenario.otherLine(), "Kept through the errors.");
    // The next prompt works.
    answerWith("Fixed after the refusal.");
    ASSERT_TRUE(submit("try again"));
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.otherLine() == "Fixed after the refusal."; }, 10s))
        << scenario.otherLine();
    EXPECT_TRUE(scenario.waitPanelGone());

    // No data for longer than the time-out: the transport's sentence.
    scenario.provider().stall("POST", "/v1/chat/completions",
                              {200, kJson, Scenario::openAIAnswer("Fixed after the time-out.")});
    ASSERT_TRUE(openPanelOver("Kept through the time-out."));
    ASSERT_TRUE(submit("fix this"));
    ASSERT_TRUE(scenario.provider().waitForRequests(3));
    ASSERT_TRUE(waitPanelSettledTallerThan(kInputRowHeight));
    scenario.screenshot(scenario.panels().front(), "end-to-end-error-timeout");
    EXPECT_EQ(scenario.otherLine(), "Kept through the time-out.");
    scenario.provider().releaseStalls();
    ASSERT_TRUE(submit("try again"));
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.otherLine() == "Fixed after the time-out."; }, 10s))
        << scenario.otherLine();
    EXPECT_TRUE(scenario.waitPanelGone());
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.clipboard() == clipboardBefore; }, 5s));
    const auto history = waitForHistory(2);
    ASSERT_EQ(history.size(), 2u) << "only answers are recorded: " << history.dump();
}

TEST_F(EndToEnd, OllamaDownSaysSoAndWorksOnceItRuns) {
    // A port where nothing listens, and later the server there.
    int port = 0;
    {
        LoopbackServer gone;
        port = gone.port();
    }
    scenario.settings()["last_selected_model"] = "Llama 3.2";
    ASSERT_TRUE(scenario.startProgram({"QUILLARY_OLLAMA_URL=http://127.0.0.1:" + std::to_string(port)}))
        << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    ASSERT_TRUE(openPanelOver("Asked of a local model."));
    ASSERT_TRUE(submit("fix this"));
    ASSERT_TRUE(waitPanelSettledTallerThan(kInputRowHeight));
    scenario.screenshot(scenario.panels().front(), "end-to-end-error-ollama-down");
    EXPECT_EQ(scenario.otherLine(), "Asked of a local model.");

    LoopbackServer ollama(LoopbackServer::Connections::CloseAfterReply, port);
    ollama.reply("GET", "/api/version", {200, kJson, Scenario::replyBody("ollama-version-200.json")});
    ollama.reply("POST", "/api/chat", {200, kJson, Scenario::replyBody("ollama-chat-200.json")});
    ASSERT_TRUE(submit("try again"));
    EXPECT_TRUE(testsupport::runEventsUntil([&] { return scenario.otherLine() == "Hello! How are you today?"; }, 10s))
        << scenario.otherLine() << "\n" << scenario.program().standardError();
    ASSERT_EQ(ollama.requests().size(), 2u);
    EXPECT_EQ(ollama.requests()[1].path, "/api/chat");
}

TEST_F(EndToEnd, AKeyTypedInPreferencesWorksAtOnceAndIsKeptPrivatelyAcrossARestart) {
    scenario.settings().erase("openai_api_key");
    answerWith("Answered with the typed key.");
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());

    // Without a key the panel says so and sends nothing.
    ASSERT_TRUE(openPanelOver("Waiting for a key."));
    ASSERT_TRUE(submit("fix this"));
    ASSERT_TRUE(waitPanelSettledTallerThan(kInputRowHeight));
    scenario.screenshot(scenario.panels().front(), "end-to-end-error-no-key");
    EXPECT_TRUE(scenario.provider().requests().empty());
    EXPECT_EQ(scenario.otherLine(), "Waiting for a key.");
    ASSERT_TRUE(Scenario::key("Escape"));
    ASSERT_TRUE(scenario.waitPanelGone());

    // "Preferences..." from the tray, then the OpenAI key typed into its field.
    const auto settings = openPreferences();
    ASSERT_TRUE(settings) << scenario.program().standardError();
    ASSERT_TRUE(Scenario::click(settings->id, 275, 139));
    ASSERT_TRUE(Scenario::type("sk-typed-in-settings"));
    EXPECT_TRUE(storedBecomes("openai_api_key", [](const std::string& key) { return key == "sk-typed-in-settings"; }))
        << scenario.storedSettings().dump();

    // The key works at once.
    ASSERT_TRUE(openPanelOver("Waiting for a key."));
    ASSERT_TRUE(submit("fix this"));
    EXPECT_TRUE(otherLineBecomes("Answered with the typed key.")) << scenario.otherLine();
    ASSERT_EQ(scenario.provider().requests().size(), 1u);
    EXPECT_EQ(scenario.provider().requests()[0].header("Authorization"), "Bearer sk-typed-in-settings");

    // Each tab of the window, brought back from the tray (the History tab
    // with the answer just given).
    const auto again = openPreferences();
    ASSERT_TRUE(again);
    const std::vector<std::pair<int, std::string>> tabs{
        {50, "api-keys"}, {145, "models"}, {243, "shortcuts"}, {340, "history"}};
    for (const auto& [x, name] : tabs) {
        ASSERT_TRUE(Scenario::click(again->id, x, 14));
        scenario.screenshot(*again, "end-to-end-settings-" + name);
    }

    // Its terminal closed (SIGHUP), then restarted, the program still has it,
    // in a file only the user reads, in a folder only the user opens.
    ASSERT_TRUE(scenario.stopProgram(SIGHUP)) << scenario.program().ending() << "\n" << scenario.program().standardError();
    EXPECT_EQ(std::filesystem::status(scenario.settingsFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(scenario.configFolder()).permissions(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    answerWith("Answered after the restart.");
    ASSERT_TRUE(openPanelOver("Once more."));
    ASSERT_TRUE(submit("fix this"));
    EXPECT_TRUE(otherLineBecomes("Answered after the restart.")) << scenario.otherLine();
    ASSERT_EQ(scenario.provider().requests().size(), 2u);
    EXPECT_EQ(scenario.provider().requests()[1].header("Authorization"), "Bearer sk-typed-in-settings");
}

TEST_F(EndToEnd, AShortcutReRecordedInPreferencesWorksAtOnce) {
    answerWith("Opened with the new shortcut.");
    ASSERT_TRUE(scenario.startProgram()) << scenario.program().standardError();
    ASSERT_TRUE(scenario.startOtherApp());
    const std::string before = scenario.storedSettings().value("GlobalShortcuts_toggleQuillary", "");

    const auto settings = openPreferences();
    ASSERT_TRUE(settings) << scenario.program().standardError();
    // The Shortcuts tab, then the recorder of "Toggle Quillary Window".
    ASSERT_TRUE(Scenario::click(settings->id, 243, 14));
    ASSERT_TRUE(Scenario::click(settings->id, 470, 148));
    ASSERT_TRUE(Scenario::key("ctrl+alt+j"));
    ASSERT_TRUE(storedBecomes("GlobalShortcuts_toggleQuillary", [&](const std::string& value) { return value != before; }))
        << scenario.storedSettings().dump();
    scenario.screenshot(*settings, "end-to-end-settings-shortcut-recorded");

    // The old combination is let go, the new one opens the panel at once.
    ASSERT_TRUE(scenario.activateOther() && scenario.selectInOther("Opened anew."));
    ASSERT_TRUE(Scenario::key("super+shift+space"));
    EXPECT_FALSE(scenario.waitPanelFocused(1s)) << "the old shortcut no longer opens the panel";
    ASSERT_TRUE(openPanelOver("Opened anew.", "ctrl+alt+j")) << scenario.program().standardError();
    ASSERT_TRUE(submit("fix this"));
    EXPECT_TRUE(otherLineBecomes("Opened with the new shortcut.")) << scenario.otherLine();
}

}  // namespace
