/*
 * Writes bytes through QSaveFile, so the destination changes only on commit, and turns each
 * failure into WriteError.
 */
#include "SaveFile.h"

#include "Errors.h"

#include <QDir>
#include <QSaveFile>

namespace files {

QString writeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede grabar el fichero \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(writeFailure(path, file.errorString()));
    // A short write reads the reason before cancelWriting drops the temporary file.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw WriteError(writeFailure(path, reason));
    }
    if (!file.commit())
        throw WriteError(writeFailure(path, file.errorString()));
}

} // namespace files
