#pragma once

#include "Template.h"

#include <QByteArray>
#include <QString>

namespace report {

// The bytes of a template, as kept in the database blob and in ".QR2" files:
// the magic word, a format version, then the structured body. Any other bytes
// are a foreign template: they are kept and copied unchanged, but cannot be
// previewed, printed or designed.
namespace templatefile {

// The first bytes of every template this program writes.
inline constexpr char Magic[] = "LGJPLANT";
inline constexpr int MagicSize = 8;
// The version written; readers accept this one and older ones.
inline constexpr int Version = 1;

// True when the bytes start with the magic word (of any version).
bool isTemplate(const QByteArray& bytes);
// True for bytes that hold something that is not a template of ours. An empty
// blob is neither: it holds no template at all.
bool isForeign(const QByteArray& bytes);

QByteArray write(const Template& report);
// Throws TemplateError for a foreign blob, a newer version or a damaged body.
Template read(const QByteArray& bytes);

// Whole files; write() replaces the file only once it is complete.
Template readFile(const QString& path);
void writeFile(const Template& report, const QString& path);

} // namespace templatefile

} // namespace report
