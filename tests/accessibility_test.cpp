// What a screen reader sees and can do, read through AT-SPI as a screen
// reader reads it, on a private accessibility bus.
#include "support/accessibility_bus.h"
#include "support/notify_fixture.h"
#include "support/screen_reader.h"
#include "support/wait.h"

#include <algorithm>
#include <atspi/atspi.h>

#include <memory>
#include <thread>

namespace {

struct GObjectUnref {
    void operator()(void *object) const { g_object_unref(object); }
};
using Accessible = std::unique_ptr<AtspiAccessible, GObjectUnref>;

std::string take(gchar *value)
{
    std::string result = value != nullptr ? value : "";
    g_free(value);
    return result;
}

std::string nameOf(AtspiAccessible *node)
{
    return take(atspi_accessible_get_name(node, nullptr));
}

std::vector<Accessible> childrenOf(AtspiAccessible *node)
{
    std::vector<Accessible> children;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, nullptr)) {
            children.emplace_back(child);
        }
    }
    return children;
}

Accessible childWithRole(AtspiAccessible *node, AtspiRole role)
{
    for (auto &child : childrenOf(node)) {
        if (atspi_accessible_get_role(child.get(), nullptr) == role) {
            return std::move(child);
        }
    }
    return nullptr;
}

bool hasState(AtspiAccessible *node, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(node);
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}

// The accessible objects of one running notification.
struct NotificationTree {
    Accessible application;
    Accessible window;
    Accessible message;
    Accessible button;
};

// Events of one kind from one process, gathered while GLib's loop runs.
class EventRecorder
{
  public:
    explicit EventRecorder(const char *eventType)
        : listener(atspi_event_listener_new(&EventRecorder::record, this, nullptr))
    {
        atspi_event_listener_register(listener, eventType, nullptr);
    }
    ~EventRecorder()
    {
        atspi_event_listener_deregister(listener, type.c_str(), nullptr);
        g_object_unref(listener);
    }
    EventRecorder(const EventRecorder &) = delete;
    EventRecorder &operator=(const EventRecorder &) = delete;

    struct Seen {
        pid_t pid;
        AtspiRole role;
        std::string name;
    };
    std::vector<Seen> seen;

  private:
    static void record(AtspiEvent *event, void *self)
    {
        auto *recorder = static_cast<EventRecorder *>(self);
        recorder->seen.push_back({static_cast<pid_t>(atspi_accessible_get_process_id(event->source, nullptr)),
                                  atspi_accessible_get_role(event->source, nullptr), nameOf(event->source)});
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    AtspiEventListener *listener;
    std::string type = "window:activate";
};

class AccessibilityTest : public NotifyTest
{
  protected:
    explicit AccessibilityTest(WindowManager windowManager = WindowManager::FocusingNewWindows)
        : NotifyTest(windowManager)
        , bus(display->name(), scratch.path())
    {
    }

    // Our processes on the accessibility bus: one per process, or a toolkit
    // inside it registered a second one.
    int applicationsOf(pid_t pid)
    {
        int count = 0;
        Accessible desktop(atspi_get_desktop(0));
        for (auto &application : childrenOf(desktop.get())) {
            count += static_cast<pid_t>(atspi_accessible_get_process_id(application.get(), nullptr)) == pid ? 1 : 0;
        }
        return count;
    }

