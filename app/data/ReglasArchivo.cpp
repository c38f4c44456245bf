/*
 * Holds the filing rules as static tables and turns them into text. An origin code, looked up in
 * kOrigenes, gives its captions, the template folders it files into and, for some codes, the
 * commercial table its data comes from. From that source the code builds the SELECT that reads a
 * document's data and the UPDATE that marks it archived. The non-commercial program always uses
 * the accounting query instead. The rest maps file extensions to type letters, checks the shared
 * root and joins the destination path, and derives versioned names, file dates and new type codes.
 */
#include "ReglasArchivo.h"

#include <QDir>
#include <files/FileTimes.h>
#include <files/PathRules.h>

// A row of the commercial program's database a document comes from, and where
// its columns come from.
struct TFuenteComercial
{
    // Table and key column. The key is the column of the WHERE in both the read and the archive
    // mark.
    const char* tabla = nullptr;
    const char* clave = nullptr;
    // Read as NUMERO and FECHA in the SELECT.
    const char* numero = nullptr;
    const char* fecha = nullptr;
    const char* sufijoParte = nullptr; // names copied into the document; null: the party's own
    const char* notas = nullptr;       // null: none
    const char* tablaSerie = nullptr;  // null: no series
    // The document's series column, the series table's key and the code read as SERIE. They are
    // used only when tablaSerie is set.
    const char* campoSerie = nullptr;
    const char* claveSerie = nullptr;
    const char* codigoSerie = nullptr;
    // The party table is always INNER JOINed through campoParte = claveParte, so all three must be
    // set for a PorDocumento source.
    const char* tablaParte = nullptr;
    const char* campoParte = nullptr;
    const char* claveParte = nullptr;
    // Read as REFERENCIA, the one select column without a trailing comma; every PorDocumento
    // source must set it.
    const char* referencia = nullptr;
    const char* extra = nullptr; // a further column, or null
};

