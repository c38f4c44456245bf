/*
 * Writes a byte array to a file through QSaveFile, so the old file stays in place until commit
 * succeeds; any failed open, short write or commit throws Error with the native path and Qt's
 * reason.
 */
#include "SaveFile.h"

#include "Error.h"

#include <QDir>
#include <QSaveFile>

namespace pdf {

QString writeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("No se puede grabar el fichero \"%1\": %2")
        .arg(QDir::toNativeSeparators(path), reason);
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(writeFailure(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The reason is read before cancelWriting, so the message reports the failed write itself.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Error(writeFailure(path, reason));
    }
    if (!file.commit())
        throw Error(writeFailure(path, file.errorString()));
}

} // namespace pdf
