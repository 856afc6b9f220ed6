#include "MemoriaSistema.h"

#include <QThreadPool>

#include <algorithm>
#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace arrencada {

bool retornaBlocsGrans(std::size_t llindar)
{
#if defined(__GLIBC__)
    // Setting the threshold also stops the allocator from moving it (and the trim threshold with it).
    return llindar <= std::size_t(INT_MAX) && mallopt(M_MMAP_THRESHOLD, int(llindar)) == 1;
#else
    (void)llindar;
    return false;
#endif
}

void limitaFilsDeQt(int fils)
{
    if (QThreadPool* conjunt = QThreadPool::globalInstance())
        conjunt->setMaxThreadCount(std::max(1, fils));
}

} // namespace arrencada
