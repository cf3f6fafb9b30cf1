// What a screen reader sees and can do, read through AT-SPI as a screen
// reader reads it, on a private accessibility bus.
#include "support/accessibility_bus.h"
#include "support/notify_fixture.h"
#include "support/wait.h"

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
    AccessibilityTest()
        : bus(display->name(), scratch.path())
    {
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

TEST_F(AccessibilityTest, ExposesAnAlertWithTheMessageAndTheButton)
{
    auto program = launchAccessible();
    const NotificationTree tree = waitForTree(*program);

    EXPECT_EQ(atspi_accessible_get_role(tree.window.get(), nullptr), ATSPI_ROLE_ALERT);
    EXPECT_EQ(nameOf(tree.window.get()), "Brevanto Notify");
    EXPECT_EQ(take(atspi_accessible_get_description(tree.window.get(), nullptr)),
              "Dit vester sluit zichzelf, er is geen actie nodig.");
    EXPECT_TRUE(hasState(tree.window.get(), ATSPI_STATE_SHOWING));

    EXPECT_EQ(nameOf(tree.message.get()), "Dit vester sluit zichzelf, er is geen actie nodig.");

    EXPECT_EQ(nameOf(tree.button.get()), "Annuleren");
    EXPECT_TRUE(hasState(tree.button.get(), ATSPI_STATE_FOCUSABLE));
    EXPECT_EQ(childrenOf(tree.window.get()).size(), 2U) << "more than the message and the button";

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

TEST_F(AccessibilityTest, ScreenReadersAreToldWhenTheAlertAppears)
{
    EventRecorder activations("window:activate");
    auto program = launchAccessible();
    const bool announced = waitUntil([&] {
        g_main_context_iteration(nullptr, FALSE);
        for (const auto &event : activations.seen) {
            if (event.pid == program->pid() && event.role == ATSPI_ROLE_ALERT && event.name == "Brevanto Notify") {
                return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(announced) << "no activation event from the alert";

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
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(program->isRunning());
    EXPECT_TRUE(x->isViewable(window));

    x->pressChord({keysym::Space});
    expectOrderlyExit(*program);
}

} // namespace
