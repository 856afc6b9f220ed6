// temps_inici [--runs N] [--pantalla WxH] PROGRAM MINIMAL SPECTRUM...
//
// Start-up of the real program beside a minimal Qt window built in the same tree, on a virtual display
// this program starts (Xvfb, no window manager, no TCP, no reset between clients) and stops. Each launch
// is timed from just before the program is started to the moment it reports, through its start-up
// measurement (ZENTAVO_TEMPS_INICI), that a window has painted. Launches alternate between the two
// programs. Then the program loads the given spectra through its main window and opens the viewer
// (ZENTAVO_PROVA_ESPECTRES), timed from the first click to the painted preview beside the readers alone
// on the same files, and its peak resident memory (VmHWM) is read beside the minimal window's.
// All of it at 1x, and again at the scale the program picks for the screen, with the minimal window
// given the same factor. Medians over N launches (default 15), after two of each that are not counted,
// printed as rows for scripts/bench_table.py.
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

[[noreturn]] void falla(const std::string& text) { throw Error{text}; }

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
    // An empty value leaves the variable out.
    for (const auto& [k, v] : entorn)
        if (!v.empty())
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
    std::string escala = "1"; // the device pixel ratio the program reports
    double carregues = -1;    // ms: the loads through the main window, click to painted preview
    double lectors = -1;      // ms: the same files through the readers alone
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
            falla(args[0] + " did not report \"" + que + " " + final + "\" (a message box up, or a spectrum refused?)");
        }
        std::istringstream in(*l);
        std::string tipus, nom;
        long long ns = 0;
        if (*l == "escala" || l->rfind("escala ", 0) == 0) {
            std::istringstream e(*l);
            e >> tipus >> m.escala;
            continue;
        }
        if (l->rfind("carregues ", 0) == 0 || l->rfind("lectors ", 0) == 0) {
            std::istringstream e(*l);
            long long v = 0;
            e >> tipus >> v;
            (tipus == "carregues" ? m.carregues : m.lectors) = double(v) / 1e6;
            continue;
        }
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
    explicit Pantalla(std::string mida) : m_mida(std::move(mida))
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
        std::vector<std::string> a = {"Xvfb",       ":" + std::to_string(numero),
                                      "-displayfd", std::to_string(tub[1]),
                                      "-screen",    "0",
                                      m_mida,       "-nolisten",
                                      "tcp",        "-noreset"};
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

    std::string m_mida;
    pid_t m_pid = -1;
    std::string m_nom;
};

// The medians of one configuration: the program at a given scale beside the minimal window at the same.
struct Resultat {
    double minim = 0, splash = 0, principal = 0, diferencia = 0;
    double hwmMinim = 0, hwmInici = 0, hwmVisor = 0, hwmDiferencia = 0; // MB
    double carregues = 0, lectors = 0;                                  // ms
};

Resultat mesuraA(int runs, const std::string& programa, const std::string& minima,
                 const std::map<std::string, std::string>& entornPrograma,
                 const std::map<std::string, std::string>& entornMinima, const std::string& espectres)
{
    auto entornAmbEspectres = entornPrograma;
    entornAmbEspectres["ZENTAVO_PROVA_ESPECTRES"] = espectres;
    std::vector<double> minim, splash, principal, diferencia, hwmMinim, hwmInici, hwmVisor, hwmDiferencia, carregues,
        lectors;
    for (int i = -2; i < runs; ++i) {
        const Mesura a = mesura({minima}, entornMinima, "pintada", "finestra");
        const Mesura b = mesura({programa}, entornPrograma, "pintada", "Form1");
        const Mesura c = mesura({programa}, entornAmbEspectres, "llest", "Form2");
        if (i < 0)
            continue;
        minim.push_back(a.ms.at("finestra"));
        splash.push_back(b.ms.count("Form4") ? b.ms.at("Form4") : 0);
        principal.push_back(b.ms.at("Form1"));
        diferencia.push_back(principal.back() - minim.back());
        hwmMinim.push_back(double(a.hwmKb) / 1024);
        hwmInici.push_back(double(b.hwmKb) / 1024);
        hwmVisor.push_back(double(c.hwmKb) / 1024);
        hwmDiferencia.push_back(hwmVisor.back() - hwmMinim.back());
        carregues.push_back(c.carregues);
        lectors.push_back(c.lectors);
    }
    return {mediana(minim),    mediana(splash),   mediana(principal),     mediana(diferencia), mediana(hwmMinim),
            mediana(hwmInici), mediana(hwmVisor), mediana(hwmDiferencia), mediana(carregues),  mediana(lectors)};
}

