/*
 * Turns folder keys into salted hashes and checks typed keys against what a line stores, whether
 * hash or clear text. HashClaveCarpeta draws a fresh salt and HashConSal joins marker, encoded
 * salt and derived digest; ClaveCarpetaCorrecta reads the salt back out of a stored hash and
 * recomputes the whole text, so a check needs nothing beyond the column itself.
 * SustituirClaveEnClaro replaces a clear key after a right answer. The container functions copy
 * one line's stored text to the other lines of its container, so those lines share the
 * already-hashed value instead of hashing again.
 */
#include "ClavesCarpeta.h"

#include "startup/ValoresSesion.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <db/StatementHelpers.h>
#include <db/TransactionUnit.h>

namespace {

// The marker holds a character outside base64url, so no hash is mistaken for
// a key typed in clear by an older version, and none of those for a hash.
const QString kMarcador = QStringLiteral("$L1");
// Six bytes encode to exactly 8 base64 characters and eighteen to 24, with no padding to drop: 3 +
// 8 + 24 = 35 = kLongitudClaveCarpeta, so a hash fills the key column exactly.
constexpr int kBytesSal = 6;      // 8 characters
constexpr int kBytesResumen = 18; // 24 characters
// Every hashing and every check of a hashed key repeats the HMAC this many times, so a right and a
// wrong answer cost the same work.
constexpr int kIteraciones = 20000;

QString NombreColumna(TColumnaClave columna)
{
    return columna == TColumnaClave::Lectura ? QStringLiteral("CLAVE_LECTURA")
                                             : QStringLiteral("CLAVE_ESCRITURA");
}

const QByteArray::Base64Options kBase64 =
    QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// PBKDF2-HMAC-SHA256, one block, cut to the digest's width.
QByteArray Derivar(const QByteArray& clave, const QByteArray& sal)
{
    // The key is the HMAC key, and the salt followed by the big-endian block index 1 is the first
    // message; each later round hashes only the previous round's output and XORs it into t.
    // SHA-256 gives 32 bytes, of which the first 18 are kept.
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, clave);
    hmac.addData(sal);
    hmac.addData(QByteArray("\0\0\0\1", 4));
    QByteArray u = hmac.result();
    QByteArray t = u;
    for (int i = 1; i < kIteraciones; ++i) {
        hmac.reset();
        hmac.addData(u);
        u = hmac.result();
        for (qsizetype j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t.left(kBytesResumen);
}

QString Codificar(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(kBase64));
}

bool EsBase64Url(QStringView texto)
{
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        const bool valido = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                            (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!valido)
            return false;
    }
    return true;
}

bool IgualesBytes(const QByteArray& a, const QByteArray& b)
{
    // A length difference returns at once; for equal lengths every byte is visited and the
    // differences are OR-ed together, so the loop never stops at the first mismatch.
    if (a.size() != b.size())
        return false;
    unsigned char diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferencia == 0;
}

QString HashConSal(const QString& clave, const QByteArray& sal)
{
    return kMarcador + Codificar(sal) + Codificar(Derivar(clave.toUtf8(), sal));
}

} // namespace

QString HashClaveCarpeta(const QString& clave)
{
    if (clave.isEmpty())
        return {};
    // Each of the 6 salt bytes comes from the system generator, so two hashes of the same key
    // differ and equal stored texts do not show equal keys.
    QByteArray sal(kBytesSal, Qt::Uninitialized);
    for (char& c : sal)
        c = char(QRandomGenerator::system()->bounded(256));
    return HashConSal(clave, sal);
}

bool EsHashClaveCarpeta(const QString& guardada)
{
    // All three tests must hold: a clear key that happens to start with the marker but has the
    // wrong length, or a character outside base64url, is still treated as clear.
    return guardada.size() == kLongitudClaveCarpeta && guardada.startsWith(kMarcador) &&
           EsBase64Url(QStringView(guardada).mid(kMarcador.size()));
}

bool IgualesTiempoConstante(const QString& a, const QString& b)
{
    // Digests of equal width: the time depends on neither length nor content.
    return IgualesBytes(QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256),
                        QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256));
}