namespace {

// QLatin1String converts byte for byte, which fits the ASCII table and column names it receives.
QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

// Names come from the invoice itself: sufijoParte CLIENTE makes the SELECT read D.NOMBRECLIENTE,
// D.RAZONSOCIALCLIENTE and D.NIFCLIENTE.
constexpr TFuenteComercial kFacturasVenta{.tabla = "FACTURASVENTA",
                                          .clave = "IDFACTURASVENTA",
                                          .numero = "NUMERO",
                                          .fecha = "FECHAALTAFACTURA",
                                          .sufijoParte = "CLIENTE",
                                          .notas = "NOTASFACTURA",
                                          .tablaSerie = "SERIESFACTURAS",
                                          .campoSerie = "SERIEFACTURA",
                                          .claveSerie = "IDSERIESFACTURAS",
                                          .codigoSerie = "CODIGO",
                                          .tablaParte = "CLIENTES",
                                          .campoParte = "CLIENTE",
                                          .claveParte = "IDCLIENTES",
                                          .referencia = "REFERENCIAALBARAN"};
// Also reads the supplier's invoice number, under its own column name.
constexpr TFuenteComercial kFacturasCompra{.tabla = "FACTURASCOMPRA",
                                           .clave = "IDFACTURASCOMPRA",
                                           .numero = "NUMERO",
                                           .fecha = "FECHAALTAFACTURA",
                                           .sufijoParte = "PROVEEDOR",
                                           .notas = "NOTASFACTURA",
                                           .tablaSerie = "SERIESFACTURAS",
                                           .campoSerie = "SERIEFACTURA",
                                           .claveSerie = "IDSERIESFACTURAS",
                                           .codigoSerie = "CODIGO",
                                           .tablaParte = "PROVEEDORES",
                                           .campoParte = "PROVEEDOR",
                                           .claveParte = "IDPROVEEDORES",
                                           .referencia = "REFERENCIAALBARAN",
                                           .extra = "NUMEROFACTURAPROVEEDOR"};
constexpr TFuenteComercial kAlbaranesVenta{.tabla = "ALBARANESVENTA",
                                           .clave = "IDALBARANESVENTA",
                                           .numero = "NUMERO",
                                           .fecha = "FECHAALBARAN",
                                           .sufijoParte = "CLIENTE",
                                           .notas = "NOTASALBARAN",
                                           .tablaSerie = "SERIESDOCUMENTOS",
                                           .campoSerie = "SERIEDOCUMENTO",
                                           .claveSerie = "IDSERIESDOCUMENTOS",
                                           .codigoSerie = "CODIGO",
                                           .tablaParte = "CLIENTES",
                                           .campoParte = "CLIENTE",
                                           .claveParte = "IDCLIENTES",
                                           .referencia = "REFERENCIAALBARAN"};
constexpr TFuenteComercial kAlbaranesCompra{.tabla = "ALBARANESCOMPRA",
                                            .clave = "IDALBARANESCOMPRA",
                                            .numero = "NUMERO",
                                            .fecha = "FECHAALBARAN",
                                            .sufijoParte = "PROVEEDOR",
                                            .notas = "NOTASALBARAN",
                                            .tablaSerie = "SERIESDOCUMENTOS",
                                            .campoSerie = "SERIEDOCUMENTO",
                                            .claveSerie = "IDSERIESDOCUMENTOS",
                                            .codigoSerie = "CODIGO",
                                            .tablaParte = "PROVEEDORES",
                                            .campoParte = "PROVEEDOR",
                                            .claveParte = "IDPROVEEDORES",
                                            .referencia = "REFERENCIAALBARAN"};
// Without sufijoParte, the names are read from the joined CLIENTES row, as P.NOMBRE and so on.
constexpr TFuenteComercial kPedidosVenta{.tabla = "PEDIDOSVENTA",
                                         .clave = "IDPEDIDOSVENTA",
                                         .numero = "NUMERO",
                                         .fecha = "FECHAPEDIDO",
                                         .notas = "NOTASPEDIDO",
                                         .tablaSerie = "SERIESDOCUMENTOS",
                                         .campoSerie = "SERIEDOCUMENTO",
                                         .claveSerie = "IDSERIESDOCUMENTOS",
                                         .codigoSerie = "CODIGO",
                                         .tablaParte = "CLIENTES",
                                         .campoParte = "CLIENTE",
                                         .claveParte = "IDCLIENTES",
                                         .referencia = "REFERENCIAPEDIDO"};
constexpr TFuenteComercial kPedidosCompra{.tabla = "PEDIDOSCOMPRA",
                                          .clave = "IDPEDIDOSCOMPRA",
                                          .numero = "NUMERO",
                                          .fecha = "FECHAPEDIDO",
                                          .notas = "NOTASPEDIDO",
                                          .tablaSerie = "SERIESDOCUMENTOS",
                                          .campoSerie = "SERIEDOCUMENTO",
                                          .claveSerie = "IDSERIESDOCUMENTOS",
                                          .codigoSerie = "CODIGO",
                                          .tablaParte = "PROVEEDORES",
                                          .campoParte = "PROVEEDOR",
                                          .claveParte = "IDPROVEEDORES",
                                          .referencia = "REFERENCIAPEDIDO"};
constexpr TFuenteComercial kPresupuestos{.tabla = "PRESUPUESTOSVENTA",
                                         .clave = "IDPRESUPUESTOSVENTA",
                                         .numero = "NUMERO",
                                         .fecha = "FECHAPRESUPUESTO",
                                         .sufijoParte = "CLIENTE",
                                         .notas = "NOTASPRESUPUESTO",
                                         .tablaSerie = "SERIESDOCUMENTOS",
                                         .campoSerie = "SERIEDOCUMENTO",
                                         .claveSerie = "IDSERIESDOCUMENTOS",
                                         .codigoSerie = "CODIGO",
                                         .tablaParte = "CLIENTES",
                                         .campoParte = "CLIENTE",
                                         .claveParte = "IDCLIENTES",
                                         .referencia = "REFERENCIAPRESUPUESTO"};
// The same column feeds both NOTAS and REFERENCIA, and the customer is joined through
// CLIENTEORIGEN.
constexpr TFuenteComercial kCobros{.tabla = "DOCUMENTOSCOBRO",
                                   .clave = "IDDOCUMENTOSCOBRO",
                                   .numero = "NUMERODOCUMENTO",
                                   .fecha = "FECHAVTOREAL",
                                   .notas = "OBSERVACIONES",
                                   .tablaSerie = "SERIESFACTURAS",
                                   .campoSerie = "SERIEFACTURA",
                                   .claveSerie = "IDSERIESFACTURAS",
                                   .codigoSerie = "CODIGO",
                                   .tablaParte = "CLIENTES",
                                   .campoParte = "CLIENTEORIGEN",
                                   .claveParte = "IDCLIENTES",
                                   .referencia = "OBSERVACIONES"};
constexpr TFuenteComercial kOrdenesSat{.tabla = "SATORDENES",
                                       .clave = "IDSATORDENES",
                                       .numero = "NUMERO_ORDEN_SOT",
                                       .fecha = "FECHAORDEN_SOT",
                                       .notas = "PROBLEMA_SOT",
                                       .tablaSerie = "SATSERIESORDENES",
                                       .campoSerie = "ID_SERIESORDENES_SOT",
                                       .claveSerie = "IDSATSERIESORDENES",
                                       .codigoSerie = "CODIGO_SSO",
                                       .tablaParte = "CLIENTES",
                                       .campoParte = "ID_CLIENTE_SOT",
                                       .claveParte = "IDCLIENTES",
                                       .referencia = "REFERENCIA_SOT"};
// The key also serves as the number. No notes and no series, so both are read as ''.
constexpr TFuenteComercial kMandatos{.tabla = "MANDATOS_ADEUDOS_SEPA",
                                     .clave = "IDMANDATOS_SEPA",
                                     .numero = "IDMANDATOS_SEPA",
                                     .fecha = "FECHA_FIRMA",
                                     .tablaParte = "CLIENTES",
                                     .campoParte = "CLIENTE",
                                     .claveParte = "IDCLIENTES",
                                     .referencia = "REFERENCIA"};

// The customer and the supplier, read by account.
constexpr TFuenteComercial kClientes{.tabla = "CLIENTES"};
// Only tabla is set; sentenciaParte reads nothing else, and these sources are not used for archive
// marks.
constexpr TFuenteComercial kProveedores{.tabla = "PROVEEDORES"};

using L = TLecturaOrigen;
// Fills marcaArchivado: only origins with Marca get an UPDATE from SentenciaMarcaArchivado.
constexpr bool Marca = true;
constexpr bool SinMarca = false;

// One row per code, in the order of the origin lists. Electronic invoices keep
// the path of their file in the invoice instead of a mark.
// clang-format off
constexpr TOrigenDocumento kOrigenes[] = {
    {"PR", "Presupuestos", "Pres. Venta", "Presupuesto",
     L::PorDocumento, &kPresupuestos, Marca, {{"VENTAS", "PRESUPUESTOS"}}},
    {"PV", "Pedidos de Venta", "Ped. Venta", "Pedido Venta",
     L::PorDocumento, &kPedidosVenta, Marca, {{"VENTAS", "PEDIDOS"}}},
    {"PC", "Pedidos de Compra", "Ped. Compra", "Pedido Compra",
     L::PorDocumento, &kPedidosCompra, Marca, {{"COMPRAS", "PEDIDOS"}}},
    {"AV", "Albaranes de Venta", "Alb. Venta", "Albaran Venta",
     L::PorDocumento, &kAlbaranesVenta, Marca, {{"VENTAS", "ALBARANES"}}},
    {"AC", "Albaranes de Compra", "Alb. Compra", "Albaran Compra",
     L::PorDocumento, &kAlbaranesCompra, Marca, {{"COMPRAS", "ALBARANES"}}},
    {"FV", "Facturas de Venta", "Fra. Venta", "Factura Venta",
     L::PorDocumento, &kFacturasVenta, Marca,
     {{"VENTAS", "FACTURAS"}, {"CONTABILIDAD", "2-FACTURAS VENTA"}}},
    {"FC", "Facturas de Compra", "Fra. Compra", "Factura Compra",
     L::PorDocumento, &kFacturasCompra, Marca,
     {{"COMPRAS", "FACTURAS"}, {"CONTABILIDAD", "1-FACTURAS COMPRA"}}},
    {"RC", "Cobros", "Recibo Cobro", "Recibo Cobro",
     L::PorDocumento, &kCobros, SinMarca, {{"COBROS", "RECIBOS"}, {"CONTABILIDAD", "4-COBROS"}}},
    {"RP", "Pagos", "Recibo Pago", "Recibo Pago",
     L::Ninguna, nullptr, SinMarca, {{"PAGOS", "RECIBOS"}, {"CONTABILIDAD", "3-PAGOS"}}},
    {"RE", "Remesas", "Remesa", "Remesa",
     L::Ninguna, nullptr, SinMarca, {}},
    {"LV", "Listados Varios", "Listados", "Listados Varios",
     L::Ninguna, nullptr, SinMarca,
     {{"COMPRAS", "LISTADOS"}, {"VENTAS", "LISTADOS"}, {"COBROS", "LISTADOS"},
      {"PAGOS", "LISTADOS"}}},
    {"NO", "Nóminas", "Nomina", "Nominas",
     L::Ninguna, nullptr, SinMarca, {}},
    {"MH", "Modelos Hacienda", "Mod. Hacienda", "Modelos Hacienda",
     L::Ninguna, nullptr, SinMarca, {}},
    {"IA", "Informes Anuales", "Inf. Anual", "Informes Anuales",
     L::Ninguna, nullptr, SinMarca, {}},
    {"XX", "Otros", "Otros", "Otros",
     L::Ninguna, nullptr, SinMarca, {}},
    {"FX", "E-Facturas de Venta", "Fra. Venta", "FacturaE Venta",
     L::PorDocumento, &kFacturasVenta, SinMarca, {{"VENTAS", "FACTURAS_E"}}},
    {"FY", "E-Facturas de Compra", "Fra. Compra", "FacturaE Compra",
     L::PorDocumento, &kFacturasCompra, SinMarca, {{"COMPRAS", "FACTURAS_E"}}},
    {"CL", "Ficha de Clientes", "Clientes", "Clientes",
     L::PorCuenta, &kClientes, SinMarca, {{"FICHEROS", "CLIENTES"}}},
    {"PO", "Ficha de Proveedores", "Proveedores", "Proveedores",
     L::PorCuenta, &kProveedores, SinMarca, {{"FICHEROS", "PROVEEDORES"}}},
    {"MA", "Mandatos de Cobro", "Mandatos Cobro", "Mandatos Cobro",
     L::PorDocumento, &kMandatos, Marca, {{"FICHEROS", "MANDATOS_COBRO"}}},
    {"ST", "SAT", "", "",
     L::PorDocumento, &kOrdenesSat, Marca, {}},
    {"EX", "Expedientes", "", "",
     L::Ninguna, nullptr, SinMarca, {}},
    {"AP", "Apuntes", "", "",
     L::Ninguna, nullptr, SinMarca, {{"CONTABILIDAD", "5-APUNTES"}}},
    {"OT", "Otros Conta", "", "",
     L::Ninguna, nullptr, SinMarca, {{"CONTABILIDAD", "6-OTROS"}}},
};
// clang-format on

QStringList sentenciaComercial(const TFuenteComercial& f)
{
    // Each column renders as "  expr AS alias," with a trailing comma. REFERENCIA is added last
    // without one, so it must stay the final select item.
    auto col = [](const QString& expr, const char* alias) {
        return QStringLiteral("  %1 AS %2,").arg(expr, F(alias));
    };
    QStringList l{QStringLiteral("SELECT")};
    l << col(QStringLiteral("D.") + F(f.numero), "NUMERO")
      << col(QStringLiteral("D.") + F(f.fecha), "FECHA");
    // With sufijoParte CLIENTE, NOMBRE reads D.NOMBRECLIENTE AS NOMBRE. Without a suffix, it reads
    // P.NOMBRE AS NOMBRE.
    for (const char* c : {"NOMBRE", "RAZONSOCIAL", "NIF"}) {
        l << col(f.sufijoParte ? QStringLiteral("D.") + F(c) + F(f.sufijoParte)
                               : QStringLiteral("P.") + F(c),
                 c);
    }
    // A literal '' keeps the NOTAS and SERIE columns present for every source, whether or not it
    // has notes or a series.
    l << col(f.notas ? QStringLiteral("D.") + F(f.notas) : QStringLiteral("''"), "NOTAS")
      << col(f.tablaSerie ? QStringLiteral("S.") + F(f.codigoSerie) : QStringLiteral("''"),
             "SERIE");
    // Code, account and contact always come from the party row, even when the names come from the
    // document.
    for (const char* c : {"CODIGO", "CUENTACONTABLE", "TELEFONO1", "FAX"})
        l << col(QStringLiteral("P.") + F(c), c);
    if (f.extra)
        l << col(QStringLiteral("D.") + F(f.extra), f.extra);
    l << QStringLiteral("  D.%1 AS REFERENCIA").arg(F(f.referencia));
    l << QStringLiteral("FROM %1 D").arg(F(f.tabla));
    // An INNER JOIN: a document without a matching series row returns no row at all.
    if (f.tablaSerie)
        l << QStringLiteral("INNER JOIN %1 S ON (D.%2 = S.%3)")
                 .arg(F(f.tablaSerie), F(f.campoSerie), F(f.claveSerie));
    l << QStringLiteral("INNER JOIN %1 P ON (D.%2 = P.%3)")
             .arg(F(f.tablaParte), F(f.campoParte), F(f.claveParte));
    // The only parameter is :ParIdDocumento, to be bound by the caller.
    l << QStringLiteral("WHERE (D.%1 = :ParIdDocumento)").arg(F(f.clave));
    return l;
}

// Reads a customer or supplier by account code through :PARCUENTA, with the same columns in the
// same order as the party part of the document query.
QStringList sentenciaParte(const char* tabla)
{
    return {
        QStringLiteral("SELECT NOMBRE, RAZONSOCIAL, NIF, CODIGO, CUENTACONTABLE, TELEFONO1, FAX"),
        QStringLiteral("FROM ") + F(tabla), QStringLiteral("WHERE (CODIGO = :PARCUENTA)")};
}

// For the non-commercial program: reads one journal entry by id. The LEFT joins still return the
// entry when it has no auxiliary account, data or VAT book row, with those columns null.
const QStringList kSentenciaContable{
    QStringLiteral("SELECT DATOSAUXILIARES.NIF_DAT, DATOSAUXILIARES.NOMBRE_DAT, "
                   "DATOSAUXILIARES.DOMICILIO_SG_DAT, DATOSAUXILIARES.TELEFONO1_DAT,"),
    QStringLiteral(
        "  CUENTASAUXILIARES.NOMBRE_CTA, DIARIO.FECHAASIENTO_DIA, DIARIO.DOCUMENTO_DIA,"),
    QStringLiteral("  LIBROIVA.SERIE_LIVA, LIBROIVA.NUMERO_LIVA, DIARIO.CONCEPTONOMBRE_DIA"),
    QStringLiteral("FROM DIARIO"),
    QStringLiteral("LEFT OUTER JOIN CUENTASAUXILIARES ON (DIARIO.CUENTA_DIA = "
                   "CUENTASAUXILIARES.CODIGO_CTA)"),
    QStringLiteral("LEFT OUTER JOIN DATOSAUXILIARES ON (CUENTASAUXILIARES.IDCUENTASAUXILIARES_CTA "
                   "= DATOSAUXILIARES.ID_CUENTASAUXILIARES_DAT)"),
    QStringLiteral("LEFT OUTER JOIN LIBROIVA ON (IDDIARIO_DIA = LIBROIVA.ID_DIARIO_LIVA)"),
    QStringLiteral("WHERE (IDDIARIO_DIA = :PARIDDOCUMENTO)")};

// The extension of a file name as the classic platform gave it: from the last
// dot of the name on, dot included; empty without one.
QString extension(const QString& nombre)
{
    // "acta.v2.pdf" gives ".pdf" and "informe" gives "". A name that starts with a dot, such as
    // ".ini", is returned whole.
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? QString() : nombre.mid(punto);
}

} // namespace

