#include "FontsSistema.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

namespace fontsSistema {

namespace {

void* llegeixConfiguracio(void*)
{
    FcInit();
    return nullptr;
}

} // namespace

Preparacio::Preparacio()
{
    // On a processor other than this thread's: left to the scheduler, a new thread often waits
    // behind its busy creator for milliseconds before it first runs, and the reading starts late.
    pthread_attr_t atributs;
    pthread_attr_init(&atributs);
    cpu_set_t cpus;
    const int aqui = sched_getcpu();
    if (aqui >= 0 && sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_ISSET(aqui, &cpus) && CPU_COUNT(&cpus) > 1) {
        CPU_CLR(aqui, &cpus);
        pthread_attr_setaffinity_np(&atributs, sizeof cpus, &cpus);
    }
    m_actiu = pthread_create(&m_fil, &atributs, llegeixConfiguracio, nullptr) == 0;
    pthread_attr_destroy(&atributs);
    // An affinity refused: a thread wherever the scheduler puts it. With no thread at all fontconfig
    // reads its configuration when Qt first asks, as it would anyway.
    if (!m_actiu)
        m_actiu = pthread_create(&m_fil, nullptr, llegeixConfiguracio, nullptr) == 0;
}

Preparacio::~Preparacio() { espera(); }

void Preparacio::espera()
{
    if (m_actiu) {
        pthread_join(m_fil, nullptr);
        m_actiu = false;
    }
}

} // namespace fontsSistema