bool ClaveCarpetaCorrecta(const QString& tecleada, const QString& guardada)
{
    if (guardada.isEmpty() || tecleada.isEmpty())
        return false;
    // A stored value without the hash form is a clear key from before hashing and is compared
    // through IgualesTiempoConstante.
    if (!EsHashClaveCarpeta(guardada))
        return IgualesTiempoConstante(tecleada, guardada);
    // The 8 characters after the marker decode back to the 6 salt bytes. Hashing the typed key
    // with them reproduces the stored text exactly when the key is right, and the whole
    // 35-character texts are compared.
    const QByteArray sal =
        QByteArray::fromBase64(guardada.mid(kMarcador.size(), 8).toLatin1(), kBase64);
    return IgualesBytes(HashConSal(tecleada, sal).toLatin1(), guardada.toLatin1());
}

bool SustituirClaveEnClaro(db::Database& base, int idLinea, TColumnaClave columna,
                           const QString& clave)
{
    // A non-positive id, an empty key or a key already in hash form changes nothing and returns
    // false.
    if (idLinea <= 0 || clave.isEmpty() || EsHashClaveCarpeta(clave))
        return false;
    const QString nombre = NombreColumna(columna);
    // Retaining: the lists open on this connection keep their cursors.
    db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
    // The WHERE on the clear text makes the update conditional: if another clerk changed or hashed
    // the key since it was read, no row matches and the result is false. The column name comes
    // only from NombreColumna, one of two fixed names.
    const qint64 filas =
        db::execute(base,
                    QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET %1 = :ParHash WHERE "
                                   "(IDLINEASTIPODOCUMENTOS = :ParIdLinea) AND (%1 = :ParClave)")
                        .arg(nombre),
                    {{QStringLiteral("ParHash"), HashClaveCarpeta(clave)},
                     {QStringLiteral("ParIdLinea"), idLinea},
                     {QStringLiteral("ParClave"), clave}});
    unidad.commit();
    return filas > 0;
}

namespace {

// Null and empty text both mean no key.
bool SinClave(const QVariant& clave)
{
    return clave.isNull() || clave.toString().isEmpty();
}

} // namespace

TClavesCarpeta ClavesDeContenedora(db::Database& base, int idTipo, const QString& contenedora)
{
    // FIRST 1 with ORDER BY the id picks the container's smallest line; a container with no line
    // yet gives two null QVariants.
    const std::optional<QVariantList> fila = db::row(
        base,
        QStringLiteral("SELECT FIRST 1 CLAVE_LECTURA, CLAVE_ESCRITURA FROM "
                       "LINEASTIPODOCUMENTOS WHERE (ID_TIPOSDOCUMENTOS = :ParIdTipo) AND "
                       "(CARPETACONTENEDORA = :ParCarpeta) ORDER BY "
                       "IDLINEASTIPODOCUMENTOS"),
        {{QStringLiteral("ParIdTipo"), idTipo}, {QStringLiteral("ParCarpeta"), contenedora}});
    if (!fila)
        return {};
    return {fila->at(0), fila->at(1)};
}

void PropagarClaveContenedora(db::Database& base, int idTipo, const QString& contenedora,
                              TColumnaClave columna, const QVariant& anterior,
                              const QVariant& nueva)
{
    // Nothing is done when both sides lack a key or both hold the same text; for example, anterior
    // null and nueva an empty string count as unchanged.
    if (SinClave(anterior) == SinClave(nueva) &&
        (SinClave(anterior) || anterior.toString() == nueva.toString()))
        return;
    // With no previous key, the lines to update are those holding NULL or empty, matching
    // SinClave. Both %1 in this condition are filled by the arg below, because the condition is
    // joined to the statement first.
    const QString condicion = SinClave(anterior) ? QStringLiteral("((%1 IS NULL) OR (%1 = ''))")
                                                 : QStringLiteral("(%1 = :ParAnterior)");
    // Removing a key writes NULL, never an empty string. ParAnterior is bound only when the
    // condition uses it.
    QVariantMap parametros{{QStringLiteral("ParNueva"), SinClave(nueva) ? QVariant() : nueva},
                           {QStringLiteral("ParIdTipo"), idTipo},
                           {QStringLiteral("ParCarpeta"), contenedora}};
    if (!SinClave(anterior))
        parametros.insert(QStringLiteral("ParAnterior"), anterior);
    db::execute(base,
                (QStringLiteral("UPDATE LINEASTIPODOCUMENTOS SET %1 = :ParNueva WHERE "
                                "(ID_TIPOSDOCUMENTOS = :ParIdTipo) AND (CARPETACONTENEDORA = "
                                ":ParCarpeta) AND ") +
                 condicion)
                    .arg(NombreColumna(columna)),
                parametros);
}

