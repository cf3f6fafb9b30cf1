// Measures how fast brevanto-notify and the installed stock message-box tools
// show their window, what they cost while up, and how fast they end, inside a
// desktop session for each desktop, with assistive technology off and on.
// See ./scripts/bench.
#include "chart.h"
#include "contenders.h"
#include "desktop_session.h"
#include "probe.h"
#include "report.h"
#include "slow_link.h"
#include "stuck_exit.h"
#include "support/desktops.h"
#include "support/virtual_display.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>

#ifndef BREVANTO_NOTIFY_PATH
#error "BREVANTO_NOTIFY_PATH must name the program to measure"
#endif

namespace {

// Starts with the defaults that hold when an option is left out. An empty set of programs,
// desktops or accessibility states means no restriction, not nothing to measure, and an empty font
// path means the machine's fonts alone.
struct Options {
    int rounds = 9;
    int idleSeconds = 2;
    std::set<std::string> only;
    std::set<std::string> desktops;
    std::set<bool> accessibility;
    bool sessionBus = true;
    std::filesystem::path extraFonts;
    int roundTripMs = 0; // when set, count round trips instead
    std::filesystem::path output = "build/bench";
    std::string program = BREVANTO_NOTIFY_PATH;
};

// A bad value gets a clear message and status 2, never an uncaught exception.
bool parseOptions(const QStringList &arguments, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Measures brevanto-notify against the stock message-box tools.");
    parser.addHelpOption();
    const QCommandLineOption rounds("rounds", "Measured rounds (default 9).", "N", "9");
    const QCommandLineOption idleSeconds("idle-seconds", "Seconds of idle CPU measured (default 2).", "S", "2");
    const QCommandLineOption only("only", "Measure only this program; may be repeated.", "PROGRAM");
    const QCommandLineOption desktop("desktop", "Measure only this desktop: bare, GNOME, XFCE or KDE; may be repeated.",
                                     "NAME");
    const QCommandLineOption accessibility(
        "accessibility", "Measure only with assistive technology off or on; may be repeated.", "off|on");
    const QCommandLineOption sessionBus("session-bus",
                                        "present (default), or absent: programs get no bus address, as over ssh -X.",
                                        "present|absent", "present");
    const QCommandLineOption fonts("fonts",
                                   "Also give every program the fonts under DIR, as a desktop installs them "
                                   "(./scripts/bench --desktop-fonts fetches GNOME's and KDE's).",
                                   "DIR");
    const QCommandLineOption roundTrip("round-trip-ms",
                                       "Instead, count the round trips each program waits for before its first "
                                       "frame: bare desktop, assistive technology off, through a link with this "
                                       "round trip and through one without delay.",
                                       "MS");
    const QCommandLineOption output("output", "Where results.csv and results.png go.", "DIR", "build/bench");
    const QCommandLineOption program("program", "The brevanto-notify to measure.", "PATH", BREVANTO_NOTIFY_PATH);
    parser.addOptions(
        {rounds, idleSeconds, only, desktop, accessibility, sessionBus, fonts, roundTrip, output, program});
    // parse() only reports an error, whereas process() would end the program by itself; that
    // leaves the choice of message and status here.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "brevanto-bench: %s\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return false;
    }
    // parse() does not act on --help either, so it is handled here, before anything has been
    // started.
    if (parser.isSet("help")) {
        std::printf("%s", qPrintable(parser.helpText()));
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "brevanto-bench: unexpected argument \"%s\"\n",
                     qPrintable(parser.positionalArguments().first()));
        return false;
    }
    // toInt clears the flag for empty text, a fraction, trailing letters and a number too large
    // for an int. The target is written only after both tests, so a rejected value leaves the
    // default in place.
    const auto wholeNumber = [&](const QCommandLineOption &option, int minimum, int &into) {
        bool valid = false;
        const int value = parser.value(option).toInt(&valid);
        if (!valid || value < minimum) {
            std::fprintf(stderr, "brevanto-bench: --%s takes a whole number of at least %d, not \"%s\"\n",
                         qPrintable(option.names().first()), minimum, qPrintable(parser.value(option)));
            return false;
        }
        into = value;
        return true;
    };
    // The round trip is checked only when given: its default is empty text, which would be
    // rejected, and the 0 left in the options selects the ordinary run. The chain stops at the
    // first bad value, so one message is printed.
    if (!wholeNumber(rounds, 1, options.rounds) || !wholeNumber(idleSeconds, 0, options.idleSeconds) ||
        (parser.isSet(roundTrip) && !wholeNumber(roundTrip, 1, options.roundTripMs))) {
        return false;
    }
    for (const QString &name : parser.values(only)) {
        options.only.insert(name.toStdString());
    }
    for (const QString &name : parser.values(desktop)) {
        // Names are compared exactly, capitals included. An unknown one let through would match no
        // desktop in settingsFor and leave a run without settings.
        const bool known = std::any_of(desktops().begin(), desktops().end(),
                                       [&](const Desktop &candidate) { return candidate.name == name.toStdString(); });
        if (!known) {
            std::fprintf(stderr, "brevanto-bench: --desktop takes bare, GNOME, XFCE or KDE, not \"%s\"\n",
                         qPrintable(name));
            return false;
        }
        options.desktops.insert(name.toStdString());
    }
    for (const QString &state : parser.values(accessibility)) {
        if (state != "off" && state != "on") {
            std::fprintf(stderr, "brevanto-bench: --accessibility takes off or on, not \"%s\"\n", qPrintable(state));
            return false;
        }
        // Giving both states fills the set with both, which measures the same as giving neither.
        options.accessibility.insert(state == "on");
    }
    if (parser.value(sessionBus) != "present" && parser.value(sessionBus) != "absent") {
        std::fprintf(stderr, "brevanto-bench: --session-bus takes present or absent, not \"%s\"\n",
                     qPrintable(parser.value(sessionBus)));
        return false;
    }
    options.sessionBus = parser.value(sessionBus) == "present";
    if (parser.isSet(fonts)) {
        // Made absolute because the path is written into a configuration file that other processes
        // read, whatever their working directory.
        options.extraFonts = std::filesystem::absolute(parser.value(fonts).toStdString());
        if (!std::filesystem::is_directory(options.extraFonts)) {
            std::fprintf(stderr, "brevanto-bench: --fonts takes a directory, not \"%s\"\n",
                         qPrintable(parser.value(fonts)));
            return false;
        }
    }
    options.output = parser.value(output).toStdString();
    options.program = parser.value(program).toStdString();
    return true;
}

