/*
 * Gives the account view the texts of its tree and title band, and reads the documents that the
 * view acts on. The account's documents come ordered by origin from SentenciaDocumentosCuenta.
 * AgruparDocumentos cuts that list into runs of one origin and captions each run with
 * TituloGrupoOrigen and its count. TextoDocumento makes each document a ";"-separated row after
 * ValorFila has rewritten separators and line breaks inside its values. CargarReferenciaDocumento
 * overwrites the record returned by DatosDocumentoReferencia, the same record that the folder
 * browser fills.
 */
#include "ReglasCuentas.h"

#include "ReglasNavegador.h"
#include "startup/ValoresSesion.h"

#include <QDateTime>
#include <db/StatementHelpers.h>
#include <db/ZeroDate.h>

namespace {

// A code paired with a text. Both lookup tables below use it.
struct TTituloOrigen
{
    const char* codigo;
    const char* titulo;
};

// The group captions of the origin codes. A code in no row is captioned "SIN ESPECIFICAR".
const TTituloOrigen kTitulosOrigen[] = {
    {"CL", "CLIENTES"},
    {"PO", "PROVEEDORES"},
    {"MA", "MANDATOS_COBRO"},
    {"PR", "PRESUPUESTOS"},
    {"PV", "PEDIDOS DE VENTA"},
    {"PC", "PEDIDOS DE COMPRA"},
    {"AV", "ALBARANES DE VENTA"},
    {"AC", "ALBARANES DE COMPRA"},
    {"FV", "FACTURAS DE VENTA"},
    {"FX", "E-FACTURAS DE VENTA"},
    {"FC", "FACTURAS DE COMPRA"},
    {"FY", "E-FACTURAS DE COMPRA"},
    {"RC", "RECIBOS DE COBROS"},
    {"RP", "RECIBOS DE PAGOS"},
    {"RE", "REMESAS"},
    {"LV", "LISTADOS VARIOS"},
    {"NO", "NOMINAS"},
    {"MH", "MODELOS HACIENDA"},
    {"IA", "INFORMES ANUALES"},
    {"XX", "OTROS"},
    {"ST", "SAT"},
};

// The names of the file-type letters. The lookup is exact, so "p" finds no row and gives an empty
// name.
const TTituloOrigen kNombresTipo[] = {
    {"P", "PDF"},   {"W", "WORD"},           {"E", "EXCELL"},
    {"T", "TEXTO"}, {"I", "IMAGEN"},         {"M", "MULTIMEDIA"},
    {"R", "RTF"},   {"D", "POWERPOINT"},     {"A", "ACCESS"},
    {"X", "XML"},   {"B", "COMPRIMIDO BZ2"}, {"O", "MAIL OUTLOOK"},
    {"H", "WEB"},
};

// The row's column separator. ValorFila rewrites it inside values so that columns do not shift.
const QString kSeparador = QStringLiteral(";");

// The same length whatever the password: the mask tells nothing of it.
const QString kMascara = QStringLiteral("********");

// Null gives an empty text. A date-time value goes through TextoFechaDocumento, which also blanks
// zero dates, and any other value is converted with toString.
QString TextoReferencia(const QVariant& valor)
{
    if (valor.isNull())
        return {};
    if (valor.metaType().id() == QMetaType::QDateTime)
        return TextoFechaDocumento(valor);
    return valor.toString();
}

} // namespace

// Example: "FV" gives "   FACTURAS DE VENTA", and "" gives "   SIN ESPECIFICAR".
QString TituloGrupoOrigen(const QString& codigo)
{
    for (const TTituloOrigen& t : kTitulosOrigen)
        if (codigo == QLatin1String(t.codigo))
            return QStringLiteral("   ") + QLatin1String(t.titulo);
    return QStringLiteral("   SIN ESPECIFICAR");
}

// Example: ("FV", 3) gives "   FACTURAS DE VENTA - [3]".
QString TextoGrupo(const QString& codigo, int total)
{
    return TituloGrupoOrigen(codigo) + QStringLiteral(" - [") + QString::number(total) +
           QLatin1Char(']');
}

// Example: "P" gives "PDF", and "Z" gives "".
QString NombreTipoFichero(const QString& letra)
{
    for (const TTituloOrigen& t : kNombresTipo)
        if (letra == QLatin1String(t.codigo))
            return QLatin1String(t.titulo);
    return {};
}

QString ValorFila(const QString& valor)
{
    QString texto = valor;
    texto.replace(kSeparador, QStringLiteral(". "));
    // "\r\n" is replaced before the single characters, so a CR-LF pair becomes one blank and not
    // two. Example: "a;b\r\nc" gives "a. b c".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return texto;
}

