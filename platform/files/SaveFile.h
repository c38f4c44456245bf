#pragma once

#include <QByteArray>
#include <QString>

namespace files {

// Writes the bytes through a temporary file in the destination folder that
// replaces the destination only once complete and flushed: on failure the
// destination is as before. Throws WriteError naming the file and the
// reason.
void saveFile(const QString& path, const QByteArray& bytes);

// The text of a failed write, for writers that fill the file themselves.
QString writeFailure(const QString& path, const QString& reason);

} // namespace files