// ---- file types --------------------------------------------------------------

int IconoTipoFichero(const QString& letra)
{
    // Anything other than one character, or a letter not in TiposFichero, gives -1.
    if (letra.size() != 1)
        return -1;
    for (const TipoFichero& tipo : TiposFichero) {
        if (tipo.letra == letra.front())
            return tipo.icono;
    }
    return -1;
}

QString LetraTipoFichero(const QString& nombre)
{
    // Upper-cased, so "scan.pdf" is compared as ".PDF". The entries in extensiones must therefore
    // be upper case with the dot and separated by single spaces. The first type whose list holds
    // the extension wins, and types without a list are skipped.
    const QString ext = extension(nombre).toUpper();
    if (ext.isEmpty())
        return {};
    for (const TipoFichero& tipo : TiposFichero) {
        if (tipo.extensiones &&
            QString::fromLatin1(tipo.extensiones).split(QLatin1Char(' ')).contains(ext))
            return QString(tipo.letra);
    }
    return {};
}

// ---- origin codes ------------------------------------------------------------

namespace {

// NOMBRETIPODOCUMENTO is the type name beside the code; CUENTA's caption is
// the one shown before an origin is chosen.
constexpr TEtiquetaDocumento kEtiquetas[] = {
    {"NUMERO_REGISTRO", "Registro Nº."},
    {"NOMBRETIPODOCUMENTO", "Tipo de Documento"},
    {"TITULO_FICHERO", "Título del Documento"},
    {"NOMBRE_FICHERO", "Nombre del Fichero"},
    {"OBSERVACIONES", "Observaciones"},
    {"PALABRAS_CLAVE", "Palabras Clave"},
    {"TIPO_FICHERO", "Tipo de Fichero"},
    {"ORIGEN_DOCUMENTO", "Origen"},
    {"RUTAFICHERO_ORIGINAL", "Ruta Fichero Original"},
    {"RUTAFICHERO_SERVIDOR", "Ruta Fichero en Servidor"},
    {"NUMERO_DOCUMENTO", "Número Documento"},
    {"FECHA_DOCUMENTO", "Fecha Documento"},
    {"CUENTA", "Cód. Cliente / Proveedor"},
    {"NOMBRECUENTA", "Nombre"},
    {"NIF", "N.I.F."},
    {"TELEFONO", "Teléfono"},
    {"FAX", "Fax."},
    {"PLATAFORMAWEB_VISIBLESN", "Visible Plataforma WEB"},
    {"FAROL_VISIBLESN", "Visible Farol8"},
};

} // namespace

