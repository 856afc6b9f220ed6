#pragma once

// Every text the program shows in a message box, kept in one place.
namespace textos {
inline constexpr const char* titol = "Zentavo 1.1";
inline constexpr const char* formatIncorrecte = "¡¡¡ FORMAT DE FITXER INCORRECTE !!!";
inline constexpr const char* massaEspectres = "Si vols  un altre espectre haurás d´esborrar-ne un!!";
inline constexpr const char* nomesUnEspectre = "Esta opciò es sòls vàlida per a un espectre";
inline constexpr const char* errorFons = "Error al calcular el fons";
inline constexpr const char* reduixEscala = "Reduixca l'escala si's plau";
inline constexpr const char* estasSegur = "Estàs segur?";
inline constexpr const char* posaDisquet = "¡¡¡ POSA UN DISCKET EN LA UNITAT ELEGIDA !!!";
inline constexpr const char* seleccionaArxiu = "!!!! SELECCIONA UN ARXIU ¡¡¡¡¡";
inline constexpr const char* espectreNoDefinit = "Espectre no definit";
inline constexpr const char* operacioNoRealitzable = "Operació no realitzable";
inline constexpr const char* primerCalRegio = "Primer cal avaluar una regió amb ROI.";
inline constexpr const char* errorInesperat = "S'ha produït un error inesperat: l'operació no s'ha acabat.";
inline constexpr const char* senseCalculadora = "No s'ha pogut iniciar cap calculadora.";
inline constexpr const char* treureEspectre = "Vols treure aquest espectre de la llista?";
} // namespace textos
