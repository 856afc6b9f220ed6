// temps_inici [--runs N] PROGRAM MINIMAL SPECTRUM...
//
// Start-up of the real program beside a minimal Qt window built in the same tree, on a virtual display
// this program starts (Xvfb, no window manager, no TCP) and stops. Each launch is timed from just before
// the program is started to the moment it reports, through its start-up measurement
// (ZENTAVO_TEMPS_INICI), that a window has painted. Launches alternate between the two programs.
// Then the program loads the given spectra through its main window and opens the viewer
// (ZENTAVO_PROVA_ESPECTRES), and its peak resident memory (VmHWM) is read beside the minimal window's.
// Prints one line per measure, "name<TAB>median<TAB>unit", medians over N launches (default 15), after
// two launches of each that are not counted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Rellotge = std::chrono::steady_clock;

long long araNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Rellotge::now().time_since_epoch()).count();
}

// Thrown so that the display is still stopped on the way out.
struct Error {
    std::string text;
};

[[noreturn]] void falla(const std::string& text)
{
    throw Error{text};
}

// Reads one line from fd, waiting at most that many milliseconds in all; nullopt on timeout or end of file.
class Lector {
public:
    explicit Lector(int fd) : m_fd(fd) {}
    std::optional<std::string> linia(int milisegons)
    {
        const auto fi = Rellotge::now() + std::chrono::milliseconds(milisegons);
        for (;;) {
            const auto nl = m_buffer.find('\n');
            if (nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return l;
            }
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fi - Rellotge::now()).count();
            if (resta <= 0)
                return std::nullopt;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, int(resta)) <= 0)
                continue;
            char b[4096];
            const ssize_t n = read(m_fd, b, sizeof b);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(b, std::size_t(n));
        }
    }

private:
    int m_fd;
    std::string m_buffer;
};

struct Fill {
    pid_t pid = -1;
    int sortida = -1; // read end of the child's standard output
};

// Starts argv with the extra environment; the child's standard output comes back through a pipe and its
// standard error is passed through.
Fill llanca(const std::vector<std::string>& args, const std::map<std::string, std::string>& entorn)
{
    int tub[2];
    if (pipe2(tub, O_CLOEXEC) != 0)
        falla("pipe");
    posix_spawn_file_actions_t accions;
    posix_spawn_file_actions_init(&accions);
    posix_spawn_file_actions_adddup2(&accions, tub[1], STDOUT_FILENO);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!entorn.count(v.substr(0, v.find('='))))
            env.push_back(v);
    }
    for (const auto& [k, v] : entorn)
        env.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> a = args;
    for (auto& v : a)
        argv.push_back(v.data());
    argv.push_back(nullptr);

    Fill f;
    if (posix_spawnp(&f.pid, argv[0], &accions, nullptr, argv.data(), envp.data()) != 0)
        falla("cannot start " + args[0]);
    posix_spawn_file_actions_destroy(&accions);
    close(tub[1]);
    f.sortida = tub[0];
    return f;
}

void acaba(Fill& f)
{
    if (f.pid > 0) {
        kill(f.pid, SIGTERM);
        int estat = 0;
        waitpid(f.pid, &estat, 0);
    }
    if (f.sortida >= 0)
        close(f.sortida);
    f = {};
}

long vmHwmKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string clau;
    long kb = -1;
    while (in >> clau) {
        if (clau == "VmHWM:") {
            in >> kb;
            break;
        }
        in.ignore(1 << 20, '\n');
    }
    return kb;
}

struct Mesura {
    std::map<std::string, double> ms; // window name -> ms from start to painted
    long hwmKb = -1;
};

