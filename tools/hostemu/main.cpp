// vimbra-hostemu: plays the two image hosts and the version endpoint on 127.0.0.1.
#include "HostEmulator.h"

#include <QSettings>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Turns the command line into one Options value, starts a HostEmulator with it, prints the address
// and the preference values that point the program there, then waits for a stop signal. Argument
// errors found while parsing go through Usage, which ends the process, so the helpers need no
// error returns. The exit code is 0 after a stop signal or --help, 1 when listening or writing the
// preference file fails, and 2 for a bad command line.
const char kUsage[] =
    "usage: vimbra-hostemu [options]\n"
    "  --port N                listen on 127.0.0.1:N (0, the default, picks a free port)\n"
    "  --store DIR             keep uploaded pictures in DIR\n"
    "  --named-hosts           serve each host under its own name (vimbra.localhost,\n"
    "                          korvel.localhost, makerworks.localhost; libcurl resolves\n"
    "                          *.localhost to loopback) instead of 127.0.0.1\n"
    "  --write-config FILE     write the Hosts/... values into the INI preference file FILE\n"
    "                          (e.g. $XDG_CONFIG_HOME/VimbraUploader/VimbraUploader.conf)\n"
    "  --status ENDPOINT=CODE  answer ENDPOINT with the status CODE\n"
    "  --refuse HOST           refuse every upload to HOST (vimbra or korvel)\n"
    "  --omit MARKER           leave MARKER out of the pages\n"
    "                          (form uid upk view link direct ok href list scheme)\n"
    "  --drop ENDPOINT         break the answer of ENDPOINT off in the middle of its body\n"
    "  --slow ENDPOINT=MS      wait MS milliseconds before answering ENDPOINT\n"
    "  --redirects ENDPOINT=N  send N redirects (each setting a cookie) before a GET answer\n"
    "  --cookies ENDPOINT=N    add N extra Set-Cookie headers to ENDPOINT's answer\n"
    "  --version-answer TEXT   the version endpoint's answer (\\n for a line break)\n"
    "  --faults RATE           inject a fault at random into this share (0 to 1) of the\n"
    "                          requests to the hosts: status 500, a refused upload, an answer\n"
    "                          broken off, a slow answer, a stall of a home page, a missing\n"
    "                          marker (off by default)\n"
    "  --seed N                the random faults' seed (the same seed, the same faults)\n"
    "  --fault-slow MS         a slow answer waits up to MS milliseconds (default 1500)\n"
    "  --stall MS              a stalled home page waits MS milliseconds (default 4000)\n"
    "  --events FILE           append a line to FILE per request, per fault injected and per\n"
    "                          wait begun\n"
    "  --record FILE           append a line to FILE per accepted upload:\n"
    "                          HOST ID FILENAME SIZE (the ID is in the picture's addresses)\n"
    "Endpoints: vimbra-home vimbra-upload vimbra-view vimbra-picture korvel-home\n"
    "           korvel-upload korvel-picture version\n"
    "Stops on SIGTERM or SIGINT.\n";

// Being noreturn, it lets callers carry on as if their check had passed, and lets EndpointValue
// end in a catch block without a return. std::exit does not unwind the stack, so main's locals are
// not destroyed; the calls all come during parsing, before the emulator exists.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "vimbra-hostemu: " << problem << "\n" << kUsage;
    std::exit(2);
}

bool Known(const std::vector<std::string>& names, const std::string& n) {
    for (const auto& k : names)
        if (k == n)
            return true;
    return false;
}

// Splits at the first '=', so "vimbra-view=500" gives {"vimbra-view", 500}. The name is checked
// before the number, so an argument with both wrong is reported as an unknown endpoint.
std::pair<std::string, int> EndpointValue(const std::string& arg) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos)
        Usage("expected ENDPOINT=NUMBER, got " + arg);
    const std::string name = arg.substr(0, eq);
    if (!Known(vimbra::hostemu::endpointNames(), name))
        Usage("unknown endpoint " + name);
    try {
        // With nothing after the '=', or a number too large for int, std::stoi throws, and the
        // catch below turns either into a usage error.
        return {name, std::stoi(arg.substr(eq + 1))};
    } catch (const std::exception&) {
        Usage("not a number in " + arg);
    }
}

} // namespace

