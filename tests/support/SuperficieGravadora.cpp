#include "SuperficieGravadora.h"

#include <cmath>
#include <utility>

namespace {
bool finits(double a, double b, double c = 0, double d = 0)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

SuperficieGravadora::Crida nova(SuperficieGravadora::Tipus tipus, double x1 = 0, double y1 = 0, double x2 = 0,
                                double y2 = 0, int32_t color = Superficie::kColorPrimerPla)
{
    SuperficieGravadora::Crida c;
    c.tipus = tipus;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    c.color = color;
    return c;
}

// Characters, not bytes: a UTF-8 continuation byte does not start a character.
std::size_t caracters(std::string_view text)
{
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}
} // namespace

SuperficieGravadora::SuperficieGravadora(double amplada, double alcada, bool nomesCompta)
    : m_amplada(amplada), m_alcada(alcada), m_nomesCompta(nomesCompta)
{
}

void SuperficieGravadora::posaMida(double amplada, double alcada)
{
    m_amplada = amplada;
    m_alcada = alcada;
}

void SuperficieGravadora::buida()
{
    m_crides.clear();
    m_nombreLinies = 0;
    m_nombrePunts = 0;
    m_nombreTextos = 0;
    m_nombreNoFinits = 0;
}

void SuperficieGravadora::grava(Crida crida)
{
    if (m_nomesCompta)
        return;
    crida.grossor = crida.tipus == Tipus::Grossor ? crida.grossor : m_grossor;
    crida.estil = crida.tipus == Tipus::Estil ? crida.estil : m_estil;
    crida.retingut = m_retingut;
    m_crides.push_back(std::move(crida));
}

void SuperficieGravadora::posaGrossor(int pixels)
{
    m_grossor = pixels;
    Crida c = nova(Tipus::Grossor);
    c.grossor = pixels;
    grava(std::move(c));
}

void SuperficieGravadora::posaEstil(int estil)
{
    m_estil = estil;
    Crida c = nova(Tipus::Estil);
    c.estil = estil;
    grava(std::move(c));
}

void SuperficieGravadora::linia(double x1, double y1, double x2, double y2, int32_t color)
{
    ++m_nombreLinies;
    if (!finits(x1, y1, x2, y2))
        ++m_nombreNoFinits;
    if (m_nomesCompta)
        return;
    grava(nova(Tipus::Linia, x1, y1, x2, y2, color));
}

void SuperficieGravadora::punt(double x, double y, int32_t color)
{
    ++m_nombrePunts;
    if (!finits(x, y))
        ++m_nombreNoFinits;
    if (m_nomesCompta)
        return;
    grava(nova(Tipus::Punt, x, y, x, y, color));
}

double SuperficieGravadora::ampladaText(std::string_view text) { return kAmpladaCaracter * double(caracters(text)); }

double SuperficieGravadora::alcadaText(std::string_view) { return kAlcadaText; }

void SuperficieGravadora::text(double x, double y, std::string_view text)
{
    ++m_nombreTextos;
    if (!finits(x, y))
        ++m_nombreNoFinits;
    if (m_nomesCompta)
        return;
    Crida c = nova(Tipus::Text, x, y, x, y);
    c.text = std::string(text);
    grava(std::move(c));
}

void SuperficieGravadora::neteja() { grava(nova(Tipus::Neteja)); }

void SuperficieGravadora::posaModeRetingut(bool actiu)
{
    m_retingut = actiu;
    grava(nova(Tipus::ModeRetingut));
}

std::vector<SuperficieGravadora::Crida> SuperficieGravadora::crides(Tipus tipus) const
{
    std::vector<Crida> r;
    for (const Crida& c : m_crides) {
        if (c.tipus == tipus)
            r.push_back(c);
    }
    return r;
}