// One launch: waits for the line "<que> <final> <ns>", recording every "pintada" on the way.
Mesura mesura(const std::vector<std::string>& args, std::map<std::string, std::string> entorn, const std::string& que,
              const std::string& final)
{
    entorn["ZENTAVO_TEMPS_INICI"] = "1";
    const long long t0 = araNs();
    Fill f = llanca(args, entorn);
    Lector lector(f.sortida);
    Mesura m;
    for (;;) {
        const auto l = lector.linia(30000);
        if (!l) {
            acaba(f);
            falla(args[0] + " did not report \"" + que + " " + final + "\"");
        }
        std::istringstream in(*l);
        std::string tipus, nom;
        long long ns = 0;
        if (!(in >> tipus >> nom >> ns))
            continue;
        if (tipus == "pintada")
            m.ms[nom] = double(ns - t0) / 1e6;
        if (tipus == que && nom == final) {
            m.hwmKb = vmHwmKb(f.pid);
            break;
        }
    }
    acaba(f);
    return m;
}

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A virtual X display of our own, no TCP, found free by the server itself.
class Pantalla {
public:
    Pantalla()
    {
        // A number of our own rather than the first free one, which programs guessing ":0" or ":1" might
        // reach; a number taken makes the server exit at once, and the next is tried.
        for (int n = 200 + int(getpid() % 400), intents = 0; intents < 40; ++n, ++intents)
            if (engega(n))
                return;
        falla("Xvfb did not start");
    }
    ~Pantalla()
    {
        kill(m_pid, SIGTERM);
        int estat = 0;
        waitpid(m_pid, &estat, 0);
    }
    const std::string& nom() const { return m_nom; }

private:
    bool engega(int numero)
    {
        int tub[2];
        if (pipe(tub) != 0)
            falla("pipe");
        fcntl(tub[0], F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t accions;
        posix_spawn_file_actions_init(&accions);
        posix_spawn_file_actions_addopen(&accions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&accions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> a = {"Xvfb",         ":" + std::to_string(numero),
                                      "-displayfd",   std::to_string(tub[1]),
                                      "-screen",      "0",
                                      "1280x1024x24", "-nolisten",
                                      "tcp"};
        std::vector<char*> argv;
        for (auto& v : a)
            argv.push_back(v.data());
        argv.push_back(nullptr);
        const int r = posix_spawnp(&m_pid, "Xvfb", &accions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&accions);
        close(tub[1]);
        if (r != 0) {
            close(tub[0]);
            falla("cannot start Xvfb");
        }
        // The server writes its number once it accepts clients, and closes the pipe if it gives up.
        Lector lector(tub[0]);
        const auto l = lector.linia(20000);
        close(tub[0]);
        if (l && !l->empty()) {
            m_nom = ":" + *l;
            return true;
        }
        kill(m_pid, SIGTERM);
        int estat = 0;
        waitpid(m_pid, &estat, 0);
        m_pid = -1;
        return false;
    }

    pid_t m_pid = -1;
    std::string m_nom;
};

} // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--runs") {
        runs = std::max(1, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: temps_inici [--runs N] PROGRAM MINIMAL SPECTRUM...\n");
        return 2;
    }
    const std::string programa = args[0], minima = args[1];
    std::string espectres;
    for (std::size_t i = 2; i < args.size(); ++i)
        espectres += (i > 2 ? ":" : "") + args[i];

    signal(SIGPIPE, SIG_IGN);
    try {
        Pantalla pantalla;
        // Qt wants a private runtime folder and says so on every start when there is none.
    char carpeta[] = "/tmp/temps_inici.XXXXXX";
    if (!mkdtemp(carpeta))
        falla("mkdtemp");
    struct Esborra {
        const char* cami;
        ~Esborra() { rmdir(cami); }
    } esborra{carpeta};
    const std::map<std::string, std::string> entorn = {
        {"DISPLAY", pantalla.nom()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", carpeta}};
        auto entornAmbEspectres = entorn;
        entornAmbEspectres["ZENTAVO_PROVA_ESPECTRES"] = espectres;

        std::vector<double> minim, splash, principal, hwmMinim, hwmInici, hwmVisor;
        for (int i = -2; i < runs; ++i) {
            const Mesura a = mesura({minima}, entorn, "pintada", "finestra");
            const Mesura b = mesura({programa}, entorn, "pintada", "Form1");
            const Mesura c = mesura({programa}, entornAmbEspectres, "llest", "Form2");
            if (i < 0)
                continue;
            minim.push_back(a.ms.at("finestra"));
            splash.push_back(b.ms.count("Form4") ? b.ms.at("Form4") : 0);
            principal.push_back(b.ms.at("Form1"));
            hwmMinim.push_back(double(a.hwmKb));
            hwmInici.push_back(double(b.hwmKb));
            hwmVisor.push_back(double(c.hwmKb));
        }
        std::vector<double> diferencia;
        for (std::size_t i = 0; i < principal.size(); ++i)
            diferencia.push_back(principal[i] - minim[i]);

        std::printf("minimal window painted\t%.1f\tms\n", mediana(minim));
        std::printf("splash painted\t%.1f\tms\n", mediana(splash));
        std::printf("main window painted\t%.1f\tms\n", mediana(principal));
        std::printf("main window minus minimal window\t%.1f\tms\n", mediana(diferencia));
        std::printf("minimal window peak memory\t%.1f\tMB\n", mediana(hwmMinim) / 1024);
        std::printf("main window peak memory\t%.1f\tMB\n", mediana(hwmInici) / 1024);
        std::printf("peak memory with %zu spectra and the viewer\t%.1f\tMB\n", args.size() - 2,
                    mediana(hwmVisor) / 1024);
    } catch (const Error& e) {
        std::fprintf(stderr, "temps_inici: %s\n", e.text.c_str());
        return 1;
    }
    return 0;
}
