#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The name and path rules of the folder tree, apart from the widget so that
// they can be called directly.

// The masks of a mask text: split at ";", each part trimmed, empty parts
// dropped; an empty text means "*.*".
QStringList PartirMascaras(const QString& texto);

// Whether a file name matches one mask, ignoring letter case: "*" takes any
// run of characters (trying every length, so "*.c" matches "a.config.c"), "?"
// exactly one; "*.*" takes any name that holds a ".".
bool CoincideMascara(const QString& nombre, const QString& mascara);
// Whether the name matches any of the masks.
bool CoincideMascaras(const QString& nombre, const QStringList& mascaras);

// Names in the order a person expects: letter case and accents ignored, runs
// of digits compared by their value ("carpeta 2" before "carpeta 10"); names
// that differ only in those respects are still ordered, so the result is 0
// only for equal names. Returns -1, 0 or 1.
int CompararNombres(const QString& a, const QString& b);

// The folder itself when it exists, otherwise its nearest existing ancestor;
// a relative path is taken from the current folder. Empty for an empty path.
QString CarpetaExistenteMasCercana(const QString& ruta);

// The mount points of a /proc/self/mountinfo text that a user would browse:
// those under /media, /run/media and /mnt, in the order listed, with the
// kernel's octal escapes (a blank is "\040") decoded.
QStringList PuntosDeMontajeVisibles(const QByteArray& mountinfo);
