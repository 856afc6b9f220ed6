#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here: small hand-written edge cases, synthetic spectra, and one real detector
spectrum from tests/data (a copy of public detector spectra) converted into both file formats. Run it again after a
change; files are rewritten in place, the regressions folder is never touched.
"""
import csv
import math
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")
real = os.path.join(here, "..", "tests", "data", "nai_digibase.csv")


def write(target, name, data):
    d = os.path.join(corpus, target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def binary(n, counts, header_fill=0):
    head = bytearray([header_fill] * 512)
    struct.pack_into("<h", head, 266, n)
    return bytes(head) + b"".join(struct.pack("<i", c) for c in counts)


def text(records, header=None, sep=", ", eol="\r\n"):
    header = header or ["ZENTAVO", "Detector NaI", "01-02-1995", "Temps 300", "Canals"]
    lines = list(header) + [sep.join(str(x) for x in r) for r in records]
    return eol.join(lines) + eol


def synthetic(n, peak=300.0, width=12.0, height=900.0, scale=2000.0):
    return [int(scale * math.exp(-i / 400.0) + height * math.exp(-0.5 * ((i - peak) / width) ** 2)) for i in range(n)]


def real_counts():
    if not os.path.exists(real):
        return synthetic(1024)
    with open(real, newline="") as f:
        rows = list(csv.reader(f))[1:]
    return [int(r[1]) for r in rows]


def main():
    # Binary reader
    write("fuzz_binari", "un_punt.bin", binary(0, [7]))
    write("fuzz_binari", "deu_punts.bin", binary(9, range(10, 20)))
    write("fuzz_binari", "curt_1023.bin", binary(1023, synthetic(100)))
    write("fuzz_binari", "mig_punt.bin", binary(3, [1, 2])[:-2])
    write("fuzz_binari", "complet_2049.bin", binary(2049, synthetic(2050)))
    write("fuzz_binari", "massa_llarg_2050.bin", binary(2050, synthetic(2051)))
    write("fuzz_binari", "n_negatiu.bin", binary(-1, [5, 6, 7]))
    write("fuzz_binari", "extrems.bin", binary(4, [2**31 - 1, -2**31, 0, -1, 1]))
    write("fuzz_binari", "nomes_capcalera.bin", binary(100, []))
    write("fuzz_binari", "capcalera_tallada.bin", bytes(267))
    write("fuzz_binari", "capcalera_ff.bin", binary(15, range(16), header_fill=0xFF))
    write("fuzz_binari", "buit.bin", b"")
    write("fuzz_binari", "real_nai.bin", binary(1023, real_counts()))

    # Text reader
    write("fuzz_text", "tres_punts.cal", text([(0, 12, 0.5), (1, 34, 0.5), (2, 56, 0.5)]))
    write("fuzz_text", "blancs.cal", text([(5, 100, "x"), (6, 200, "y")], sep=" ", eol="\n"))
    write("fuzz_text", "cometes.cal", '"a,b","c",d,e,f\n1,2,"x,y"\n3,4,"z"\n')
    write("fuzz_text", "decimals.cal", text([(1.5, 2.5, 0), (-3, 1e3, 0), (2.49, 7.5e0, 0)]))
    write("fuzz_text", "dues_columnes.cal", text([(1, 2), (3, 4), (5, 6)]))
    write("fuzz_text", "nomes_capcalera.cal", text([]))
    write("fuzz_text", "gran.cal", text([(1, 99999999999, 0)]))
    write("fuzz_text", "sense_final.cal", text([(0, 1, 0), (1, 2, 0)])[:-2])
    write("fuzz_text", "lletres.cal", text([("abc", "12x", "q"), (1, 2, 3)]))
    write("fuzz_text", "tabuladors.cal", "h1\nh2\nh3\nh4\nh5\n\t1,\t2 ,3\n 4 , 5 , 6 \n")
    write("fuzz_text", "sintetic_2050.cal", text([(i, c, 0) for i, c in enumerate(synthetic(2050))], sep=","))
    write("fuzz_text", "sintetic_2051.cal", text([(i, c, 0) for i, c in enumerate(synthetic(2051))], sep=","))
    write("fuzz_text", "real_nai.cal", text([(i, c, 0) for i, c in enumerate(real_counts())], sep=","))
    write("fuzz_text", "buit.cal", b"")

    # Field reader: any text
    for name in ("tres_punts.cal", "cometes.cal", "tabuladors.cal", "lletres.cal", "decimals.cal"):
        with open(os.path.join(corpus, "fuzz_text", name), "rb") as f:
            write("fuzz_camps", name, f.read())
    write("fuzz_camps", "camps_buits.txt", ",,,\r\n\r\n, ,\n")
    write("fuzz_camps", "cometa_oberta.txt", '"sense tancar, 1, 2\n')
    write("fuzz_camps", "exponents.txt", "1e5, -2.5E-3, +7, .5, 5., 1e400, -1e-400\n")

    # Number helpers: one text per seed
    for i, t in enumerate(["12", "0.66 keV", "1,5", "abc", "1 200", "-3.5e2", " .25", "1e400", "-", "+.",
                           "1.2.3", "\t\n 7", "1234.56789", "-0.00004", "9999999999", "2.5E-7", "1e", "- 5"]):
        write("fuzz_valor", "valor_%02d.txt" % i, t)

    # Whole-spectrum analysis: a mode byte, then counts (16-bit, or 32-bit signed with mode bit 3)
    def cerca(mode, counts):
        if mode & 8:
            return bytes([mode]) + b"".join(struct.pack("<i", c) for c in counts)
        return bytes([mode]) + b"".join(struct.pack("<H", max(0, min(c, 65535))) for c in counts)

    def llegeix(nom):
        with open(os.path.join(here, "..", "tests", "data", nom)) as f:
            return [int(r[1]) for r in list(csv.reader(f))[1:]]

    write("fuzz_cerca", "eu152_calibrat_ajust.bin", cerca(0x14 | 0x20, llegeix("hpge_eu152.csv")))
    write("fuzz_cerca", "eu152_sense_calibrat.bin", cerca(0x00, llegeix("hpge_eu152.csv")))
    write("fuzz_cerca", "kelp_32bits_ajust.bin", cerca(0x1C, llegeix("hpge_kelp_k40.csv")))
    write("fuzz_cerca", "nai.bin", cerca(0x05, llegeix("nai_digibase.csv")))
    write("fuzz_cerca", "maxims_32bits.bin", cerca(0x0C, [2 ** 31 - 1] * 2050))
    write("fuzz_cerca", "tres_canals.bin", cerca(0x04, [5, 100, 5]))
    write("fuzz_cerca", "buit.bin", bytes([0x04]))
    write("fuzz_cerca", "punxa.bin", cerca(0x14, [0] * 1000 + [60000] + [0] * 1049))
    write("fuzz_cerca", "negatius.bin", cerca(0x0C, [(-1) ** i * 1000 * i for i in range(600)]))

    os.makedirs(os.path.join(corpus, "regressions"), exist_ok=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