    // Whether a process has a top-level accessible in the active state.
    bool activeAccessibleWindowOf(pid_t pid)
    {
        Accessible desktop(atspi_get_desktop(0));
        for (auto &application : childrenOf(desktop.get())) {
            if (static_cast<pid_t>(atspi_accessible_get_process_id(application.get(), nullptr)) != pid) {
                continue;
            }
            for (auto &window : childrenOf(application.get())) {
                if (hasState(window.get(), ATSPI_STATE_ACTIVE)) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<ChildProcess> launchAccessible()
    {
        Environment environment = programEnvironment();
        for (const auto &[name, value] : bus.clientEnvironment()) {
            environment[name] = value;
        }
        return launch({}, environment);
    }

    // Waits until the process's application, window, label and button are
    // all on the accessibility bus.
    NotificationTree waitForTree(ChildProcess &program)
    {
        NotificationTree tree;
        waitUntil([&] {
            g_main_context_iteration(nullptr, FALSE);
            Accessible desktop(atspi_get_desktop(0));
            for (auto &application : childrenOf(desktop.get())) {
                if (static_cast<pid_t>(atspi_accessible_get_process_id(application.get(), nullptr)) != program.pid()) {
                    continue;
                }
                auto windows = childrenOf(application.get());
                if (windows.size() != 1) {
                    return false;
                }
                tree.message = childWithRole(windows.front().get(), ATSPI_ROLE_LABEL);
                tree.button = childWithRole(windows.front().get(), ATSPI_ROLE_PUSH_BUTTON);
                tree.window = std::move(windows.front());
                tree.application = std::move(application);
                return tree.message && tree.button;
            }
            return false;
        });
        if (!tree.button) {
            throw std::runtime_error("the notification never appeared on the accessibility bus");
        }
        return tree;
    }

    AccessibilityBus bus;
};

TEST_F(AccessibilityTest, ExposesANotificationWithTheMessageAndTheButton)
{
    auto program = launchAccessible();
    const NotificationTree tree = waitForTree(*program);

    EXPECT_EQ(atspi_accessible_get_role(tree.window.get(), nullptr), ATSPI_ROLE_NOTIFICATION);
    EXPECT_EQ(nameOf(tree.window.get()), "Brevanto Notify");
    // The label carries the message; a description too would be read twice.
    EXPECT_EQ(take(atspi_accessible_get_description(tree.window.get(), nullptr)), "");
    EXPECT_TRUE(hasState(tree.window.get(), ATSPI_STATE_SHOWING));

    EXPECT_EQ(nameOf(tree.message.get()), "Dit vester sluit zichzelf, er is geen actie nodig.");

    EXPECT_EQ(nameOf(tree.button.get()), "Annuleren");
    EXPECT_TRUE(hasState(tree.button.get(), ATSPI_STATE_FOCUSABLE));
    EXPECT_EQ(childrenOf(tree.window.get()).size(), 2U) << "more than the message and the button";
    EXPECT_EQ(applicationsOf(program->pid()), 1);

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

TEST_F(AccessibilityTest, ThePressActionEndsTheProgramLikeAClick)
{
    auto program = launchAccessible();
    const NotificationTree tree = waitForTree(*program);

    AtspiAction *action = atspi_accessible_get_action_iface(tree.button.get());
    ASSERT_NE(action, nullptr);
    int press = -1;
    for (int i = 0; i < atspi_action_get_n_actions(action, nullptr); ++i) {
        if (take(atspi_action_get_action_name(action, i, nullptr)) == "Press") {
            press = i;
        }
    }
    ASSERT_GE(press, 0) << "the button has no Press action";
    atspi_action_do_action(action, press, nullptr);
    g_object_unref(action);

    expectOrderlyExit(*program);
}

TEST_F(AccessibilityTest, ScreenReadersAreToldWhenTheWindowIsActivated)
{
    EventRecorder activations("window:activate");
    auto program = launchAccessible();
    const bool announced = waitUntil([&] {
        g_main_context_iteration(nullptr, FALSE);
        for (const auto &event : activations.seen) {
            if (event.pid == program->pid() && event.role == ATSPI_ROLE_NOTIFICATION &&
                event.name == "Brevanto Notify") {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(announced) << "no activation event from the notification";

    program->sendSignal(SIGTERM);
    expectOrderlyExit(*program);
}

TEST_F(AccessibilityTest, KeyboardRulesHoldWithAccessibilityOn)
{
    auto program = launchAccessible();
    const xcb_window_t window = waitForWindow(*program);
    const NotificationTree tree = waitForTree(*program);
    EXPECT_FALSE(hasState(tree.button.get(), ATSPI_STATE_FOCUSED)) << "the button has focus on arrival";

    for (const uint32_t key : {keysym::Space, keysym::Return, keysym::KeypadEnter, keysym::Escape}) {
        x->pressChord({key});
    }
    x->pressChord({keysym::Tab});
    EXPECT_TRUE(waitUntil([&] { return hasState(tree.button.get(), ATSPI_STATE_FOCUSED); }))
        << "Tab did not focus the button";
    for (const uint32_t key : {keysym::Return, keysym::KeypadEnter, keysym::Escape}) {
        x->pressChord({key});
    }
    // With assistive technology on, Qt hands each key to the accessibility
    // registry first and handles it when the answer comes, in order: the
    // button shows pressed under a held Space only once the keys before it
    // were handled, and none of them ended the program.
    const Image focused = settledCapture(window);
    x->holdKey(keysym::Space);
    settledCapture(window, [&](const Image &image) { return image.pixels != focused.pixels; });
    ASSERT_TRUE(program->isRunning());
    EXPECT_TRUE(x->isViewable(window));

    x->releaseKey(keysym::Space);
    expectOrderlyExit(*program);
}

// What a blind user hears, from the real screen reader: the notification is
// announced once when it appears, whether the window manager gives it the
// focus or another application keeps it, on a bare display and inside
// desktops whose platform theme loads GTK into the process.
struct HearingCase {
    const char *name;
    WindowManager windowManager;
    const char *desktop;                 // XDG_CURRENT_DESKTOP, or nullptr for none
    bool windowManagerDies = false;      // killed before the window comes, leaving its hints behind
    bool anotherHangsInItsPlace = false; // and a client stands in for it that never answers
    // Written into the root window's AT_SPI_BUS by another client once the
    // screen reader runs, over what the accessibility bus launcher put there.
    const char *junkOnTheRoot = nullptr;
};

void PrintTo(const HearingCase &row, std::ostream *out)
{
    *out << row.name;
}

const std::string kMessage = "Dit vester sluit zichzelf, er is geen actie nodig.";
// The focused button, its name and role as each Orca says them: "Annuleren
// push button." (Orca 43, Debian 12), "Annuleren button." (Orca 48, Debian
// 13), "Annuleren button" (Orca 51, Debian testing).
const std::vector<std::string> kButtonFocused = {"Annuleren push button", "Annuleren button"};

// How many of the screen reader's utterances contain the fragment.
size_t count(const std::vector<std::string> &said, const std::string &fragment)
{
    size_t found = 0;
    for (const auto &line : said) {
        found += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return found;
}

class HearingTest : public AccessibilityTest, public ::testing::WithParamInterface<HearingCase>
{
  protected:
    HearingTest()
        : AccessibilityTest(GetParam().windowManager)
    {
    }

    // The desktop session the screen reader and the applications share.
    Environment session() const
    {
        Environment environment = bus.sessionEnvironment();
        environment["DISPLAY"] = display->name();
        environment["XDG_RUNTIME_DIR"] = (scratch.path() / "runtime").string();
        return environment;
    }

    // Another application's accessible window with the focus: the one a
    // script's notification appears behind.
    std::unique_ptr<ChildProcess> focusAnotherApplication(xcb_window_t &window)
    {
        Environment environment = session();
        environment["PATH"] = "/usr/bin:/bin";
        environment["HOME"] = (scratch.path() / "home").string();
        auto other = std::make_unique<ChildProcess>(
            std::vector<std::string>{findProgram("zenity"), "--entry", "--text=Another application"}, environment,
            scratch.path() / "work", scratch.path());
        window = waitForMappedWindow(*other);
        x->requestActivate(window);
        if (!waitUntil([&] { return x->activeWindow() == window; })) {
            throw std::runtime_error("the other application never got the focus\n" + describeSituation(*other));
        }
        // As for a screen reader started on a desktop in use: the focused
        // window is on the accessibility bus and says it is active, which is
        // what a starting screen reader looks for to present it.
        if (!waitUntil([&] { return activeAccessibleWindowOf(other->pid()); })) {
            throw std::runtime_error("the other application never showed an active window on the accessibility bus\n" +
                                     describeSituation(*other));
        }
        return other;
    }
};

TEST_P(HearingTest, OrcaAnnouncesTheNotificationOnce)
{
    const HearingCase &row = GetParam();
    const bool focusedOnArrival = row.windowManager == WindowManager::FocusingNewWindows;
    xcb_window_t otherWindow = XCB_WINDOW_NONE;
    std::unique_ptr<ChildProcess> otherApplication;
    if (!focusedOnArrival) {
        otherApplication = focusAnotherApplication(otherWindow);
    }
    ScreenReader orca(session(), scratch.path());
    if (!focusedOnArrival) {
        // A screen reader the user runs has long presented the window they
        // work in; Orca 48 drops what a new application sends while it is
        // still busy with that at its start.
        ASSERT_TRUE(orca.waitForUtterance("Another application")) << orca.describe();
    }

    Environment environment = programEnvironment();
    for (const auto &[name, value] : session()) {
        environment[name] = value;
    }
    if (row.desktop != nullptr) {
        environment["XDG_CURRENT_DESKTOP"] = row.desktop;
    }
    if (row.junkOnTheRoot != nullptr) {
        x->setRootProperty("AT_SPI_BUS", row.junkOnTheRoot);
    }
    if (row.windowManagerDies) {
        display->killWindowManager();
        ASSERT_TRUE(waitUntil([&] { return !x->windowManagersCheckWindowExists(); }))
            << "the dead window manager's check window is still there";
        if (row.anotherHangsInItsPlace) {
            x->pretendToBeAWindowManagerThatNeverAnswers();
        }
    }
    auto program = launch({}, environment);
    ASSERT_TRUE(orca.waitForUtterance(kMessage)) << orca.describe() << "\n" << describeSituation(*program);
    EXPECT_EQ(applicationsOf(program->pid()), 1) << "a second application of ours on the accessibility bus";
    if (row.windowManagerDies) {
        // Nobody manages, activates or gives it the keyboard now: shown and
        // heard once, it ends as a script ends it.
        EXPECT_TRUE(waitUntil([&] {
            const auto windows = x->rootWindowsOf(program->pid());
            return std::any_of(windows.begin(), windows.end(), [&](xcb_window_t w) { return x->isViewable(w); });
        })) << describeSituation(*program);
        EXPECT_EQ(count(orca.utterances(), kMessage), 1u) << orca.describe();
        program->sendSignal(SIGTERM);
        expectOrderlyExit(*program);
        return;
    }

    size_t announcements = 1;
    if (focusedOnArrival) {
        waitForWindow(*program);
    } else {
        const xcb_window_t window = waitForMappedWindow(*program);
        EXPECT_EQ(x->activeWindow(), otherWindow) << "the notification took the focus";
        // Picked from a taskbar, the window is activated and presented
        // again: after anything queued before, so a repeated announcement
        // would show here. (Not by a click: Orca takes a clicked window as
        // active before its activation arrives, and then stays silent.)
        x->requestActivate(window);
        announcements = 2;
        ASSERT_TRUE(orca.waitForUtterance(kMessage, 2)) << orca.describe();
    }
    x->pressChord({keysym::Tab});
    ASSERT_TRUE(orca.waitForUtterance(kButtonFocused)) << orca.describe();

    const auto said = orca.utterances();
    EXPECT_EQ(count(said, "Brevanto Notify"), announcements) << orca.describe();
    EXPECT_EQ(count(said, kMessage), announcements) << orca.describe();

    x->pressChord({keysym::Space});
    expectOrderlyExit(*program);
}

INSTANTIATE_TEST_SUITE_P(
    FocusedOrNot, HearingTest,
    ::testing::Values(HearingCase{"FocusedOnABareDisplay", WindowManager::FocusingNewWindows, nullptr},
                      HearingCase{"FocusedOnGnome", WindowManager::FocusingNewWindows, "GNOME"},
                      HearingCase{"FocusedOnXfce", WindowManager::FocusingNewWindows, "XFCE"},
                      HearingCase{"BehindAnotherWindowOnABareDisplay", WindowManager::LeavingFocusAlone, nullptr},
                      HearingCase{"BehindAnotherWindowOnGnome", WindowManager::LeavingFocusAlone, "GNOME"},
                      HearingCase{"AfterTheWindowManagerDied", WindowManager::LeavingFocusAlone, nullptr, true},
                      HearingCase{"WithAWindowManagerThatHangs", WindowManager::LeavingFocusAlone, nullptr, true, true},
                      HearingCase{"WithJunkInTheRootsAccessibilityBus", WindowManager::FocusingNewWindows, nullptr,
                                  false, false, "unix:path=/nonexistent/bus"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A session whose programs are given no bus address (ssh -X, startx without
// a user bus): the first D-Bus client there autolaunched a bus and published
// it on the display, and the screen reader uses that one. The notification
// joins it rather than launching a bus of its own, and is heard.
class HearingWithoutASessionBusTest : public NotifyTest
{
};

TEST_F(HearingWithoutASessionBusTest, OrcaAnnouncesTheNotificationOnce)
{
    PublishedSessionBus published(display->name(), scratch.path());
    ScreenReader orca({{"DISPLAY", display->name()}, {"XDG_RUNTIME_DIR", (scratch.path() / "runtime").string()}},
                      scratch.path());

    auto program = launch();
    ASSERT_TRUE(orca.waitForUtterance(kMessage)) << orca.describe() << "\n" << describeSituation(*program);
    waitForWindow(*program);
    x->pressChord({keysym::Tab});
    ASSERT_TRUE(orca.waitForUtterance(kButtonFocused)) << orca.describe();

    const auto said = orca.utterances();
    EXPECT_EQ(count(said, "Brevanto Notify"), 1U) << orca.describe();
    EXPECT_EQ(count(said, kMessage), 1U) << orca.describe();

    x->pressChord({keysym::Space});
    expectOrderlyExit(*program);
}

} // namespace