// Null, invalid and zero dates, and values that do not convert to a valid date-time, all give an
// empty text.
QString TextoFechaDocumento(const QVariant& fecha)
{
    if (fecha.isNull() || !fecha.isValid() || db::isZeroDate(fecha))
        return {};
    const QDateTime momento = fecha.toDateTime();
    if (!momento.isValid())
        return {};
    // Only exactly 00:00:00 counts as having no time, so a document stamped at midnight shows its
    // date alone.
    return momento.time() == QTime(0, 0) ? momento.toString(QStringLiteral("dd/MM/yyyy"))
                                         : momento.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Columns: title with two leading blanks, type name, date, notes, file name and folder-line id.
// The notes are cut after ValorFila, so a ";" that became ". " counts two characters toward the
// limit of 100.
QString TextoDocumento(const TDocumentoCuenta& d)
{
    const QStringList columnas{
        QStringLiteral("  ") + ValorFila(d.titulo),
        ValorFila(NombreTipoFichero(d.tipo)),
        TextoFechaDocumento(d.fecha),
        ValorFila(d.observaciones).left(kLargoObservacionesFila),
        ValorFila(d.nombreFichero),
        QString::number(d.idLinea),
    };
    return columnas.join(kSeparador);
}

// Groups follow the input order, so the input must already be ordered by origin. An origin that
// appears in two separate runs makes two groups.
QList<TGrupoCuenta> AgruparDocumentos(const QList<TDocumentoCuenta>& documentos)
{
    QList<TGrupoCuenta> grupos;
    for (const TDocumentoCuenta& d : documentos) {
        // Each change of origin opens a group. The caption is left empty until every document has
        // been counted.
        if (grupos.isEmpty() || grupos.last().origen != d.origen)
            grupos.append(TGrupoCuenta{d.origen, QString(), {}});
        grupos.last().documentos.append(d);
    }
    // Example: no documents give one group with an empty origin and the text "   SIN ESPECIFICAR -
    // [0]".
    if (grupos.isEmpty())
        grupos.append(TGrupoCuenta{});
    for (TGrupoCuenta& g : grupos)
        g.texto = TextoGrupo(g.origen, int(g.documentos.size()));
    return grupos;
}

QString NombreCuentaMostrado(const QString& nombre)
{
    // toUpper maps all letters, accented ones included, unlike the search variants, which change
    // only A to Z.
    QString texto = nombre.toUpper();
    texto.replace(QLatin1Char('#'), QLatin1Char(' '));
    return texto;
}

QString TituloCuenta(const QString& codigo, const QString& nombre)
{
    return QStringLiteral("CUENTA:  ") + codigo + QStringLiteral(" - ") + nombre;
}

QString MascaraContrasenia(const QString& clave)
{
    // Example: "x" and "a long key" both give "********", and "" gives "".
    return clave.isEmpty() ? QString() : kMascara;
}

QString SentenciaDocumentosCuenta()
{
    // The caller binds ParCuenta, ParIdAdministrador and ParProgramaOrigen. Ordering by origin
    // first keeps each origin in one run for AgruparDocumentos, and the id breaks ties between
    // documents with the same date.
    return QStringLiteral(
        "SELECT DOCUMENTOS.IDDOCUMENTOS, DOCUMENTOS.TITULO_FICHERO, DOCUMENTOS.FECHA_DOCUMENTO, "
        "DOCUMENTOS.OBSERVACIONES, DOCUMENTOS.NOMBRE_FICHERO, DOCUMENTOS.ORIGEN_DOCUMENTO, "
        "DOCUMENTOS.TIPO_FICHERO, DOCUMENTOS.ID_LINEATIPODOCUMENTO FROM DOCUMENTOS WHERE "
        "(CUENTA = :ParCuenta) AND (ID_EMPRESAADMINISTRADOR = :ParIdAdministrador) AND "
        "(PROGRAMAORIGEN = :ParProgramaOrigen) ORDER BY DOCUMENTOS.ORIGEN_DOCUMENTO ASC, "
        "DOCUMENTOS.FECHA_DOCUMENTO DESC, DOCUMENTOS.IDDOCUMENTOS");
}

// Reads one document of the session's company and calling program. The twelve columns are taken in
// order into the record's slots.
bool CargarReferenciaDocumento(db::Database& base, const TValoresSesion& sesion, int idDocumento)
{
    const std::optional<QVariantList> fila = db::row(
        base,
        QStringLiteral("SELECT TITULO_FICHERO, NOMBRE_FICHERO, NUMERO_REGISTRO, NUMERO_DOCUMENTO, "
                       "CUENTA, NIF, TELEFONO, NOMBRECUENTA, FECHA_DOCUMENTO, PALABRAS_CLAVE, "
                       "IDDOCUMENTOS, OBSERVACIONES FROM DOCUMENTOS WHERE (IDDOCUMENTOS = "
                       ":ParIdDocumento) AND (ID_EMPRESAADMINISTRADOR = :ParIdAdministrador) AND "
                       "(PROGRAMAORIGEN = :ParProgramaOrigen)"),
        {{QStringLiteral("ParIdDocumento"), idDocumento},
         {QStringLiteral("ParIdAdministrador"), sesion.IdEmpresaAdministrador},
         {QStringLiteral("ParProgramaOrigen"), sesion.ProgramaOrigen}});
    if (!fila)
        return false;
    // Slots past the row's columns stay empty, and columns past the slot count are ignored.
    QStringList datos(kSlotsDocumentoReferencia);
    for (int i = 0; i < kSlotsDocumentoReferencia && i < fila->size(); ++i)
        datos[i] = TextoReferencia(fila->at(i));
    // The whole record is replaced only when a row was found, so earlier values do not survive in
    // unused slots.
    DatosDocumentoReferencia() = datos;
    return true;
}