int InsertarLineaConClaves(db::Database& base, int idTipo, const QString& contenedora,
                           const QString& subcarpeta)
{
    // The container's keys are read before the new line exists and are copied as stored text, so
    // the new line takes the hashes unchanged; for a container not there yet they are null.
    const TClavesCarpeta claves = ClavesDeContenedora(base, idTipo, contenedora);
    // The id is drawn from the generator before the insert, so the caller gets it back without
    // reading the row.
    const int id =
        db::value(base, QStringLiteral("SELECT GEN_ID(GENIDLINEASTIPODOCUMENTOS, 1) FROM "
                                       "RDB$DATABASE"))
            .toInt();
    db::execute(base,
                QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                               "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA, CLAVE_LECTURA, "
                               "CLAVE_ESCRITURA) VALUES (:ParId, :ParIdTipo, :ParCarpeta, "
                               ":ParSubcarpeta, :ParLectura, :ParEscritura)"),
                {{QStringLiteral("ParId"), id},
                 {QStringLiteral("ParIdTipo"), idTipo},
                 {QStringLiteral("ParCarpeta"), contenedora},
                 {QStringLiteral("ParSubcarpeta"), subcarpeta},
                 {QStringLiteral("ParLectura"), claves.lectura},
                 {QStringLiteral("ParEscritura"), claves.escritura}});
    return id;
}

std::optional<TDocumentoAbrir> LeerDocumentoAbrir(db::Database& base, const TValoresSesion& sesion,
                                                  int idDocumento)
{
    // The left join keeps a document whose line is gone: its idLinea becomes 0 and its keys empty.
    // A document of another company or calling program is not found, just like a deleted one.
    const std::optional<QVariantList> fila = db::row(
        base,
        QStringLiteral("SELECT D.IDDOCUMENTOS, D.ID_LINEATIPODOCUMENTO, D.RUTAFICHERO_SERVIDOR, "
                       "L.CLAVE_LECTURA, L.CLAVE_ESCRITURA FROM DOCUMENTOS D LEFT OUTER JOIN "
                       "LINEASTIPODOCUMENTOS L ON (L.IDLINEASTIPODOCUMENTOS = "
                       "D.ID_LINEATIPODOCUMENTO) WHERE (D.IDDOCUMENTOS = :ParIdDocumento) AND "
                       "(D.ID_EMPRESAADMINISTRADOR = :ParIdAdministrador) AND (D.PROGRAMAORIGEN = "
                       ":ParProgramaOrigen)"),
        {{QStringLiteral("ParIdDocumento"), idDocumento},
         {QStringLiteral("ParIdAdministrador"), sesion.IdEmpresaAdministrador},
         {QStringLiteral("ParProgramaOrigen"), sesion.ProgramaOrigen}});
    if (!fila)
        return std::nullopt;
    TDocumentoAbrir documento;
    documento.idDocumento = fila->at(0).toInt();
    documento.idLinea = fila->at(1).toInt();
    documento.rutaServidor = fila->at(2).toString();
    documento.claveLectura = fila->at(3).toString();
    documento.claveEscritura = fila->at(4).toString();
    return documento;
}

QString TextoDocumentoInexistente()
{
    return QStringLiteral("\t\n\t\nEl documento ya no existe: se ha eliminado después de cargar "
                          "la lista.");
}
