#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a client asked of the window manager in WM_NORMAL_HINTS.
struct SizeHints {
    bool hasPosition = false; // USPosition or PPosition
    bool hasMinimum = false;
    bool hasMaximum = false;
    int minWidth = 0;
    int minHeight = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, row by row

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Empty when the two are the same pixel for pixel; otherwise how they differ.
std::string firstDifference(const Image &ours, const Image &theirs);

// Keysyms the tests type.
namespace keysym {
inline constexpr uint32_t Space = 0x0020;
inline constexpr uint32_t Tab = 0xff09;
inline constexpr uint32_t Return = 0xff0d;
inline constexpr uint32_t Escape = 0xff1b;
inline constexpr uint32_t KeypadEnter = 0xff8d;
inline constexpr uint32_t F4 = 0xffc1;
inline constexpr uint32_t ShiftLeft = 0xffe1;
inline constexpr uint32_t AltLeft = 0xffe9;
} // namespace keysym

// A test's own connection to a virtual X display: finds windows, reads their
// properties and pixels, and types and clicks through XTest.
class XClient
{
  public:
    explicit XClient(const std::string &display);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    bool hasWindowManager();
    // Whether the window the window manager names as its own still exists.
    bool windowManagersCheckWindowExists();
    // Stands in for a window manager that hangs: a live check window and a
    // list of what it supports (frame extents requests among them), on a
    // display whose real window manager is gone; it never answers.
    void pretendToBeAWindowManagerThatNeverAnswers();
    // Whether the window manager has come as far as publishing its list of
    // managed windows (empty at first): openbox announces itself
    // (_NET_SUPPORTING_WM_CHECK) long before that, while it still loads its
    // configuration and theme.
    bool windowManagerListsItsWindows();
    // Whether the window manager's event loop runs: it answers a request for
    // the frame a window would get (asked again each call) within a moment.
    bool windowManagerAnswersRequests();

    // Whether some client owns the selection, such as a settings daemon's
    // _XSETTINGS_S0.
    bool selectionHasOwner(const std::string &selection);
    // Publishes a text as another program on the display would: a window of
    // this client's carries it in PROPERTY (type STRING) and owns SELECTION,
    // for as long as this client stays connected. Throws if the selection
    // did not become ours.
    void publishOnSelection(const std::string &selection, const std::string &property, const std::string &text);
    // Sets a property of type STRING on the root window, as any client can.
    void setRootProperty(const std::string &property, const std::string &text);

    // The process a window says it belongs to (_NET_WM_PID).
    std::optional<pid_t> pidOf(xcb_window_t window);
    // Managed top-level windows (the window manager's client list) of a process.
    std::vector<xcb_window_t> windowsOf(pid_t pid);
    std::optional<xcb_window_t> activeWindow();
    bool isViewable(xcb_window_t window);
    std::string title(xcb_window_t window);
    Rect geometry(xcb_window_t window);                      // inner size, position on the root
    std::vector<uint32_t> frameExtents(xcb_window_t window); // left, right, top, bottom
    SizeHints sizeHints(xcb_window_t window);
    std::vector<std::string> states(xcb_window_t window); // _NET_WM_STATE atom names
    Image capture(xcb_window_t window);

    void requestResize(xcb_window_t window, int width, int height);
    void requestClose(xcb_window_t window); // _NET_CLOSE_WINDOW, through the window manager
    // _NET_ACTIVE_WINDOW, as a taskbar asks for it when the user picks a window.
    void requestActivate(xcb_window_t window);
    // A small window of this client's own in the screen's bottom right
    // corner, for the window manager to manage and focus: another
    // application's window, away from the notification.
    xcb_window_t showPlainWindow();
    // Whether the window manager lists the window among those it manages.
    bool isManaged(xcb_window_t window);

    // Turns access control on for local connections: from now on the server
    // refuses new clients, while this one stays connected.
    void refuseNewLocalClients();
    // The X server's clients that a process opened (X-Resource reports the
    // pid of every local client), and the windows on the root, managed or
    // not, that carry its _NET_WM_PID.
    int clientCountOf(pid_t pid);
    // The pids of every local client the server has.
    std::vector<pid_t> clientPids();
    std::vector<xcb_window_t> rootWindowsOf(pid_t pid);

    // What a failed wait should report: the window manager's clients with
    // their pids, titles and map state, and which one is active.
    std::string describeWindows();

    void movePointer(int rootX, int rootY);
    void click(int rootX, int rootY);
    // Presses the keys in order, then releases them in reverse: a chord such as
    // {AltLeft, F4}, or a single key.
    void pressChord(const std::vector<uint32_t> &keysyms);
    // Holds a key down, and lets it go.
    void holdKey(uint32_t keysym);
    void releaseKey(uint32_t keysym);

  private:
    void sendToWindowManager(xcb_window_t window, const std::string &messageType, uint32_t first, uint32_t second);
    xcb_atom_t atom(const std::string &name);
    std::string atomName(xcb_atom_t atom);
    std::vector<uint32_t> cardinals(xcb_window_t window, const std::string &name, xcb_atom_t type);
    xcb_keycode_t keycodeFor(uint32_t keysym);
    void fakeInput(uint8_t type, uint8_t detail, int rootX = 0, int rootY = 0);

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t probe = XCB_WINDOW_NONE; // never mapped
};