// A span over the static table, valid for the whole run.
std::span<const TEtiquetaDocumento> EtiquetasDocumento()
{
    return kEtiquetas;
}

// Exact, case-sensitive match. A column without an entry returns its own name, so "IDX" gives
// "IDX".
QString EtiquetaDocumento(const char* columna)
{
    for (const TEtiquetaDocumento& e : kEtiquetas) {
        if (qstrcmp(e.columna, columna) == 0)
            return QString::fromUtf8(e.etiqueta);
    }
    return QLatin1String(columna);
}

std::span<const TOrigenDocumento> OrigenesDocumento()
{
    return kOrigenes;
}

// Exact, case-sensitive code. Returns a pointer into the static table, never to be freed, or null
// for an unknown code.
const TOrigenDocumento* BuscarOrigen(const QString& codigo)
{
    for (const TOrigenDocumento& origen : kOrigenes) {
        if (codigo == QLatin1String(origen.codigo))
            return &origen;
    }
    return nullptr;
}

QString NombreOrigenDocumento(const QString& codigo)
{
    const TOrigenDocumento* origen = BuscarOrigen(codigo);
    return origen ? QString::fromUtf8(origen->nombre) : QString();
}

// "DN" gives "Alta Documento"; an unknown code is returned unchanged. These codes are operations,
// not origins: "FC" here is not the origin FC.
QString NombreOperacion(const QString& codigo)
{
    static const char* const operaciones[][2] = {
        {"DM", "Documento Modificado"}, {"DC", "Documento Consultado"}, {"DN", "Alta Documento"},
        {"FM", "Ficha Modificada"},     {"DA", "Documento Asociado"},   {"FC", "Ficha Consultada"},
    };
    for (const auto& o : operaciones)
        if (codigo == QLatin1String(o[0]))
            return QString::fromUtf8(o[1]);
    return codigo;
}

