#pragma once

#include <cstddef>

// How the program's memory goes back to the system.
namespace arrencada {

// The allocator's own starting threshold, kept fixed.
inline constexpr std::size_t kLlindarBlocGran = 128 * 1024;

// From here on every block of at least `llindar` bytes (the pictures, the plot images) is a mapping
// of its own, given back to the system when freed. By default the allocator raises that threshold to
// the largest block freed so far, so after the first large picture is freed the next ones come from
// its heap, whose pages stay resident when they are freed: a start-up that makes and drops a few
// large pictures keeps their memory for the whole run. False when the allocator refuses.
bool retornaBlocsGrans(std::size_t llindar = kLlindarBlocGran);

// Qt's own helper threads (its global pool), which it starts for large image conversions, smooth
// scalings and fills: one at most. Each thread the pool starts stays for the run with its stack and
// its allocator arena resident, about 40 KiB each, and on a machine of many cores it starts one per
// core for the first large picture painted; the program's pictures are small enough for one.
void limitaFilsDeQt(int fils = 1);

} // namespace arrencada
