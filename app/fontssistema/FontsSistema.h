#pragma once

#include <pthread.h>

// fontconfig reads its configuration (some sixty files under /etc/fonts) the first time a program asks
// it for a font, which in a Qt program is the first text a window measures. Begun on a thread of its own
// before the application object is made, that reading overlaps the object's connection to the display,
// and the windows find it done.
namespace fontsSistema {

class Preparacio {
public:
    Preparacio();
    ~Preparacio();
    Preparacio(const Preparacio&) = delete;
    Preparacio& operator=(const Preparacio&) = delete;
    // Returns once the configuration is read; call it before anything of Qt's asks for a font.
    void espera();

private:
    pthread_t m_fil{};
    bool m_actiu = false;
};

} // namespace fontsSistema