QString EtiquetaCortaOrigen(const QString& codigo)
{
    const TOrigenDocumento* origen = BuscarOrigen(codigo);
    return origen ? QString::fromUtf8(origen->etiquetaCorta) : QString();
}

QString EtiquetaLargaOrigen(const QString& codigo)
{
    const TOrigenDocumento* origen = BuscarOrigen(codigo);
    return origen ? QString::fromUtf8(origen->etiquetaLarga) : QString();
}

// The first origin that lists the pair wins. ("CONTABILIDAD", "2-FACTURAS VENTA") gives "FV". No
// match gives an empty string.
QString OrigenPorCarpetas(const QString& tipo, const QString& contenedora)
{
    for (const TOrigenDocumento& origen : kOrigenes) {
        for (const TCarpetaOrigen& carpeta : origen.carpetas) {
            if (carpeta.tipo && tipo == QLatin1String(carpeta.tipo) &&
                contenedora == QLatin1String(carpeta.contenedora))
                return QLatin1String(origen.codigo);
        }
    }
    return {};
}

// The non-commercial program gets the journal query whatever the code. Otherwise, "CL" gives the
// CLIENTES account query, and an unknown code or a Ninguna origin gives an empty list.
QStringList SentenciaDocumentoOrigen(bool comercial, const QString& codigo)
{
    if (!comercial)
        return kSentenciaContable;
    const TOrigenDocumento* origen = BuscarOrigen(codigo);
    if (!origen)
        return {};
    switch (origen->lectura) {
    case TLecturaOrigen::PorDocumento:
        return sentenciaComercial(*origen->fuente);
    case TLecturaOrigen::PorCuenta:
        return sentenciaParte(origen->fuente->tabla);
    case TLecturaOrigen::Ninguna:
        break;
    }
    return {};
}

