#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole lines of a text spectrum file read many at a time with the processor's vector instructions:
// 64 bytes from the start of a line are classified at once into bit masks (digits, blanks, commas,
// signs, line ends), the shape of all their lines is checked with a few operations on the masks, and
// the numbers of the lines found good are read without a branch per byte. Only lines of one plain
// shape are taken, the others are left to the readers field by field:
//     blanks, [sign] 1 to 7 digits, comma, blanks, [sign] 1 to 7 digits, comma, text, [CR] LF
// (no blank before a comma, no quote and no other comma or CR in the line, under 64 bytes). Such a
// line reads as its two numbers and a dropped text, and the next record starts right after its LF.
namespace linies {

// The instruction sets this reading can use. Cap: none (the lines are left to the other readers).
enum class Joc { Cap, Sse2, Avx2, Avx512 };

// The sets this build and this machine can run, Cap first and the fastest last.
const std::vector<Joc>& disponibles();
// The set in use: the fastest unless a test picked another one of disponibles().
Joc triat();
void tria(Joc joc);
const char* nom(Joc joc);

// Where the reading tells the gauges: `finsA`, a position counted as `origen` counts the byte at q.
// After each line whose end reaches it, `avis` is told the position after that line and gives the
// next finsA.
using Avis = std::size_t (*)(void* context, std::size_t posicio);
struct Galga {
    std::size_t origen = 0;
    std::size_t finsA = 0;
    Avis avis = nullptr;
    void* context = nullptr;
};

// Reads lines from `q` (the start of a record) on, none of whose bytes reaches `fi`, into
// primers[0..] and segons[0..]: at most `maxim`. How many; `despres` is then the start of the
// record after them.
int llegeix(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim, Galga& galga,
            const char*& despres);

} // namespace linies