// The one thing the signal handler touches, in the type the language allows a handler to write.
// The measuring loops poll it before each start, and it is never reset, so one signal ends the
// whole run.
volatile std::sig_atomic_t stopRequested = 0;

// SIGINT or SIGTERM ends the run between two starts, so that every display
// and session is stopped, the accessibility bus's own daemon with them.
void stopBetweenStarts()
{
    // The zeroed structure leaves SA_RESTART off, so a system call that is waiting when the signal
    // comes can return early with EINTR.
    struct sigaction action = {};
    action.sa_handler = [](int) { stopRequested = 1; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interrupted()
{
    std::fprintf(stderr, "brevanto-bench: interrupted; no report\n");
    // 128 plus 2, the number of SIGINT, as shells report it; a run ended by SIGTERM returns the
    // same.
    return 130;
}

// One display per accessibility state: the accessibility bus announces
// itself on the display's root window, so two sessions cannot share one.
// No window manager: each program's own start-up is measured, not openbox's.
struct Session {
    bool assistiveTechnology;
    // Declared before the bus because members are destroyed in reverse: the bus and its launcher
    // stop while their display still exists.
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<DesktopSession> bus;
};

std::vector<Session> startSessions(const Options &options, const std::filesystem::path &scratch)
{
    std::vector<Session> sessions;
    for (const bool assistiveTechnology : {false, true}) {
        // Skipping happens before anything is started, so a state that was not asked for costs no
        // display and no bus.
        if (!options.accessibility.empty() && !options.accessibility.count(assistiveTechnology)) {
            continue;
        }
        const auto directory = scratch / (assistiveTechnology ? "session-at-on" : "session-plain");
        std::filesystem::create_directories(directory);
        // Built in two steps, since the bus launcher needs the name of a display that is already
        // running.
        Session session{assistiveTechnology,
                        std::make_unique<VirtualDisplay>(directory, kDefaultScreen, WindowManager::None), nullptr};
        session.bus = std::make_unique<DesktopSession>(session.display->name(), directory / "bus", assistiveTechnology);
        sessions.push_back(std::move(session));
    }
    return sessions;
}

// A fontconfig configuration: the machine's, plus the fonts under the
// directory. Its cache is built here, once, as a package's installation
// builds it, so that no measured start pays for it. Returns the file.
std::filesystem::path configureExtraFonts(const std::filesystem::path &fonts, const std::filesystem::path &scratch)
{
    const auto configuration = scratch / "fonts.conf";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before fc-cache reads it.
    std::ofstream(configuration)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n  <cachedir>" << (scratch / "font-cache").string()
        << "</cachedir>\n  <include>/etc/fonts/fonts.conf</include>\n  <dir>" << fonts.string()
        << "</dir>\n</fontconfig>\n";
    // fc-cache gets the same FONTCONFIG_FILE as the measured programs will, so it fills the cache
    // directory they look in, inside the scratch directory and not the user's own.
    ChildProcess cache(
        {findProgram("fc-cache")},
        {{"PATH", "/usr/bin:/bin"}, {"FONTCONFIG_FILE", configuration.string()}, {"HOME", (scratch / "home").string()}},
        scratch, scratch);
    const auto status = cache.waitForExit(std::chrono::minutes(10));
    // An empty status, an abnormal end and a code other than 0 all count as failure. Carrying on
    // would let the first measured programs build the cache and pay for it in their figures.
    if (!status || !status->exitedNormally || status->code != 0) {
        throw std::runtime_error("fc-cache could not build the cache for " + fonts.string() + ": " +
                                 cache.standardError());
    }
    return configuration;
}

// One desktop in one session: what a program started there sees.
struct Setting {
    // Borrowed pointers: the vector of sessions must not grow, shrink or go away while settings
    // made from it are in use. The desktop points into the static table and has no such limit.
    const Session *session;
    const Desktop *desktop;
    ProbeSettings probe;
};

std::vector<Setting> settingsFor(const std::vector<Session> &sessions, const Options &options,
                                 const std::filesystem::path &scratch)
{
    std::vector<Setting> settings;
    // Done once ahead of the loops, so that every setting shares one configuration and one cache.
    const std::filesystem::path fontConfiguration =
        options.extraFonts.empty() ? std::filesystem::path() : configureExtraFonts(options.extraFonts, scratch);
    for (const auto &session : sessions) {
        for (const auto &desktop : desktops()) {
            if (!options.desktops.empty() && !options.desktops.count(desktop.name)) {
                continue;
            }
            ProbeSettings probe;
            probe.display = session.display->name();
            probe.scratch = scratch;
            probe.idlePeriod = std::chrono::seconds(options.idleSeconds);
            // Written out here and not copied from the caller's environment, so the user's own
            // variables do not slip into the settings. HOME and XDG_RUNTIME_DIR point into the
            // scratch directory, where measure has created both.
            probe.environment = {{"PATH", "/usr/bin:/bin"},
                                 {"HOME", (scratch / "home").string()},
                                 {"XDG_RUNTIME_DIR", (scratch / "runtime").string()},
                                 {"LANG", "C.UTF-8"}};
            // With the bus absent only the address is withheld; the session's bus runs all the
            // same.
            if (options.sessionBus) {
                probe.environment["DBUS_SESSION_BUS_ADDRESS"] = session.bus->busAddress();
            }
            // A sanitizer build of the program reads its settings (the
            // suppressions of the toolkit's own leaks) from these.
            for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
                // A variable that is not set stays out altogether, which is not the same as
                // passing it empty.
                if (const char *value = std::getenv(name)) {
                    probe.environment[name] = value;
                }
            }
            if (!fontConfiguration.empty()) {
                probe.environment["FONTCONFIG_FILE"] = fontConfiguration.string();
            }
            // insert keeps a key that is already there, so a desktop can add variables but not
            // replace one set above.
            probe.environment.insert(desktop.variables.begin(), desktop.variables.end());
            settings.push_back({&session, &desktop, probe});
        }
    }
    return settings;
}

void printPlan(const Options &options, const std::vector<Session> &sessions, const std::vector<Setting> &settings,
               const std::vector<std::string> &programs)
{
    std::printf("%d rounds, %d s idle; desktops:", options.rounds, options.idleSeconds);
    for (const auto &setting : settings) {
        // Each desktop occurs once per session, so listing those of the first session names each
        // one once. There is always a first session, because the filter can hold only off, on or
        // nothing.
        if (setting.session == &sessions.front()) {
            std::printf(" %s", setting.desktop->name.c_str());
        }
    }
    std::printf("; assistive technology:");
    for (const auto &session : sessions) {
        std::printf(" %s (display %s)", session.assistiveTechnology ? "on" : "off", session.display->name().c_str());
    }
    std::printf("; session bus: %s; fonts: the machine's%s%s; programs:", options.sessionBus ? "present" : "absent",
                options.extraFonts.empty() ? "" : " and ", options.extraFonts.c_str());
    for (const auto &program : programs) {
        std::printf(" %s", program.c_str());
    }
    std::printf("\n");
}

// One unmeasured start of each program in each setting, so that every
// measured start finds the files it reads in the cache. As on a desktop, the
// first GTK 3 program on each display also leaves its choice of GL visuals on
// the root window (GDK_VISUALS), which spares every later one from loading the
// GL driver. Returns false when interrupted.
bool warmUp(const std::vector<Setting> &settings, const std::vector<Contender> &contenders)
{
    for (const auto &setting : settings) {
        for (const auto &contender : contenders) {
            // Checked before each start, so a signal waits for at most the probe in progress.
            if (stopRequested) {
                return false;
            }
            // A copy, so that the idle period of the measured starts stays as it was. The result
            // is dropped, and a program that fails here is still measured later.
            ProbeSettings unmeasured = setting.probe;
            unmeasured.idlePeriod = std::chrono::seconds(0);
            probe(contender, Ending::Terminate, unmeasured);
        }
    }
    return true;
}

// Every program in every setting, once a round. Empty when interrupted.
std::optional<std::vector<ProbeResult>> measureRounds(int rounds, const std::vector<Setting> &settings,
                                                      const std::vector<Contender> &contenders)
{
    std::vector<ProbeResult> results;
    // Counted from 0, so the even ones end with SIGTERM: of 9 rounds, 5 do so and 4 ask the window
    // to close.
    for (int round = 0; round < rounds; ++round) {
        // Alternate the ending, and rotate who goes first, so that no setting
        // or program always follows the same one.
        const Ending ending = round % 2 == 0 ? Ending::Terminate : Ending::CloseRequest;
        for (size_t settingIndex = 0; settingIndex < settings.size(); ++settingIndex) {
            // The shift by the round number wraps around, so every setting still comes exactly
            // once. With four settings the third round runs them in the order 2, 3, 0, 1.
            const Setting &setting = settings[(settingIndex + static_cast<size_t>(round)) % settings.size()];
            for (size_t index = 0; index < contenders.size(); ++index) {
                if (stopRequested) {
                    return std::nullopt;
                }
                // The same rotation for programs: with three of them the second round starts 1, 2,
                // 0.
                const Contender &contender = contenders[(index + static_cast<size_t>(round)) % contenders.size()];
                ProbeResult result = probe(contender, ending, setting.probe);
                // The loop knows which round and setting a start belongs to, so it labels the
                // result here. The chart later selects by desktop and accessibility state, and a
                // result without these labels would be left out of it.
                result.round = round + 1;
                result.desktop = setting.desktop->name;
                result.assistiveTechnology = setting.session->assistiveTechnology;
                std::printf("round %2d %-5s AT %-3s %-16s settled %7.1f ms  PSS %6.1f MB  idle %ld ticks  %s: %.1f "
                            "ms, %s\n",
                            result.round, result.desktop.c_str(), result.assistiveTechnology ? "on" : "off",
                            result.program.c_str(), result.settledMs, result.pssKb / 1024.0, result.idleTicks,
                            ending == Ending::Terminate ? "SIGTERM" : "close", result.exitMs,
                            result.exitStatus.c_str());
                // Without this, output sent to a pipe or file would arrive in large blocks and not
                // start by start.
                std::fflush(stdout);
                results.push_back(result);
            }
        }
    }
    return results;
}

void writeResults(const std::vector<ProbeResult> &results, const std::vector<std::string> &programs,
                  const std::filesystem::path &output, const std::filesystem::path &runtimeDirectory, char **argv)
{
    std::filesystem::create_directories(output);
    // Written before Qt starts, so that the figures are on disk even if the chart fails.
    writeCsv(results, output / "results.csv");
    // Both variables must be set before the application object is built, which is when Qt picks
    // its platform. The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtimeDirectory.string()));
    // Qt sees the program name alone, not the benchmark's own options. The application keeps a
    // reference to this count, so the variable has to outlive it.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    // A chart that cannot be written is mentioned in the output but does not change the exit
    // status.
    const bool charted = drawChart(results, programs, output / "results.png");
    std::printf("\nFigures: %s\nChart:   %s%s\n", (output / "results.csv").c_str(), (output / "results.png").c_str(),
                charted ? "" : " (could not be written)");
}

// Each program's settled first frame through a link without delay and
// through one with the round trip; the difference over the round trip is the
// number of replies it waited for on the way. Bare desktop, assistive
// technology off. Returns false when interrupted.
bool countRoundTrips(const Options &options, const std::vector<Contender> &contenders,
                     const std::filesystem::path &scratch)
{
    // A program on another machine cannot share memory with the X server, so
    // the display offers no MIT-SHM, as over ssh -X.
    const auto directory = scratch / "session-slow-link";
    std::filesystem::create_directories(directory);
    std::vector<Session> sessions;
    sessions.push_back(Session{false,
                               std::make_unique<VirtualDisplay>(directory, kDefaultScreen, WindowManager::None,
                                                                std::vector<std::string>{"-extension", "MIT-SHM"}),
                               nullptr});
    // The name comes from the display just started, so the bus can only be added once the session
    // is in the vector.
    sessions.front().bus = std::make_unique<DesktopSession>(sessions.front().display->name(), directory / "bus", false);
    Options bareOnly = options;
    // One session and one desktop give exactly one setting, whatever --desktop and --accessibility
    // asked for, so taking the first below is valid.
    bareOnly.desktops = {"bare"};
    const std::vector<Setting> settings = settingsFor(sessions, bareOnly, scratch);
    const Setting *bare = &settings.front();
    const std::filesystem::path &output = options.output;
    const int delays[] = {0, options.roundTripMs};
    std::map<std::string, std::map<int, std::vector<double>>> settled;
    for (const int delay : delays) {
        // The run without delay goes through a link too, so that the cost of relaying is in both
        // figures and drops out of their difference. The link lasts for one pass of the loop.
        SlowLink link(bare->session->display->name(), std::chrono::milliseconds(delay));
        Setting linked = *bare;
        // Only the programs' display is replaced by the link; the probe's own display field keeps
        // the direct name.
        linked.probe.programDisplay = link.name();
        linked.probe.idlePeriod = std::chrono::seconds(0);
        if (!warmUp({linked}, contenders)) {
            return false;
        }
        for (int round = 0; round < options.rounds; ++round) {
            for (size_t index = 0; index < contenders.size(); ++index) {
                if (stopRequested) {
                    return false;
                }
                const Contender &contender = contenders[(index + static_cast<size_t>(round)) % contenders.size()];
                const ProbeResult result = probe(contender, Ending::Terminate, linked.probe);
                std::printf("round %2d round trip %3d ms %-16s settled %7.1f ms, %s\n", round + 1, delay,
                            result.program.c_str(), result.settledMs, result.exitStatus.c_str());
                std::fflush(stdout);
                // A negative time means the start was not measured. Kept in, it would sort first
                // and pull the median down.
                if (result.settledMs >= 0) {
                    settled[result.program][delay].push_back(result.settledMs);
                }
            }
        }
    }
    // Takes a copy, so sorting leaves the stored order alone. An even count gives the upper of the
    // two middle values: of four, the third. Without values the result is -1, which the table and
    // the CSV show as it is.
    const auto median = [](std::vector<double> values) {
        if (values.empty()) {
            return -1.0;
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::filesystem::create_directories(output);
    std::ofstream csv(output / "round-trips.csv");
    csv << "program,settled_ms_no_delay,settled_ms_delayed,round_trip_ms,round_trips\n";
    std::printf("\n%-16s %22s %22s %12s\n", "program", "settled, no delay (ms)", "settled, delayed (ms)",
                "round trips");
    for (const auto &contender : contenders) {
        // Looking up a program with no measured start creates an empty list, which gives -1 and
        // not an error.
        const double direct = median(settled[contender.name][0]);
        const double delayed = median(settled[contender.name][options.roundTripMs]);
        // With 120 ms direct, 1620 ms delayed and a round trip of 100 ms, the program waited for
        // 15 replies. If either median is missing the count is -1. The divisor is at least 1,
        // since this mode runs only with a round trip above 0.
        const double trips = direct >= 0 && delayed >= 0 ? (delayed - direct) / options.roundTripMs : -1;
        std::printf("%-16s %22.1f %22.1f %12.1f\n", contender.name.c_str(), direct, delayed, trips);
        csv << contender.name << "," << direct << "," << delayed << "," << options.roundTripMs << "," << trips << "\n";
    }
    std::printf("(medians of %d rounds; round trip %d ms; figures in %s)\n", options.rounds, options.roundTripMs,
                (output / "round-trips.csv").c_str());
    return true;
}

// Five starts in which a library holds the main thread; the figure is the
// time from SIGTERM to the exit.
void reportExitWhileStuck(const std::string &program, const std::filesystem::path &scratch,
                          const std::filesystem::path &output)
{
    const auto results = measureExitWhileStuck(program, scratch, 5);
    std::ofstream csv(output / "stuck-exit.csv");
    csv << "round,exit_ms,status\n";
    std::vector<double> times;
    std::string statuses;
    for (size_t round = 0; round < results.size(); ++round) {
        csv << round + 1 << "," << results[round].exitMs << "," << results[round].status << "\n";
        // A start without a measured exit keeps its row in the CSV and its status in the summary,
        // but stays out of the median and the range.
        if (results[round].exitMs >= 0) {
            times.push_back(results[round].exitMs);
        }
        statuses += (statuses.empty() ? "" : ", ") + results[round].status;
    }
    // Once sorted, the ends are the fastest and slowest exits and the middle is the median; with
    // all five measured that is the third.
    std::sort(times.begin(), times.end());
    std::printf("\nexit after SIGTERM while a cursor file that never opens holds the main thread: ");
    if (times.empty()) {
        std::printf("never measured");
    } else {
        std::printf("median %.0f ms (%.0f to %.0f)", times[times.size() / 2], times.front(), times.back());
    }
    std::printf(" in %zu starts; %s\n", results.size(), statuses.c_str());
}

// Returns the exit status: 1 when brevanto-notify failed to show its window
// in any start, which no figure can stand for.
int measure(const Options &options, char **argv)
{
    std::vector<Contender> contenders;
    std::vector<std::string> programs;
    // Both lists are filled in the same pass and stay in step: the contenders are what is started,
    // the names what the report and chart look up. The order of findContenders is kept.
    for (const auto &contender : findContenders(options.program, PLAIN_QT_WINDOW_PATH)) {
        if (options.only.empty() || options.only.count(contender.name)) {
            contenders.push_back(contender);
            programs.push_back(contender.name);
        }
    }

    // Declared before the sessions so that it is destroyed after them, once the displays and buses
    // working in it have been stopped.
    TemporaryDirectory scratch;
    for (const char *directory : {"home", "runtime"}) {
        std::filesystem::create_directories(scratch.path() / directory);
    }
    // A runtime directory must be open to its owner alone, and libraries such as Qt check this.
    // The mode is set explicitly because a new directory's mode otherwise depends on the umask.
    chmod((scratch.path() / "runtime").c_str(), 0700);
    // Counting round trips replaces the ordinary run: it starts its own session and writes its own
    // CSV, with no chart and no check of failed starts.
    if (options.roundTripMs > 0) {
        return countRoundTrips(options, contenders, scratch.path()) ? 0 : interrupted();
    }
    const std::vector<Session> sessions = startSessions(options, scratch.path());
    const std::vector<Setting> settings = settingsFor(sessions, options, scratch.path());
    printPlan(options, sessions, settings, programs);

    // An interrupted warm-up goes straight to the empty result, so no measured round begins.
    const auto results =
        warmUp(settings, contenders) ? measureRounds(options.rounds, settings, contenders) : std::nullopt;
    if (!results) {
        return interrupted();
    }
    printReport(*results, programs);
    writeResults(*results, programs, options.output, scratch.path() / "runtime", argv);
    if (stopRequested) {
        return interrupted();
    }
    // Comes after the rounds so that the stuck starts cannot disturb them, and measures our
    // program even when --only leaves it out.
    reportExitWhileStuck(options.program, scratch.path(), options.output);

    // Judges our own starts alone: a stock tool that fails does not change the status, and neither
    // does a missed target. A start counts once, even when it both showed no window and ended
    // badly.
    const auto failed = std::count_if(results->begin(), results->end(), [](const ProbeResult &result) {
        return result.program == kOurs && (result.settledMs < 0 || result.exitStatus != "exit 0");
    });
    if (failed > 0) {
        std::fprintf(stderr,
                     "brevanto-bench: brevanto-notify did not show its window or end with status 0 in %ld of its "
                     "starts; see the rounds above\n",
                     static_cast<long>(failed));
        return 1;
    }
    return 0;
}

} // namespace

// Ends with 0 on success, 1 when a start of ours or the benchmark itself failed, 2 for bad options
// and 130 after an interruption.
int main(int argc, char **argv)
{
    Options options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        // No application object exists yet to decode the arguments, so they are converted here
        // from the locale's encoding; argv itself is passed on untouched for Qt.
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (!parseOptions(arguments, options)) {
        return 2;
    }
    // Installed before the first display or bus is started, so that from then on a signal leads to
    // an orderly stop.
    stopBetweenStarts();
    // Catching the error here makes sure the stack unwinds, so that the destructors stop the
    // displays and buses already running. Without a handler the program could end with them still
    // up.
    try {
        return measure(options, argv);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "brevanto-bench: %s\n", error.what());
        return 1;
    }
}