// The id is the program's own integer, never text a user typed.
QString SentenciaMarcaArchivado(bool comercial, const QString& codigo, qint64 idDocumento)
{
    // Non-commercial: marks the journal entry. Commercial: only Marca origins. "FV" with id 42
    // gives "UPDATE FACTURASVENTA SET LEGAJARIOSN=1 WHERE IDFACTURASVENTA=42". "FX" gives empty,
    // since electronic invoices keep their file path instead of a mark.
    if (!comercial)
        return QStringLiteral("UPDATE DIARIO SET LEGAJARIOSN = 1 WHERE IDDIARIO_DIA=") +
               QString::number(idDocumento);
    const TOrigenDocumento* origen = BuscarOrigen(codigo);
    if (!origen || !origen->marcaArchivado)
        return {};
    return QStringLiteral("UPDATE %1 SET LEGAJARIOSN=1 WHERE %2=")
               .arg(F(origen->fuente->tabla), F(origen->fuente->clave)) +
           QString::number(idDocumento);
}

// ---- files and paths ---------------------------------------------------------

QString QuitarRuta(const QString& ruta)
{
    // Keeps only the last component of the path, as files::fileName gives it.
    return files::fileName(ruta);
}

TFicheroAlta FicheroAlta(const QString& rutaOriginal)
{
    // When the extension maps to no letter, ".PDF" is appended to the path itself and the file is
    // taken as type P. "C:\\scan\\doc" becomes "C:\\scan\\doc.PDF", with nombre "doc.PDF".
    TFicheroAlta f{rutaOriginal, QuitarRuta(rutaOriginal), {}};
    f.letra = LetraTipoFichero(f.nombre);
    if (f.letra.isEmpty()) {
        f.ruta += QStringLiteral(".PDF");
        f.nombre = QuitarRuta(f.ruta);
        f.letra = QStringLiteral("P");
    }
    return f;
}