int main(int argc, char** argv) {
    vimbra::hostemu::Options options;
    int port = 0;
    std::string configFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Captures i by reference and advances it, so the loop's own ++i then steps past the
        // value. The next argument is taken whatever it looks like: "--store --seed" stores into a
        // directory named "--seed".
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--port") {
            try {
                // A missing value is still reported as missing although next() runs inside the
                // try: Usage exits instead of throwing, so the catch sees just the conversion
                // errors.
                port = std::stoi(next());
            } catch (const std::exception&) {
                Usage("bad port");
            }
        } else if (a == "--named-hosts") {
            options.namedHosts = true;
        } else if (a == "--store") {
            options.storeDir = next();
        } else if (a == "--write-config") {
            configFile = next();
        } else if (a == "--status") {
            // insert keeps an existing entry, so the first value given for an endpoint wins:
            // "version=500" followed by "version=404" leaves 500. The plain options, such as
            // --port, take the last value instead.
            options.status.insert(EndpointValue(next()));
        } else if (a == "--slow") {
            options.slowMs.insert(EndpointValue(next()));
        } else if (a == "--redirects") {
            options.redirects.insert(EndpointValue(next()));
        } else if (a == "--cookies") {
            options.extraCookies.insert(EndpointValue(next()));
        } else if (a == "--refuse") {
            const std::string h = next();
            if (h != "vimbra" && h != "korvel")
                Usage("unknown host " + h);
            options.refuse.insert(h);
        } else if (a == "--omit") {
            const std::string m = next();
            if (!Known(vimbra::hostemu::markerNames(), m))
                Usage("unknown marker " + m);
            options.omit.insert(m);
        } else if (a == "--drop") {
            const std::string e = next();
            if (!Known(vimbra::hostemu::endpointNames(), e))
                Usage("unknown endpoint " + e);
            options.drop.insert(e);
        } else if (a == "--faults") {
            try {
                options.faultRate = std::stod(next());
            } catch (const std::exception&) {
                Usage("bad fault rate");
            }
            // Written as a negated range test so that NaN, which std::stod accepts as "nan", is
            // refused too: it fails both comparisons.
            if (!(options.faultRate >= 0 && options.faultRate <= 1))
                Usage("the fault rate is a share from 0 to 1");
        } else if (a == "--seed" || a == "--fault-slow" || a == "--stall") {
            int value = 0;
            try {
                value = std::stoi(next());
            } catch (const std::exception&) {
                Usage("not a number after " + a);
            }
            // Must come before the cast below, where -1 would wrap round to a huge unsigned seed.
            if (value < 0)
                Usage("a negative number after " + a);
            if (a == "--seed")
                options.faultSeed = static_cast<unsigned>(value);
            else if (a == "--fault-slow")
                options.faultSlowMs = value;
            else
                options.stallMs = value;
        } else if (a == "--events") {
            options.eventsFile = next();
        } else if (a == "--record") {
            options.recordFile = next();
        } else if (a == "--version-answer") {
            std::string text = next(), out;
            for (std::size_t k = 0; k < text.size(); ++k) {
                // Replaces a typed backslash and n with CR LF, the line ending the default answer
                // uses: A\n7 becomes A, CR LF, 7. A backslash at the very end, or before another
                // character, is copied unchanged.
                if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == 'n') {
                    out += "\r\n";
                    ++k;
                } else {
                    out += text[k];
                }
            }
            options.versionAnswer = out;
        } else {
            Usage("unknown option " + a);
        }
    }

    // Block the stop signals before any thread starts, then wait for one of them.
    sigset_t stopSignals;
    // New threads inherit this mask, so a stop signal stays pending until sigwait takes it. Left
    // unblocked, its default action would kill the process before emulator.stop() could run.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vimbra::hostemu::HostEmulator emulator(options);
    // With port 0 the real port is known only once start() has returned, so base() and
    // configValues() are read after this point.
    if (emulator.start(port) < 0) {
        std::cerr << "vimbra-hostemu: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "vimbra-hostemu listening on " << emulator.base() << "\n"
              << "Preference-store values ([Hosts] group):\n";
    for (const auto& [key, value] : emulator.configValues())
        std::cout << key << "=" << value << "\n";
    if (!configFile.empty()) {
        QSettings ini(QString::fromStdString(configFile), QSettings::IniFormat);
        // QSettings treats the slash in "Hosts/<Name>" as a group separator, so the value lands
        // under [Hosts]. Other keys already in the file are kept.
        for (const auto& [key, value] : emulator.configValues())
            ini.setValue(QString::fromStdString(key), QString::fromStdString(value));
        // Forces the write now, so that status() can report a failure; otherwise it could be left
        // to the destructor, after the last check.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            std::cerr << "vimbra-hostemu: cannot write " << configFile << "\n";
            return 1;
        }
        std::cout << "written to " << configFile << "\n";
    }
    // When stdout is a pipe or a file the text may sit in a buffer, and a script waiting for the
    // address would see nothing while this process sleeps below.
    std::cout.flush();

    int received = 0;
    // Takes the pending signal without a handler, so stop() runs as ordinary code on the main
    // thread.
    sigwait(&stopSignals, &received);
    emulator.stop();
    return 0;
}
