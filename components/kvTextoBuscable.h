#pragma once

#include <QString>
#include <QStringList>

// A searched text reaches the database bound in its character set
// (ISO8859_1): a character outside it can match nothing, and the engine
// refuses the whole statement. The search windows ask before they search.

// What the clerk is told: the character cannot be searched in the field of
// that label.
QString TextoCaracterNoBuscable(const QString& etiqueta, const QString& caracter);

// The title a search window's grid lines ("FIELD<tab>width<tab>title") give
// `campo`; the field itself when no line names it.
QString TituloDeCampo(const QStringList& lineasRejilla, const QString& campo);