// Checks run in order: empty, surrounding blanks, then not absolute. Each throws PathError naming
// the type. The argument itself is returned by reference, so it must outlive the use of the
// result.
const QString& ComprobarRaizArchivo(const QString& raiz, const QString& tipo)
{
    if (raiz.isEmpty())
        throw files::PathError(
            QStringLiteral("El tipo de documento %1 no tiene carpeta compartida.").arg(tipo));
    // The stored root is taken as it is written: blanks around it would name
    // another folder than the one the clerk sees.
    if (raiz.trimmed() != raiz)
        throw files::PathError(QStringLiteral("La carpeta compartida del tipo de documento %1 "
                                              "(\"%2\") empieza o termina con espacios.")
                                   .arg(tipo, raiz));
    // A relative root would file into whatever folder the program was
    // started from, which another clerk or the caller never finds.
    if (!QDir::isAbsolutePath(files::toNative(raiz)))
        throw files::PathError(QStringLiteral("La carpeta compartida del tipo de documento %1 "
                                              "(\"%2\") no es una ruta absoluta.")
                                   .arg(tipo, raiz));
    return raiz;
}

QString RutaArchivo(const QString& raiz, bool comercial, const QString& carpetaEmpresa,
                    const QString& tipo, const QString& contenedora, const QString& subcarpeta,
                    const QString& nombre)
{
    using files::checkPathPart;
    using files::EmptyPart;
    using files::PathPart;
    // Parts in order: the checked root in native form, the company folder for the non-commercial
    // program only, then type, container and subfolder, each allowed to be empty, and finally the
    // file name, which must not be.
    QStringList partes{files::toNative(ComprobarRaizArchivo(raiz, tipo))};
    if (!comercial)
        partes << checkPathPart(carpetaEmpresa, QStringLiteral("carpeta de empresa"),
                                EmptyPart::Allowed);
    for (const QString* carpeta : {&tipo, &contenedora, &subcarpeta})
        partes << checkPathPart(*carpeta, PathPart::Folder, EmptyPart::Allowed);
    partes << checkPathPart(nombre, PathPart::File);
    return files::joinPath(partes);
}