// One row of the benchmark table (scripts/bench_table.py): times in seconds, memory in MB.
void fila(const std::string& que, double valor, bool memoria, const char* base = nullptr, double valorBase = 0)
{
    const double v = memoria ? valor : valor / 1000;
    const char* clau = memoria ? "mb" : "s";
    std::printf("{\"what\": \"%s\", \"median_%s\": %.6g", que.c_str(), clau, v);
    if (base)
        std::printf(", \"baseline\": \"%s\", \"baseline_%s\": %.6g", base, clau,
                    memoria ? valorBase : valorBase / 1000);
    std::printf("}\n");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 15;
    std::string mida = "1280x1024";
    std::vector<std::string> args(argv + 1, argv + argc);
    while (args.size() >= 2 && (args[0] == "--runs" || args[0] == "--pantalla")) {
        if (args[0] == "--runs")
            runs = std::max(1, std::atoi(args[1].c_str()));
        else
            mida = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: temps_inici [--runs N] [--pantalla WxH] PROGRAM MINIMAL SPECTRUM...\n");
        return 2;
    }
    const std::string programa = args[0], minima = args[1];
    std::string espectres;
    for (std::size_t i = 2; i < args.size(); ++i)
        espectres += (i > 2 ? ":" : "") + args[i];
    const std::size_t nombre = args.size() - 2;

    signal(SIGPIPE, SIG_IGN);
    try {
        Pantalla pantalla(mida + "x24");
        // Qt wants a private runtime folder and says so on every start when there is none.
        char carpeta[] = "/tmp/temps_inici.XXXXXX";
        if (!mkdtemp(carpeta))
            falla("mkdtemp");
        struct Esborra {
            const char* cami;
            ~Esborra() { rmdir(cami); }
        } esborra{carpeta};
        const std::map<std::string, std::string> entorn = {{"DISPLAY", pantalla.nom()},
                                                           {"QT_QPA_PLATFORM", "xcb"},
                                                           {"XDG_RUNTIME_DIR", carpeta},
                                                           {"QT_SCALE_FACTOR", ""},
                                                           {"ZENTAVO_ESCALA", ""}};

        // The program scales its windows to the screen by itself; the scale it takes is measured too,
        // beside a minimal window given the same factor.
        const std::string escala = mesura({programa}, entorn, "pintada", "Form1").escala;
        auto entornU = entorn;
        entornU["ZENTAVO_ESCALA"] = "1";
        auto minimaEscalada = entorn;
        minimaEscalada["QT_SCALE_FACTOR"] = escala;

        const char* base = "a minimal Qt window, the same way";
        const auto escriu = [&](const std::string& on, const Resultat& r) {
            fila("start-up " + on + ": splash painted", r.splash, false, base, r.minim);
            fila("start-up " + on + ": main window mapped and painted", r.principal, false, base, r.minim);
            fila("start-up " + on + ": main window minus the minimal window (the splash timer is 100 ms of it)",
                 r.diferencia, false);
            fila("peak memory " + on + ": main window up", r.hwmInici, true, base, r.hwmMinim);
            fila("peak memory " + on + ": " + std::to_string(nombre) + " spectra loaded, viewer open", r.hwmVisor, true,
                 base, r.hwmMinim);
            fila("peak memory " + on + ": the same minus the minimal window", r.hwmDiferencia, true);
            fila(std::to_string(nombre) + " loads through \\\"Obrir\\\" " + on +
                     ", from the click to the painted preview",
                 r.carregues, false, "the readers alone, the same files in the same process", r.lectors);
        };
        escriu("at 1×", mesuraA(runs, programa, minima, entornU, entorn, espectres));
        if (escala != "1")
            escriu("at the screen's " + escala + "×",
                   mesuraA(runs, programa, minima, entorn, minimaEscalada, espectres));
    } catch (const Error& e) {
        std::fprintf(stderr, "temps_inici: %s\n", e.text.c_str());
        return 1;
    }
    return 0;
}
