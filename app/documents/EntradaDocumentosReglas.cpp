/*
 * Holds the entry sheet's rules that need no window: it picks a type letter and icon from a file's
 * extension, checks typed names, chooses origin colours and account captions, and decides which
 * source documents get marked. Association by file name goes through LeerDocumentoAsociable for
 * the filing place, NombreAsociable for the companion's name, and BuscarDocumentoAsociable, which
 * builds its statement and binds its parameters from the same null tests. Search definitions are
 * built once into function statics and handed out by reference. CopiarFilaElegida checks every
 * copied value before it writes any.
 */
#include "EntradaDocumentosReglas.h"

#include "data/ReglasArchivo.h"
#include "messages/Excepciones.h"

#include <QFileInfo>
#include <db/DataSet.h>
#include <db/Field.h>
#include <db/StatementHelpers.h>
#include <files/PathRules.h>
#include <kvColores.h>

namespace {

// One table entry: the extension with its dot, compared literally against the file name's ending,
// the type letter returned as a one-character string, and the icon number.
struct TExtension
{
    const char* extension;
    char letra;
    int icono;
};

// TipoPorExtension scans this table in order and the first exact match wins; several extensions
// share a pair, e.g. ".jpg" and ".tif" both give 'I' and 4, the same pair as the fallback.
constexpr TExtension kExtensiones[] = {
    {".pdf", 'P', 0},  {".doc", 'W', 1},   {".docx", 'W', 1}, {".xls", 'E', 2}, {".xlsx", 'E', 2},
    {".txt", 'T', 3},  {".bmp", 'I', 4},   {".jpg", 'I', 4},  {".tif", 'I', 4}, {".gif", 'I', 4},
    {".avi", 'M', 5},  {".mpg", 'M', 5},   {".mpeg", 'M', 5}, {".rtf", 'R', 6}, {".ppt", 'D', 7},
    {".pps", 'D', 7},  {".mdb", 'A', 8},   {".mdw", 'A', 8},  {".xml", 'X', 9}, {".bz2", 'B', 10},
    {".msg", 'O', 11}, {".html", 'H', 12}, {".htm", 'H', 12},
};

// The text from the last "." of the file name on; empty without one.
QString Extension(const QString& ruta)
{
    // The dot is searched only in the name part that files::fileName returns.
    const QString nombre = files::fileName(ruta);
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    // "informe.v2.pdf" gives ".pdf" and "README" gives an empty string; ".bashrc" gives ".bashrc"
    // because a dot at position 0 is not negative.
    return punto < 0 ? QString() : nombre.mid(punto);
}

// 0x00BBGGRR, as the original gives its colours.
constexpr std::uint32_t kAzul = 0xFF0000;
// Passed to ColorDeNumero in the same byte order as kAzul.
constexpr std::uint32_t kVerde = 0x008000;
constexpr std::uint32_t kNaranja = 0x0080FF;
constexpr std::uint32_t kMarron = 0x004080;

} // namespace

// The comparison is case-sensitive, so an unlisted or differently cased ending, e.g. "scan.PNG",
// falls through to the image pair.
TTipoElegido TipoPorExtension(const QString& ruta)
{
    const QString extension = Extension(ruta);
    for (const TExtension& e : kExtensiones)
        if (extension == QLatin1String(e.extension))
            return {QString(QChar::fromLatin1(e.letra)), e.icono};
    // The fallback is the same pair as the listed image extensions.
    return {QStringLiteral("I"), 4};
}

void ComprobarNombreFichero(const QString& nombre)
{
    // Checked as a file part, not a folder part; the error is not caught here and reaches the
    // caller.
    files::checkPathPart(nombre, files::PathPart::File);
}

QColor ColorOrigen(const QString& nombreOrigen)
{
    // Both lists are built once, on the first call; matching is exact and case-sensitive, so
    // "pedidos de venta" gets black.
    static const QStringList ventas{
        QStringLiteral("Presupuestos"), QStringLiteral("Pedidos de Venta"),
        QStringLiteral("Albaranes de Venta"), QStringLiteral("Facturas de Venta"),
        QStringLiteral("E-Facturas de Venta")};
    static const QStringList compras{
        QStringLiteral("Pedidos de Compra"), QStringLiteral("Albaranes de Compra"),
        QStringLiteral("Facturas de Compra"), QStringLiteral("E-Facturas de Compra")};
    if (ventas.contains(nombreOrigen))
        return ColorDeNumero(kAzul);
    if (compras.contains(nombreOrigen))
        return ColorDeNumero(kVerde);
    if (nombreOrigen == QLatin1String("Apuntes"))
        return ColorDeNumero(kNaranja);
    if (nombreOrigen == QLatin1String("Otros Conta"))
        return ColorDeNumero(kMarron);
    // Any other name, the empty one included, is black.
    return ColorDeNumero(kvColor::clBlack);
}