QString NombreVersionArchivo(const QString& destino, int n)
{
    // The extension is taken from the file name alone, so a dot in a folder does not count.
    // "D:\\x\\acta.pdf" with n 2 gives "D:\\x\\acta_2.pdf", and "acta" gives "acta_2".
    const QString ext = extension(QuitarRuta(destino));
    return destino.left(destino.size() - ext.size()) + QLatin1Char('_') + QString::number(n) + ext;
}

QDateTime FechaCero()
{
    // Day zero of the OLE Automation date scale; FechaFichero returns it whenever the requested
    // time is invalid.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime FechaFichero(const QString& ruta, TFechaFichero tipo)
{
    // All three times are read in one call, and the switch picks one of them.
    const files::FileTimes tiempos = files::FileTimes::of(files::toNative(ruta));
    QDateTime t;
    switch (tipo) {
    case TFechaFichero::Creacion:
        t = tiempos.created;
        break;
    case TFechaFichero::UltimoAcceso:
        t = tiempos.lastAccess;
        break;
    case TFechaFichero::Escritura:
        t = tiempos.lastWrite;
        break;
    }
    return t.isValid() ? t : FechaCero();
}

// ---- types and folder lines ----------------------------------------------------

QString SiguienteCodigoTipo(const QStringList& codigosExistentes)
{
    // Codes that are not numbers take no part: they must not block new types.
    qint64 maximo = 0;
    // ["0007", " 12 ", "ABC"] gives 12 and then "0013". An empty list gives "0001". A negative
    // code never lowers the maximum below 0.
    for (const QString& codigo : codigosExistentes) {
        bool ok = false;
        const qint64 n = codigo.trimmed().toLongLong(&ok);
        if (ok)
            maximo = qMax(maximo, n);
    }
    // Padding only widens: 12345 gives "12346", which is not cut to four digits.
    return QString::number(maximo + 1).rightJustified(4, QLatin1Char('0'));
}

QString MascaraClave(const QString& clave)
{
    // One '*' per character, so the length of the key still shows; an empty key gives an empty
    // string.
    return QString(clave.size(), QLatin1Char('*'));
}
