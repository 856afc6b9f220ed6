#include "FontsSistema.h"

#include <fontconfig/fontconfig.h>

namespace fontsSistema {

Preparacio::Preparacio() : m_fil([] { FcInit(); }) {}

Preparacio::~Preparacio() { espera(); }

void Preparacio::espera()
{
    if (m_fil.joinable())
        m_fil.join();
}

} // namespace fontsSistema