QString TextoTipoCuenta(int indiceOrigen)
{
    // Positions 2, 4, 6 and 8 give the supplier caption; every other position up to 9, negatives
    // included, gives the client one. E.g. 3 gives "Cód. Cliente" and 10 gives "Cód. Cliente /
    // Proveedor".
    switch (indiceOrigen) {
    case 2:
    case 4:
    case 6:
    case 8:
        return QStringLiteral("Cód. Proveedor");
    default:
        return indiceOrigen <= 9 ? QStringLiteral("Cód. Cliente")
                                 : QStringLiteral("Cód. Cliente / Proveedor");
    }
}

// ---- association by file name -----------------------------------------------------

QString NombreAsociable(const QString& nombreFichero, const QString& tipo)
{
    const QString nombre = files::fileName(nombreFichero);
    if (nombre.isEmpty())
        return {};
    // Removes exactly the extension's length: "informe.final.PDF" with tipo "P" leaves
    // "informe.final" and gives "informe.final_1.pdf"; a name without a dot keeps its whole text.
    const QString base = nombre.left(nombre.size() - Extension(nombre).size());
    return base + QStringLiteral("_1") +
           (tipo == QLatin1String("P") ? QStringLiteral(".pdf") : QStringLiteral(".doc"));
}

std::optional<TDocumentoAsociable> LeerDocumentoAsociable(db::Database& base, int idDocumento)
{
    // The three columns are read back by position, in the order of this SELECT.
    const std::optional<QVariantList> fila =
        db::row(base,
                QStringLiteral("SELECT ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, "
                               "ID_LINEATIPODOCUMENTO FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                               ":ParIdDocumento"),
                {{QStringLiteral("ParIdDocumento"), idDocumento}});
    if (!fila)
        return std::nullopt;
    // The values stay QVariant so that a NULL column remains null, which SentenciaBuscarAsociable
    // then matches with IS NULL.
    return TDocumentoAsociable{idDocumento, fila->at(0), fila->at(1), fila->at(2)};
}

bool BloquearDocumento(db::Database& base, int idDocumento)
{
    // The WITH LOCK clause takes the row lock with the read; an empty result means the document no
    // longer exists, and the function returns false.
    return !db::rows(base,
                     QStringLiteral("SELECT IDDOCUMENTOS FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                                    ":ParIdDocumento WITH LOCK"),
                     {{QStringLiteral("ParIdDocumento"), idDocumento}})
                .isEmpty();
}

namespace {

// A null cannot match with "=", so it becomes an IS NULL clause without a parameter. Otherwise the
// clause names the parameter the caller must bind. E.g. ("PROGRAMAORIGEN", null, "ParPrograma")
// gives " AND PROGRAMAORIGEN IS NULL".
QString Condicion(const char* columna, const QVariant& valor, const char* parametro)
{
    return valor.isNull() ? QStringLiteral(" AND %1 IS NULL").arg(QLatin1String(columna))
                          : QStringLiteral(" AND %1 = :%2")
                                .arg(QLatin1String(columna), QLatin1String(parametro));
}

} // namespace

QString SentenciaBuscarAsociable(const TDocumentoAsociable& nuevo)
{
    // FIRST 1 with ORDER BY IDDOCUMENTOS picks the lowest id among the companions; the <> test
    // keeps the new document from matching itself.
    return QStringLiteral("SELECT FIRST 1 IDDOCUMENTOS FROM DOCUMENTOS WHERE NOMBRE_FICHERO = "
                          ":ParNombre AND IDDOCUMENTOS <> :ParIdDocumento") +
           Condicion("ID_EMPRESAADMINISTRADOR", nuevo.idEmpresaAdministrador, "ParEmpresa") +
           Condicion("PROGRAMAORIGEN", nuevo.programaOrigen, "ParPrograma") +
           Condicion("ID_LINEATIPODOCUMENTO", nuevo.idLinea, "ParIdLinea") +
           QStringLiteral(" ORDER BY IDDOCUMENTOS");
}

std::optional<int> BuscarDocumentoAsociable(db::Database& base, const QString& nombre,
                                            const TDocumentoAsociable& nuevo)
{
    // An empty name finds nothing without running a query.
    if (nombre.isEmpty())
        return std::nullopt;
    QVariantMap parametros{{QStringLiteral("ParNombre"), nombre},
                           {QStringLiteral("ParIdDocumento"), nuevo.idDocumento}};
    // These inserts use the same null tests as Condicion, so each placeholder in the statement
    // gets a value and no parameter is bound without one.
    if (!nuevo.idEmpresaAdministrador.isNull())
        parametros.insert(QStringLiteral("ParEmpresa"), nuevo.idEmpresaAdministrador);
    if (!nuevo.programaOrigen.isNull())
        parametros.insert(QStringLiteral("ParPrograma"), nuevo.programaOrigen);
    if (!nuevo.idLinea.isNull())
        parametros.insert(QStringLiteral("ParIdLinea"), nuevo.idLinea);
    const QVariant id = db::value(base, SentenciaBuscarAsociable(nuevo), parametros);
    // A null result means no row matched.
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

// ---- marking after a several-files filing -----------------------------------------------

QString SentenciaMarcaVariosFicheros(bool comercial, int idDocumentoOrigen,
                                     const QString& codigoOrigen, int modoInicioDocumentos)
{
    // A zero source id or mode 3 means nothing is marked.
    if (idDocumentoOrigen == 0 || modoInicioDocumentos == 3)
        return {};
    // Modes 2 and 21 are marked whatever the origin code is.
    const bool modoLlamante = modoInicioDocumentos == 2 || modoInicioDocumentos == 21;
    // Outside a commercial program and those two modes, only the codes "FV" and "FC" lead to a
    // marking.
    if (!comercial && !modoLlamante && codigoOrigen != QLatin1String("FV") &&
        codigoOrigen != QLatin1String("FC"))
        return {};
    // A commercial code without a mark gives no statement: the same table as
    // the posting of one file.
    return SentenciaMarcaArchivado(comercial, codigoOrigen, idDocumentoOrigen);
}

// ---- searches of the caller's parties and accounts ----------------------------------------

namespace {

// Clients and suppliers share these pairs: a column of the chosen row, then the record field it
// fills.
QList<TCampoCopiado> CopiasTercero()
{
    return {{QStringLiteral("CODIGO"), QStringLiteral("CUENTA")},
            {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRECUENTA")},
            {QStringLiteral("NIF"), QStringLiteral("NIF")},
            {QStringLiteral("TELEFONO1"), QStringLiteral("TELEFONO")},
            {QStringLiteral("FAX"), QStringLiteral("FAX")}};
}

TDefinicionBusqueda Clientes()
{
    TDefinicionBusqueda d;
    d.editor = QStringLiteral("kvDBEditLookupCliente");
    // The statement is kept as separate lines: the select head, the column list and the FROM
    // clause.
    d.sql = {QStringLiteral("SELECT Codigo,"),
             QStringLiteral("Nombre, IdClientes, NIF, RAZONSOCIAL, DIRECCION, LOCALIDAD, "
                            "TELEFONO1, FAX, Provincia, CodigoPostal"),
             QStringLiteral("FROM Clientes")};
    d.formato = {QStringLiteral("CODIGO@7@Código"),
                 QStringLiteral("NOMBRE@35@Nombre"),
                 QStringLiteral("NIF@12@N.I.F."),
                 QStringLiteral("RAZONSOCIAL@35@Razón Social"),
                 QStringLiteral("TELEFONO1@15@Teléfono"),
                 QStringLiteral("LOCALIDAD@12@Localidad"),
                 QStringLiteral("DIRECCION@35@Dirección"),
                 QStringLiteral("PROVINCIA@35@Provincia"),
                 QStringLiteral("CODIGOPOSTAL@7@Cód. Postal")};
    // Clients and suppliers are restricted by the company group; Cuentas leaves the flag false.
    d.porGrupoEmpresas = true;
    d.copias = CopiasTercero();
    return d;
}

TDefinicionBusqueda Proveedores()
{
    TDefinicionBusqueda d;
    d.editor = QStringLiteral("kvDBEditLookupProveedor");
    d.sql = {QStringLiteral("SELECT P.Codigo,"),
             QStringLiteral("P.Nombre, P.IdProveedores, P.NIF, P.RAZONSOCIAL, P.DIRECCION, "
                            "P.TELEFONO1, P.FAX"),
             QStringLiteral("FROM Proveedores P")};
    d.formato = {
        QStringLiteral("CODIGO@7@Código"),       QStringLiteral("NOMBRE@35@Nombre"),
        QStringLiteral("NIF@12@N.I.F."),         QStringLiteral("RAZONSOCIAL@35@Razón Social"),
        QStringLiteral("TELEFONO1@15@Teléfono"), QStringLiteral("DIRECCION@35@Dirección")};
    d.porGrupoEmpresas = true;
    d.copias = CopiasTercero();
    return d;
}

TDefinicionBusqueda Cuentas()
{
    TDefinicionBusqueda d;
    d.editor = QStringLiteral("kvDBEditLookupCodigo");
    // The outer joins keep accounts that have no auxiliary data; their _DAT columns come back
    // null, and copying them leaves the record fields null.
    d.sql = {QStringLiteral("SELECT C.CODIGO_CTA,"),
             QStringLiteral("C.NOMBRE_CTA, D.NOMBRE_DAT, C.IDCUENTASAUXILIARES_CTA, "
                            "D.IDDATOSAUXILIARES_DAT, D.NIF_DAT, D.TELEFONO1_DAT, "
                            "D.DOMICILIO_VIAPUBLICA_DAT, D.CODIGOPOSTAL_DAT, D.POBLACION_DAT, "
                            "D.PROVINCIA_DAT, C.RECARGOSN_CTA"),
             QStringLiteral("FROM CUENTASAUXILIARES C"),
             QStringLiteral("LEFT OUTER JOIN DATOSAUXILIARES D ON (C.IDCUENTASAUXILIARES_CTA = "
                            "D.ID_CUENTASAUXILIARES_DAT)"),
             QStringLiteral("LEFT OUTER JOIN PERMUSUARIO_CTAS P ON (C.CODIGO_CTA = "
                            "P.CUENTA_PCTAS)"),
             QStringLiteral("ORDER BY C.CODIGO_CTA")};
    d.formato = {QStringLiteral("CODIGO_CTA@12@Código"),
                 QStringLiteral("NOMBRE_CTA@50@Nombre"),
                 QStringLiteral("NOMBRE_DAT@50@Razón Social"),
                 QStringLiteral("NIF_DAT@15@N.I.F."),
                 QStringLiteral("TELEFONO1_DAT@12@Teléfono"),
                 QStringLiteral("DOMICILIO_VIAPUBLICA_DAT@35@Domicilio"),
                 QStringLiteral("CODIGOPOSTAL_DAT@5@C.P."),
                 QStringLiteral("POBLACION_DAT@30@Población"),
                 QStringLiteral("PROVINCIA_DAT@30@Provincia")};
    // Cuentas copies four fields, with no fax.
    d.copias = {{QStringLiteral("CODIGO_CTA"), QStringLiteral("CUENTA")},
                {QStringLiteral("NOMBRE_CTA"), QStringLiteral("NOMBRECUENTA")},
                {QStringLiteral("NIF_DAT"), QStringLiteral("NIF")},
                {QStringLiteral("TELEFONO1_DAT"), QStringLiteral("TELEFONO")}};
    return d;
}

} // namespace

// Each definition is built on the first call, and the references returned stay valid until the
// program ends.
const TDefinicionBusqueda& DefinicionBusqueda(TBusquedaCuenta busqueda)
{
    static const TDefinicionBusqueda clientes = Clientes();
    static const TDefinicionBusqueda proveedores = Proveedores();
    static const TDefinicionBusqueda cuentas = Cuentas();
    switch (busqueda) {
    case TBusquedaCuenta::Clientes:
        return clientes;
    case TBusquedaCuenta::Proveedores:
        return proveedores;
    // Cuentas breaks out of the switch, so the return below also serves any value outside the
    // enum.
    case TBusquedaCuenta::Cuentas:
        break;
    }
    return cuentas;
}

void CopiarFilaElegida(const db::DataSet& fila, db::DataSet& registro,
                       const QList<TCampoCopiado>& copias)
{
    // Two passes: every value is read and checked first, and nothing is written until all have
    // passed.
    QList<std::pair<db::Field*, QVariant>> valores;
    for (const TCampoCopiado& c : copias) {
        const QVariant valor = fila.fieldByName(c.origen).value();
        db::Field& destino = registro.fieldByName(c.destino);
        // An account code cut short would name another party: refuse the row.
        if (!valor.isNull() && destino.dataType() == db::FieldType::String && destino.size() > 0 &&
            valor.toString().size() > destino.size())
            throw ELegajario(
                QStringLiteral("El valor \"%1\" de %2 no cabe en el campo %3 del documento (%4 "
                               "caracteres; caben %5).")
                    .arg(valor.toString(), c.origen, c.destino)
                    .arg(valor.toString().size())
                    .arg(destino.size()));
        valores.append({&destino, valor});
    }
    // Reached only when every value has passed the check, which makes the copy all or nothing.
    for (const auto& [destino, valor] : valores)
        destino->setValue(valor);
}
