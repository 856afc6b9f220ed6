#pragma once

#include <QByteArray>

#include <optional>

// Qt 6.4 asks for the user's runtime folder while the application object is made (to see whether
// the program runs under Flatpak), and without a usable XDG_RUNTIME_DIR it makes one, /tmp/runtime-
// <user> (under TMPDIR when set). The program creates no file, so for that moment the fallback is
// pointed where no folder can be made and Qt's two warnings about it are left out; the runtime
// folder is then simply not there, as it is not for the rest of the run.
namespace carpetaExecucio {

// Whether `cami` is a runtime folder Qt takes as it is: a folder (not a link) of this user's own,
// mode 0700.
bool valida(const QByteArray& cami);

class SenseCrear {
public:
    // Call right before the application object is made.
    SenseCrear();
    // Puts TMPDIR back as it was; call right after.
    ~SenseCrear();
    SenseCrear(const SenseCrear&) = delete;
    SenseCrear& operator=(const SenseCrear&) = delete;

    // Whether the fallback was turned away (XDG_RUNTIME_DIR missing or not usable).
    bool actiu() const { return m_actiu; }

private:
    bool m_actiu = false;
    std::optional<QByteArray> m_tmpdir;
};

} // namespace carpetaExecucio
