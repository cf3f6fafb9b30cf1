// Measures how fast brevanto-notify and the installed stock message-box tools
// show their window, what they cost while up, and how fast they end. See
// ./scripts/bench.
#include "chart.h"
#include "contenders.h"
#include "probe.h"
#include "report.h"
#include "support/virtual_display.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>

#ifndef BREVANTO_NOTIFY_PATH
#error "BREVANTO_NOTIFY_PATH must name the program to measure"
#endif

namespace {

struct Options {
    int rounds = 15;
    int idleSeconds = 5;
    std::set<std::string> only;
    std::filesystem::path output = "build/bench";
    std::string program = BREVANTO_NOTIFY_PATH;
};

// A bad value gets a clear message and status 2, never an uncaught exception.
bool parseOptions(const QStringList &arguments, Options &options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Measures brevanto-notify against the stock message-box tools.");
    parser.addHelpOption();
    const QCommandLineOption rounds("rounds", "Measured rounds (default 15).", "N", "15");
    const QCommandLineOption idleSeconds("idle-seconds", "Seconds of idle CPU measured (default 5).", "S", "5");
    const QCommandLineOption only("only", "Measure only this program; may be repeated.", "PROGRAM");
    const QCommandLineOption output("output", "Where results.csv and results.png go.", "DIR", "build/bench");
    const QCommandLineOption program("program", "The brevanto-notify to measure.", "PATH", BREVANTO_NOTIFY_PATH);
    parser.addOptions({rounds, idleSeconds, only, output, program});
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "brevanto-bench: %s\n%s", qPrintable(parser.errorText()), qPrintable(parser.helpText()));
        return false;
    }
    if (parser.isSet("help")) {
        std::printf("%s", qPrintable(parser.helpText()));
        std::exit(0);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "brevanto-bench: unexpected argument \"%s\"\n",
                     qPrintable(parser.positionalArguments().first()));
        return false;
    }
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
    if (!wholeNumber(rounds, 1, options.rounds) || !wholeNumber(idleSeconds, 0, options.idleSeconds)) {
        return false;
    }
    for (const QString &name : parser.values(only)) {
        options.only.insert(name.toStdString());
    }
    options.output = parser.value(output).toStdString();
    options.program = parser.value(program).toStdString();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (!parseOptions(arguments, options)) {
        return 2;
    }

    std::vector<Contender> contenders;
    for (const auto &contender : findContenders(options.program)) {
        if (options.only.empty() || options.only.count(contender.name)) {
            contenders.push_back(contender);
        }
    }
    std::vector<std::string> programs;
    for (const auto &contender : contenders) {
        programs.push_back(contender.name);
    }

    TemporaryDirectory scratch;
    for (const char *directory : {"home", "runtime"}) {
        std::filesystem::create_directories(scratch.path() / directory);
    }
    chmod((scratch.path() / "runtime").c_str(), 0700);
    // No window manager: each program's own start-up is measured, not openbox's.
    VirtualDisplay display(scratch.path(), kDefaultScreen, WindowManager::None);
    ProbeSettings settings;
    settings.display = display.name();
    settings.scratch = scratch.path();
    settings.idlePeriod = std::chrono::seconds(options.idleSeconds);
    settings.environment = {{"PATH", "/usr/bin:/bin"},
                            {"HOME", (scratch.path() / "home").string()},
                            {"XDG_RUNTIME_DIR", (scratch.path() / "runtime").string()},
                            {"LANG", "C.UTF-8"}};

    std::printf("Display %s, %d rounds, %d s idle, programs:", display.name().c_str(), options.rounds,
                options.idleSeconds);
    for (const auto &program : programs) {
        std::printf(" %s", program.c_str());
    }
    std::printf("\n");

    // One unmeasured start each, so that every program starts from a warm cache.
    for (const auto &contender : contenders) {
        ProbeSettings warmUp = settings;
        warmUp.idlePeriod = std::chrono::seconds(0);
        probe(contender, Ending::Terminate, warmUp);
    }

    std::vector<ProbeResult> results;
    for (int round = 0; round < options.rounds; ++round) {
        // Alternate the ending, and rotate who goes first.
        const Ending ending = round % 2 == 0 ? Ending::Terminate : Ending::CloseRequest;
        for (size_t index = 0; index < contenders.size(); ++index) {
            const Contender &contender = contenders[(index + static_cast<size_t>(round)) % contenders.size()];
            ProbeResult result = probe(contender, ending, settings);
            result.round = round + 1;
            std::printf("round %2d %-16s settled %7.1f ms  RSS %6.1f MB  idle %ld ticks  %s: %.1f ms, %s\n",
                        result.round, result.program.c_str(), result.settledMs, result.rssKb / 1024.0, result.idleTicks,
                        ending == Ending::Terminate ? "SIGTERM" : "close", result.exitMs, result.exitStatus.c_str());
            std::fflush(stdout);
            results.push_back(result);
        }
    }

    printReport(results, programs);

    std::filesystem::create_directories(options.output);
    writeCsv(results, options.output / "results.csv");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((scratch.path() / "runtime").string()));
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    const bool charted = drawChart(results, programs, options.output / "results.png");
    std::printf("\nFigures: %s\nChart:   %s%s\n", (options.output / "results.csv").c_str(),
                (options.output / "results.png").c_str(), charted ? "" : " (could not be written)");
    return 0;
}
