// Filing a new document, its archive copy, its history and viewing it.

#include "Codigos.h"
#include "FichaEntrada.h"
#include "ModuloDatos.h"
#include "messages/Excepciones.h"
#include "messages/Varios.h"
#include "startup/ModuloSesion.h"
#include "startup/ValoresSesion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <db/Statement.h>
#include <files/FileTimes.h>
#include <files/PathRules.h>
#include <shell/Viewer.h>

namespace {

QString F(const char* nombre)
{
    return QLatin1String(nombre);
}

struct EtiquetaOrigen
{
    const char* codigo;
    const char* corta;
    const char* larga;
};

constexpr EtiquetaOrigen kEtiquetas[] = {
    {"PR", "Pres. Venta", "Presupuesto"},
    {"PV", "Ped. Venta", "Pedido Venta"},
    {"PC", "Ped. Compra", "Pedido Compra"},
    {"AV", "Alb. Venta", "Albaran Venta"},
    {"AC", "Alb. Compra", "Albaran Compra"},
    {"FV", "Fra. Venta", "Factura Venta"},
    {"FX", "Fra. Venta", "FacturaE Venta"},
    {"FC", "Fra. Compra", "Factura Compra"},
    {"FY", "Fra. Compra", "FacturaE Compra"},
    {"RC", "Recibo Cobro", "Recibo Cobro"},
    {"RP", "Recibo Pago", "Recibo Pago"},
    {"RE", "Remesa", "Remesa"},
    {"LV", "Listados", "Listados Varios"},
    {"NO", "Nomina", "Nominas"},
    {"MH", "Mod. Hacienda", "Modelos Hacienda"},
    {"IA", "Inf. Anual", "Informes Anuales"},
    {"CL", "Clientes", "Clientes"},
    {"PO", "Proveedores", "Proveedores"},
    {"MA", "Mandatos Cobro", "Mandatos Cobro"},
    {"XX", "Otros", "Otros"},
};

const EtiquetaOrigen* etiqueta(const QString& codigo)
{
    for (const EtiquetaOrigen& e : kEtiquetas) {
        if (codigo == QLatin1String(e.codigo))
            return &e;
    }
    return nullptr;
}

struct OrigenCarpeta
{
    const char* tipo;
    const char* contenedora;
    const char* origen;
};

constexpr OrigenCarpeta kOrigenesCarpeta[] = {
    {"FICHEROS", "CLIENTES", "CL"},
    {"FICHEROS", "PROVEEDORES", "PO"},
    {"FICHEROS", "MANDATOS_COBRO", "MA"},
    {"COMPRAS", "PEDIDOS", "PC"},
    {"COMPRAS", "ALBARANES", "AC"},
    {"COMPRAS", "FACTURAS", "FC"},
    {"COMPRAS", "FACTURAS_E", "FY"},
    {"COMPRAS", "LISTADOS", "LV"},
    {"VENTAS", "PRESUPUESTOS", "PR"},
    {"VENTAS", "PEDIDOS", "PV"},
    {"VENTAS", "ALBARANES", "AV"},
    {"VENTAS", "FACTURAS", "FV"},
    {"VENTAS", "FACTURAS_E", "FX"},
    {"VENTAS", "LISTADOS", "LV"},
    {"COBROS", "RECIBOS", "RC"},
    {"COBROS", "LISTADOS", "LV"},
    {"PAGOS", "RECIBOS", "RP"},
    {"PAGOS", "LISTADOS", "LV"},
    {"CONTABILIDAD", "1-FACTURAS COMPRA", "FC"},
    {"CONTABILIDAD", "2-FACTURAS VENTA", "FV"},
    {"CONTABILIDAD", "3-PAGOS", "RP"},
    {"CONTABILIDAD", "4-COBROS", "RC"},
    {"CONTABILIDAD", "5-APUNTES", "AP"},
    {"CONTABILIDAD", "6-OTROS", "OT"},
};

struct LetraExtension
{
    const char* extension;
    const char* letra;
};

constexpr LetraExtension kLetras[] = {
    {".XML", "X"}, {".BZ2", "B"}, {".PDF", "P"},  {".RTF", "W"},
    {".XLS", "E"}, {".MSG", "O"}, {".HTML", "H"}, {".HTM", "H"},
};

// A source document of the commercial program and where its columns come from.
struct FuenteComercial
{
    const char* codigos; // separated by blanks
    const char* tabla;
    const char* clave;
    const char* numero;
    const char* fecha;
    const char* sufijoParte; // names copied into the document; null: the party's own
    const char* notas;       // null: none
    const char* tablaSerie;  // null: no series
    const char* campoSerie;
    const char* claveSerie;
    const char* codigoSerie;
    const char* tablaParte;
    const char* campoParte;
    const char* claveParte;
    const char* referencia;
    const char* extra; // a further column, or null
};

constexpr FuenteComercial kFuentes[] = {
    {"FV FX", "FACTURASVENTA", "IDFACTURASVENTA", "NUMERO", "FECHAALTAFACTURA", "CLIENTE",
     "NOTASFACTURA", "SERIESFACTURAS", "SERIEFACTURA", "IDSERIESFACTURAS", "CODIGO", "CLIENTES",
     "CLIENTE", "IDCLIENTES", "REFERENCIAALBARAN", nullptr},
    {"FC FY", "FACTURASCOMPRA", "IDFACTURASCOMPRA", "NUMERO", "FECHAALTAFACTURA", "PROVEEDOR",
     "NOTASFACTURA", "SERIESFACTURAS", "SERIEFACTURA", "IDSERIESFACTURAS", "CODIGO", "PROVEEDORES",
     "PROVEEDOR", "IDPROVEEDORES", "REFERENCIAALBARAN", "NUMEROFACTURAPROVEEDOR"},
    {"AV", "ALBARANESVENTA", "IDALBARANESVENTA", "NUMERO", "FECHAALBARAN", "CLIENTE",
     "NOTASALBARAN", "SERIESDOCUMENTOS", "SERIEDOCUMENTO", "IDSERIESDOCUMENTOS", "CODIGO",
     "CLIENTES", "CLIENTE", "IDCLIENTES", "REFERENCIAALBARAN", nullptr},
    {"AC", "ALBARANESCOMPRA", "IDALBARANESCOMPRA", "NUMERO", "FECHAALBARAN", "PROVEEDOR",
     "NOTASALBARAN", "SERIESDOCUMENTOS", "SERIEDOCUMENTO", "IDSERIESDOCUMENTOS", "CODIGO",
     "PROVEEDORES", "PROVEEDOR", "IDPROVEEDORES", "REFERENCIAALBARAN", nullptr},
    {"PV", "PEDIDOSVENTA", "IDPEDIDOSVENTA", "NUMERO", "FECHAPEDIDO", nullptr, "NOTASPEDIDO",
     "SERIESDOCUMENTOS", "SERIEDOCUMENTO", "IDSERIESDOCUMENTOS", "CODIGO", "CLIENTES", "CLIENTE",
     "IDCLIENTES", "REFERENCIAPEDIDO", nullptr},
    {"PC", "PEDIDOSCOMPRA", "IDPEDIDOSCOMPRA", "NUMERO", "FECHAPEDIDO", nullptr, "NOTASPEDIDO",
     "SERIESDOCUMENTOS", "SERIEDOCUMENTO", "IDSERIESDOCUMENTOS", "CODIGO", "PROVEEDORES",
     "PROVEEDOR", "IDPROVEEDORES", "REFERENCIAPEDIDO", nullptr},
    {"PR", "PRESUPUESTOSVENTA", "IDPRESUPUESTOSVENTA", "NUMERO", "FECHAPRESUPUESTO", "CLIENTE",
     "NOTASPRESUPUESTO", "SERIESDOCUMENTOS", "SERIEDOCUMENTO", "IDSERIESDOCUMENTOS", "CODIGO",
     "CLIENTES", "CLIENTE", "IDCLIENTES", "REFERENCIAPRESUPUESTO", nullptr},
    {"RC", "DOCUMENTOSCOBRO", "IDDOCUMENTOSCOBRO", "NUMERODOCUMENTO", "FECHAVTOREAL", nullptr,
     "OBSERVACIONES", "SERIESFACTURAS", "SERIEFACTURA", "IDSERIESFACTURAS", "CODIGO", "CLIENTES",
     "CLIENTEORIGEN", "IDCLIENTES", "OBSERVACIONES", nullptr},
    {"ST", "SATORDENES", "IDSATORDENES", "NUMERO_ORDEN_SOT", "FECHAORDEN_SOT", nullptr,
     "PROBLEMA_SOT", "SATSERIESORDENES", "ID_SERIESORDENES_SOT", "IDSATSERIESORDENES", "CODIGO_SSO",
     "CLIENTES", "ID_CLIENTE_SOT", "IDCLIENTES", "REFERENCIA_SOT", nullptr},
    {"MA", "MANDATOS_ADEUDOS_SEPA", "IDMANDATOS_SEPA", "IDMANDATOS_SEPA", "FECHA_FIRMA", nullptr,
     nullptr, nullptr, nullptr, nullptr, nullptr, "CLIENTES", "CLIENTE", "IDCLIENTES", "REFERENCIA",
     nullptr},
};

QStringList sentenciaComercial(const FuenteComercial& f)
{
    auto col = [](const QString& expr, const char* alias) {
        return QStringLiteral("  %1 AS %2,").arg(expr, F(alias));
    };
    QStringList l{QStringLiteral("SELECT")};
    l << col(QStringLiteral("D.") + F(f.numero), "NUMERO")
      << col(QStringLiteral("D.") + F(f.fecha), "FECHA");
    for (const char* c : {"NOMBRE", "RAZONSOCIAL", "NIF"}) {
        l << col(f.sufijoParte ? QStringLiteral("D.") + F(c) + F(f.sufijoParte)
                               : QStringLiteral("P.") + F(c),
                 c);
    }
    l << col(f.notas ? QStringLiteral("D.") + F(f.notas) : QStringLiteral("''"), "NOTAS")
      << col(f.tablaSerie ? QStringLiteral("S.") + F(f.codigoSerie) : QStringLiteral("''"),
             "SERIE");
    for (const char* c : {"CODIGO", "CUENTACONTABLE", "TELEFONO1", "FAX"})
        l << col(QStringLiteral("P.") + F(c), c);
    if (f.extra)
        l << col(QStringLiteral("D.") + F(f.extra), f.extra);
    l << QStringLiteral("  D.%1 AS REFERENCIA").arg(F(f.referencia));
    l << QStringLiteral("FROM %1 D").arg(F(f.tabla));
    if (f.tablaSerie)
        l << QStringLiteral("INNER JOIN %1 S ON (D.%2 = S.%3)")
                 .arg(F(f.tablaSerie), F(f.campoSerie), F(f.claveSerie));
    l << QStringLiteral("INNER JOIN %1 P ON (D.%2 = P.%3)")
             .arg(F(f.tablaParte), F(f.campoParte), F(f.claveParte));
    l << QStringLiteral("WHERE (D.%1 = :ParIdDocumento)").arg(F(f.clave));
    return l;
}

QStringList sentenciaParte(const char* tabla)
{
    return {
        QStringLiteral("SELECT NOMBRE, RAZONSOCIAL, NIF, CODIGO, CUENTACONTABLE, TELEFONO1, FAX"),
        QStringLiteral("FROM ") + F(tabla), QStringLiteral("WHERE (CODIGO = :PARCUENTA)")};
}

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

// Origin codes of the commercial program with no source row to read.
const QStringList kSinDocumentoOrigen{"RP", "RE", "LV", "NO", "MH", "IA", "XX", "EX"};

// The extension of a file name as the classic platform gave it: from the last
// dot of the name on, dot included; empty without one.
QString extension(const QString& nombre)
{
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? QString() : nombre.mid(punto);
}

void exigirLongitud(const QString& valor, const db::Field& campo)
{
    if (campo.size() > 0 && valor.size() > campo.size())
        throw ELegajario(QStringLiteral("El valor %1 no cabe en el campo %2 (%3 caracteres; "
                                        "caben %4).")
                             .arg(valor, campo.fieldName())
                             .arg(valor.size())
                             .arg(campo.size()));
}

void ejecutar(db::Database& base, const QString& sql, const QVariantMap& parametros)
{
    db::Statement st(base);
    st.setSql(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        st.setParam(it.key(), it.value());
    st.execute();
    st.close();
}

QVariant valor(db::Database& base, const QString& sql, const QVariantMap& parametros)
{
    db::Statement st(base);
    st.setSql(sql);
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        st.setParam(it.key(), it.value());
    st.execute();
    const QVariant v = st.fetch() ? st.value(0) : QVariant();
    st.close();
    return v;
}

// A name is taken when anything holds it, a dangling link included.
bool ocupado(const QString& ruta)
{
    const QFileInfo info(ruta);
    return info.exists() || info.isSymLink();
}

const QString kEsperaVisor =
    QStringLiteral("\t\n\t\nAntes de visualizar otro documento debe cerrar el Documento: \t\n");

// More than this many clashes in a row means something else is wrong.
constexpr int kIntentosNumero = 50;

} // namespace

// ---- pure rules ------------------------------------------------------------

QString TDatos::QuitarRuta(const QString& ruta)
{
    return files::fileName(ruta);
}

QDateTime TDatos::FechaCero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime TDatos::FechaFichero(const QString& ruta, int tipo)
{
    const files::FileTimes tiempos = files::FileTimes::of(files::toNative(ruta));
    QDateTime t;
    switch (tipo) {
    case 1:
        t = tiempos.created;
        break;
    case 2:
        t = tiempos.lastAccess;
        break;
    case 3:
        t = tiempos.lastWrite;
        break;
    default:
        break;
    }
    return t.isValid() ? t : FechaCero();
}

QString TDatos::LetraTipoFichero(const QString& nombre)
{
    const QString ext = extension(nombre).toUpper();
    for (const LetraExtension& l : kLetras) {
        if (ext == QLatin1String(l.extension))
            return QLatin1String(l.letra);
    }
    return {};
}

TDatos::TFicheroAlta TDatos::FicheroAlta(const QString& rutaOriginal)
{
    TFicheroAlta f{rutaOriginal, QuitarRuta(rutaOriginal), {}};
    f.letra = LetraTipoFichero(f.nombre);
    if (f.letra.isEmpty()) {
        f.ruta += QStringLiteral(".PDF");
        f.nombre = QuitarRuta(f.ruta);
        f.letra = QStringLiteral("P");
    }
    return f;
}

QString TDatos::RutaArchivo(const QString& raiz, bool comercial, const QString& carpetaEmpresa,
                            const QString& tipo, const QString& contenedora,
                            const QString& subcarpeta, const QString& nombre)
{
    using files::checkPathPart;
    using files::EmptyPart;
    using files::PathPart;
    QStringList partes{files::toNative(raiz)};
    if (!comercial)
        partes << checkPathPart(carpetaEmpresa, PathPart::CompanyFolder, EmptyPart::Allowed);
    for (const QString* carpeta : {&tipo, &contenedora, &subcarpeta})
        partes << checkPathPart(*carpeta, PathPart::Folder, EmptyPart::Allowed);
    partes << checkPathPart(nombre, PathPart::File);
    return files::joinPath(partes);
}

QString TDatos::OrigenPorCarpetas(const QString& tipo, const QString& contenedora)
{
    for (const OrigenCarpeta& o : kOrigenesCarpeta) {
        if (tipo == QLatin1String(o.tipo) && contenedora == QLatin1String(o.contenedora))
            return QLatin1String(o.origen);
    }
    return {};
}

QString TDatos::EtiquetaCortaOrigen(const QString& codigo)
{
    const EtiquetaOrigen* e = etiqueta(codigo);
    return e ? QLatin1String(e->corta) : QString();
}

QString TDatos::EtiquetaLargaOrigen(const QString& codigo)
{
    const EtiquetaOrigen* e = etiqueta(codigo);
    return e ? QLatin1String(e->larga) : QString();
}

QString TDatos::NombreVersionArchivo(const QString& destino, int n)
{
    const QString ext = extension(QuitarRuta(destino));
    return destino.left(destino.size() - ext.size()) + QLatin1Char('_') + QString::number(n) + ext;
}

QStringList TDatos::SentenciaDocumentoOrigen(bool comercial, const QString& codigo)
{
    if (!comercial)
        return kSentenciaContable;
    if (codigo == QLatin1String("CL"))
        return sentenciaParte("CLIENTES");
    if (codigo == QLatin1String("PO"))
        return sentenciaParte("PROVEEDORES");
    for (const FuenteComercial& f : kFuentes) {
        if (QString::fromLatin1(f.codigos).split(QLatin1Char(' ')).contains(codigo))
            return sentenciaComercial(f);
    }
    return {};
}

void TDatos::PrepararConsultaDocumentoOrigen()
{
    qConsultasO3->close();
    qConsultasO3->setSql(
        SentenciaDocumentoOrigen(Sesion().EsProgramaComercial(), Sesion().CodigoOrigenDocumento));
}

// ---- the filing event ------------------------------------------------------

void TDatos::NumerarDocumento(db::DataSet& ds)
{
    qConsultas->close();
    qConsultas->setSql(QStringList{QStringLiteral("SELECT MAX(NUMERO_REGISTRO) AS CONTADOR"),
                                   QStringLiteral("FROM DOCUMENTOS")});
    qConsultas->open();
    const int contador = qConsultas->field(0).asInteger();
    qConsultas->close();
    ds.fieldByName(F("NUMERO_REGISTRO")).setValue(contador + 1);
}

void TDatos::SellarDocumento(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    ds.fieldByName(F("ID_EMPRESA")).setValue(s.IdEmpresaPrograma);
    ds.fieldByName(F("PLATAFORMAWEB_VISIBLESN")).setValue(1);
    ds.fieldByName(F("ID_LINEATIPODOCUMENTO")).setValue(IdLineaActual);
    ds.fieldByName(F("CODIGOTIPODOCUMENTO")).setValue(CodigoTipoActual);
    ds.fieldByName(F("NOMBRETIPODOCUMENTO")).setValue(NombreTipoActual);
    ds.fieldByName(F("VERSION_DOCUMENTO")).setValue(1);
    ds.fieldByName(F("FECHAALTA")).setValue(QDateTime::currentDateTime());
    ds.fieldByName(F("USUARIOALTA")).setValue(s.NombreUsuario);
    ds.fieldByName(F("NUMEROASIENTO")).setValue(s.NumeroAsientoOrigen);
    ds.fieldByName(F("FAROL_VISIBLESN")).setValue(1);
    if (s.IdEmpresaAdministrador > 0) {
        ds.fieldByName(F("ID_EMPRESAADMINISTRADOR")).setValue(s.IdEmpresaAdministrador);
        ds.fieldByName(F("PROGRAMAORIGEN")).setValue(s.ProgramaOrigen);
    }
}

// Too long a name or path is refused here: cutting it would file the copy
// under another name or in another folder than the record says.
void TDatos::AsignarFichero(db::DataSet& ds)
{
    TValoresSesion& s = Sesion();
    if (s.RutaFicheroOriginal.isEmpty()) {
        ds.fieldByName(F("TIPO_FICHERO")).setValue(QStringLiteral("P"));
        return;
    }
    const TFicheroAlta fichero = FicheroAlta(s.RutaFicheroOriginal);
    exigirLongitud(fichero.nombre, ds.fieldByName(F("NOMBRE_FICHERO")));
    exigirLongitud(fichero.ruta, ds.fieldByName(F("RUTAFICHERO_ORIGINAL")));
    const QString ruta =
        RutaArchivo(RutaCompartidaActual, s.EsProgramaComercial(), s.NombreCarpetaEmpresa,
                    NombreTipoActual, CarpetaContenedoraActual, SubcarpetaActual, fichero.nombre);
    exigirLongitud(ruta, ds.fieldByName(F("RUTAFICHERO_SERVIDOR")));
    s.RutaFicheroOriginal = fichero.ruta;
    ds.fieldByName(F("NOMBRE_FICHERO")).setValue(fichero.nombre);
    ds.fieldByName(F("TIPO_FICHERO")).setValue(fichero.letra);
    ds.fieldByName(F("RUTAFICHERO_ORIGINAL")).setValue(fichero.ruta);
    ds.fieldByName(F("RUTAFICHERO_SERVIDOR")).setValue(ruta);
    RutaFicheroActual = ruta;
}

// Writes the statement, binds it and opens it; true with the row current, false
// (closed) when the code has no statement or the row does not exist.
bool TDatos::AbrirDocumentoOrigen(const QString& parametro, const QVariant& valor)
{
    PrepararConsultaDocumentoOrigen();
    if (qConsultasO3->sql().isEmpty())
        return false;
    qConsultasO3->setParam(parametro, valor);
    qConsultasO3->open();
    if (qConsultasO3->eof()) {
        qConsultasO3->close();
        return false;
    }
    return true;
}

TDatos::TDatosOrigen TDatos::LeerOrigenContable(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    TDatosOrigen origen;
    ds.fieldByName(F("CUENTA")).setValue(s.CodigoCuenta);
    ds.fieldByName(F("FAX")).setValue(QString());
    if (!AbrirDocumentoOrigen(QStringLiteral("PARIDDOCUMENTO"), s.IdDocumentoOrigen))
        return origen;
    auto campo = [this](const char* nombre) { return qConsultasO3->fieldByName(F(nombre)); };
    const QString serie = campo("SERIE_LIVA").asString();
    const QString numero = campo("NUMERO_LIVA").asString();
    origen.documentoDiario = campo("DOCUMENTO_DIA").asString();
    origen.concepto = campo("CONCEPTONOMBRE_DIA").asString();
    QString documento;
    if (serie.isEmpty() && numero.isEmpty())
        documento = origen.documentoDiario;
    else if (!serie.isEmpty())
        documento = serie + QLatin1Char('/') + numero;
    else
        documento = numero;
    ds.fieldByName(F("NUMERO_DOCUMENTO")).setValue(documento);
    ds.fieldByName(F("FECHA_DOCUMENTO")).setValue(campo("FECHAASIENTO_DIA").value());
    ds.fieldByName(F("NOMBRECUENTA")).setValue(campo("NOMBRE_DAT").value());
    ds.fieldByName(F("NIF")).setValue(campo("NIF_DAT").value());
    ds.fieldByName(F("TELEFONO")).setValue(campo("TELEFONO1_DAT").value());
    qConsultasO3->close();
    return origen;
}

// The customer ("CL") and the supplier ("PO") are read by account: their
// statements take no document id, so an id passed with them is not stored.
TDatos::TDatosOrigen TDatos::LeerOrigenComercial(db::DataSet& ds)
{
    const TValoresSesion& s = Sesion();
    const QString& codigo = s.CodigoOrigenDocumento;
    const bool porCuenta = codigo == QLatin1String("CL") || codigo == QLatin1String("PO");
    auto campo = [this](const char* nombre) { return qConsultasO3->fieldByName(F(nombre)); };
    auto copiar = [&](const char* destino, const char* origen) {
        ds.fieldByName(F(destino)).setValue(campo(origen).value());
    };
    TDatosOrigen origen;
    if (s.IdDocumentoOrigen != 0 && !codigo.isEmpty() && !porCuenta) {
        ds.fieldByName(F("ID_DOCUMENTO_O3")).setValue(s.IdDocumentoOrigen);
        if (kSinDocumentoOrigen.contains(codigo) ||
            !AbrirDocumentoOrigen(QStringLiteral("ParIdDocumento"), s.IdDocumentoOrigen))
            return origen;
        ds.fieldByName(F("NUMERO_DOCUMENTO"))
            .setValue(codigo == QLatin1String("FC") ? campo("NUMEROFACTURAPROVEEDOR").asString()
                                                    : campo("SERIE").asString() + QLatin1Char('/') +
                                                          campo("NUMERO").asString());
        copiar("FECHA_DOCUMENTO", "FECHA");
        copiar("CUENTA", "CODIGO");
        copiar("NOMBRECUENTA", "NOMBRE");
        copiar("NIF", "NIF");
        copiar("TELEFONO", "TELEFONO1");
        copiar("FAX", "FAX");
        origen.referencia = campo("REFERENCIA").asString();
        qConsultasO3->close();
        return origen;
    }
    ds.fieldByName(F("ID_DOCUMENTO_O3")).clear();
    if (!porCuenta || s.CodigoCuenta.isEmpty())
        return origen;
    ds.fieldByName(F("FECHA_DOCUMENTO")).setValue(QDateTime::currentDateTime());
    if (!AbrirDocumentoOrigen(QStringLiteral("PARCUENTA"), s.CodigoCuenta))
        return origen;
    copiar("CUENTA", "CODIGO");
    copiar("NOMBRECUENTA", "NOMBRE");
    copiar("NIF", "NIF");
    copiar("TELEFONO", "TELEFONO1");
    copiar("FAX", "FAX");
    qConsultasO3->close();
    return origen;
}

void TDatos::ComponerTextos(db::DataSet& ds, const TDatosOrigen& origen)
{
    const TValoresSesion& s = Sesion();
    const QString cuenta = ds.fieldByName(F("CUENTA")).asString();
    const QString nombre = ds.fieldByName(F("NOMBRECUENTA")).asString();
    const QString numero = ds.fieldByName(F("NUMERO_DOCUMENTO")).asString();
    const QString corta = EtiquetaCortaOrigen(s.CodigoOrigenDocumento);
    const QString titulo = corta.trimmed().isEmpty()
                               ? cuenta + '-' + nombre + '-' + numero
                               : cuenta + '-' + nombre + '-' + corta + ' ' + numero;
    ds.fieldByName(F("TITULO_FICHERO")).setValue(titulo.left(100));
    ds.fieldByName(F("OBSERVACIONES")).setValue(QStringLiteral("Referencia: ") + origen.referencia);

    QStringList partes;
    if (!s.EsProgramaComercial()) {
        partes << origen.concepto << origen.documentoDiario << numero << cuenta << nombre;
    } else {
        const QString larga = EtiquetaLargaOrigen(s.CodigoOrigenDocumento);
        if (!larga.trimmed().isEmpty())
            partes << larga;
        partes << numero << nombre << origen.referencia;
    }
    const QString claves = partes.join(QLatin1Char(' '));
    ds.fieldByName(F("PALABRAS_CLAVE"))
        .setValue(claves.startsWith(QLatin1Char(' ')) ? QString() : claves);
}

void TDatos::MostrarFichaAlta(db::DataSet& ds)
{
    if (AltaSinDialogo)
        return;
    if (!ficha_)
        throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento nuevo."));
    // What an abandoned filing left goes before this one starts.
    DeshacerAlta();
    try {
        if (Sesion().ModoAutomatico) {
            ficha_->ConfirmarAlta();
        } else {
            if (Sesion().ModoInicioDocumentos == 21)
                ds.fieldByName(F("ORIGEN_DOCUMENTO")).setValue(QStringLiteral("XX"));
            ficha_->MostrarAlta(TextoDireccion);
        }
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
    // A sheet closed without its record posted keeps nothing of it.
    DeshacerAlta();
}

// The older filing of the same source document goes, one per run: only a
// document of the same company, program, origin, source and type letter, never
// the one just filed, and nothing when that one was not filed or has no source.
void TDatos::DepurarDuplicadosAutomatico(int idDocumento)
{
    db::Database& base = sesion_.BaseDatos;
    db::Statement nuevo(base);
    nuevo.setSql(QStringLiteral(
        "SELECT ID_EMPRESAADMINISTRADOR, PROGRAMAORIGEN, ORIGEN_DOCUMENTO, ID_DOCUMENTO_O3, "
        "TIPO_FICHERO FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ParIdDocumento"));
    nuevo.setParam(QStringLiteral("ParIdDocumento"), idDocumento);
    nuevo.execute();
    if (!nuevo.fetch())
        return;
    QVariantMap claves{{QStringLiteral("ParEmpresa"), nuevo.value(0)},
                       {QStringLiteral("ParPrograma"), nuevo.value(1)},
                       {QStringLiteral("ParOrigen"), nuevo.value(2)},
                       {QStringLiteral("ParIdOrigen"), nuevo.value(3)},
                       {QStringLiteral("ParTipo"), nuevo.value(4)},
                       {QStringLiteral("ParIdDocumento"), idDocumento}};
    nuevo.close();
    const QString tipo = claves.value(QStringLiteral("ParTipo")).toString();
    if (claves.value(QStringLiteral("ParIdOrigen")).toInt() == 0 ||
        (tipo != QLatin1String("P") && tipo != QLatin1String("X")))
        return;
    const QVariant anterior = valor(
        base,
        QStringLiteral("SELECT FIRST 1 IDDOCUMENTOS FROM DOCUMENTOS WHERE ID_DOCUMENTO_O3 = "
                       ":ParIdOrigen AND TIPO_FICHERO = :ParTipo AND ID_EMPRESAADMINISTRADOR = "
                       ":ParEmpresa AND PROGRAMAORIGEN = :ParPrograma AND ORIGEN_DOCUMENTO = "
                       ":ParOrigen AND IDDOCUMENTOS <> :ParIdDocumento ORDER BY IDDOCUMENTOS"),
        claves);
    if (anterior.isNull())
        return;
    ejecutar(base, QStringLiteral("DELETE FROM DOCUMENTOS WHERE IDDOCUMENTOS = :ParIdDocumento"),
             {{QStringLiteral("ParIdDocumento"), anterior}});
    // The program ends next, and closing a connection rolls back.
    base.transaction().commitRetaining();
}

void TDatos::tDocumentosNewRecord(db::DataSet& ds)
{
    NumerarDocumento(ds);
    SellarDocumento(ds);
    AsignarFichero(ds);
    QString origen = OrigenPorCarpetas(TipoSeleccionado, CarpetaSeleccionada);
    if (origen.isEmpty())
        origen = Sesion().CodigoOrigenDocumento;
    ds.fieldByName(F("ORIGEN_DOCUMENTO")).setValue(origen);
    if (Sesion().ProgramaOrigen == CodigoProgramaContable)
        ds.fieldByName(F("ID_DOCUMENTO_O3")).setValue(Sesion().IdDocumentoOrigen);
    const TDatosOrigen datosOrigen =
        Sesion().EsProgramaComercial() ? LeerOrigenComercial(ds) : LeerOrigenContable(ds);
    ComponerTextos(ds, datosOrigen);

    if (!Sesion().ModoAutomatico) {
        MostrarFichaAlta(ds);
        return;
    }
    const int id = ds.fieldByName(F("IDDOCUMENTOS")).asInteger();
    auto terminar = [this] {
        if (TerminarModoAutomatico)
            TerminarModoAutomatico();
        else
            QCoreApplication::quit();
    };
    try {
        MostrarFichaAlta(ds);
        DepurarDuplicadosAutomatico(id);
    } catch (...) {
        // A failed confirmation still ends an automatic run.
        terminar();
        throw;
    }
    terminar();
}

void TDatos::tDocumentosAfterEdit(db::DataSet& ds)
{
    ds.fieldByName(F("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
    ds.fieldByName(F("USUARIOMODIFICACION")).setValue(Sesion().NombreUsuario);
    if (EdicionInterna)
        return;
    if (!ficha_) {
        ds.cancel();
        throw ELegajario(QStringLiteral("No hay ficha de entrada para el documento."));
    }
    try {
        ficha_->MostrarEdicion();
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
    DeshacerAlta();
}

// Numbers are the maximum plus one, taken when the record was started: another
// program may have posted the same number meanwhile. Whoever finds a clash
// after its own commit takes a new number, so of two equal numbers the later
// check always moves one.
void TDatos::AsegurarNumeroUnico(db::DataSet& ds)
{
    db::Database& base = sesion_.BaseDatos;
    const QVariant id = ds.fieldByName(F("IDDOCUMENTOS")).value();
    QVariant numero = ds.fieldByName(F("NUMERO_REGISTRO")).value();
    if (numero.isNull() || id.isNull())
        return;
    bool cambiado = false;
    for (int intento = 0;; ++intento) {
        const QVariantMap parametros{{QStringLiteral("ParNumero"), numero},
                                     {QStringLiteral("ParIdDocumento"), id}};
        const int iguales =
            valor(base,
                  QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE NUMERO_REGISTRO = "
                                 ":ParNumero AND IDDOCUMENTOS <> :ParIdDocumento"),
                  parametros)
                .toInt();
        if (iguales == 0)
            break;
        if (intento == kIntentosNumero)
            throw ELegajario(
                QStringLiteral("No se ha podido dar un número de registro único al documento."));
        numero =
            valor(base, QStringLiteral("SELECT MAX(NUMERO_REGISTRO) FROM DOCUMENTOS"), {}).toInt() +
            1;
        ejecutar(base,
                 QStringLiteral("UPDATE DOCUMENTOS SET NUMERO_REGISTRO = :ParNumero WHERE "
                                "IDDOCUMENTOS = :ParIdDocumento"),
                 {{QStringLiteral("ParNumero"), numero}, {QStringLiteral("ParIdDocumento"), id}});
        base.transaction().commitRetaining();
        cambiado = true;
    }
    if (cambiado)
        ds.refreshRecord();
}

void TDatos::tDocumentosAfterPost(db::DataSet& ds)
{
    // Posted and committed: the copy and the "DN" row are the record's now.
    alta_ = {};
    if (tDocumentos->UltimaOperacion() == TkvIBDataSet::OperacionInsertar)
        AsegurarNumeroUnico(ds);
}

void TDatos::tDocumentosAfterDelete(db::DataSet&)
{
    qDocumentos->close();
    qDocumentos->setParam(QStringLiteral("ParIdLinea"), IdLineaActual);
    qDocumentos->setParam(QStringLiteral("ParIdEmpresaAdministrador"),
                          Sesion().IdEmpresaAdministrador);
    qDocumentos->setParam(QStringLiteral("ParOrigen"), Sesion().ProgramaOrigen);
    qDocumentos->open();
}

// ---- archive copy ----------------------------------------------------------

// A filing whose copy fails keeps nothing either, its "DN" row included.
void TDatos::CopiarFicheroServidor(const QString& origen, const QString& destino)
{
    try {
        CopiarAlArchivo(origen, destino);
    } catch (const std::exception&) {
        DeshacerAltaTrasError();
        throw;
    }
}

void TDatos::CopiarAlArchivo(const QString& origen, const QString& destino)
{
    const QString fuente = files::toNative(origen);
    if (!QFileInfo(fuente).isFile())
        throw ELegajario(QStringLiteral("No existe el fichero ") + origen);
    if (!tDocumentos->isActive())
        throw ELegajario(QStringLiteral("No hay documento al que copiar el fichero ") + origen);
    QString objetivo = files::toNative(destino);
    db::Field& ruta = tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR"));
    db::Field& nombre = tDocumentos->fieldByName(F("NOMBRE_FICHERO"));
    db::Field& version = tDocumentos->fieldByName(F("VERSION_DOCUMENTO"));
    // A retry after a failed post: that attempt's copy goes, and the record
    // gets back the name it is filed under.
    if (!alta_.copia.isEmpty()) {
        const bool reintento = objetivo == alta_.copia;
        DeshacerCopiaAlta();
        if (reintento)
            objetivo = files::toNative(ruta.asString());
    }
    auto candidato = [&](int n) {
        const QString c = NombreVersionArchivo(objetivo, n);
        exigirLongitud(c, ruta);
        exigirLongitud(QuitarRuta(c), nombre);
        return c;
    };
    // A name that will not fit its column is refused before anything is copied.
    int libre = 1;
    while (ocupado(NombreVersionArchivo(objetivo, libre)))
        ++libre;
    candidato(libre);

    Copiador->CopyFrom = fuente;
    Copiador->SetCaption(QStringLiteral("Copiando Fichero ..."));
    const int n = Copiador->CopyNowToFreeName(candidato);
    // The copier ends a cancel quietly: no copy means no record either.
    if (n == 0 || Copiador->Cancelado())
        throw EAbort();
    const QString elegido = Copiador->CopyTo;
    // Until the record names it, the copy is ours to remove.
    auto liberar = qScopeGuard([&] { QFile::remove(elegido); });

    if (!tDocumentos->isEditing()) {
        // Part of a confirmation already under way: no second entry sheet.
        EdicionInterna = 1;
        auto fin = qScopeGuard([this] { EdicionInterna = 0; });
        tDocumentos->edit();
    }
    alta_.idDocumento = tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger();
    alta_.campos = {ruta.value(), nombre.value(), version.value()};
    ruta.setValue(elegido);
    nombre.setValue(QuitarRuta(elegido));
    if (n > 1)
        version.setValue(n);
    EdicionInterna = 0;
    alta_.copia = elegido;
    liberar.dismiss();
}

void TDatos::DeshacerCopiaAlta()
{
    if (alta_.copia.isEmpty())
        return;
    QFile::remove(alta_.copia);
    if (tDocumentos->isEditing() && alta_.campos.size() == 3 &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == alta_.idDocumento) {
        tDocumentos->fieldByName(F("RUTAFICHERO_SERVIDOR")).setValue(alta_.campos[0]);
        tDocumentos->fieldByName(F("NOMBRE_FICHERO")).setValue(alta_.campos[1]);
        tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).setValue(alta_.campos[2]);
    }
    alta_.copia.clear();
    alta_.campos.clear();
}

// The error that stopped the filing is what the user must see; a failure to
// take its copy back only joins the log.
void TDatos::DeshacerAltaTrasError() noexcept
{
    try {
        DeshacerAlta();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

// Takes back what a filing that was not posted wrote: its copy, its "DN" row
// and, when the post ran but its commit failed, the row itself.
void TDatos::DeshacerAlta()
{
    if (alta_.copia.isEmpty() && alta_.idHistorico.isNull())
        return;
    const TAltaPendiente alta = alta_;
    DeshacerCopiaAlta();
    alta_ = {};
    if (tDocumentos->isActive() && !tDocumentos->isEditing() && !tDocumentos->isEmpty() &&
        tDocumentos->Pendiente() &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == alta.idDocumento)
        tDocumentos->CancelarTransaccion(false);
    if (alta.idHistorico.isNull())
        return;
    db::Database& base = sesion_.BaseDatos;
    ejecutar(base,
             QStringLiteral("DELETE FROM HISTORICODOCUMENTOS WHERE IDHISTORICODOCUMENTOS = "
                            ":ParIdHistorico"),
             {{QStringLiteral("ParIdHistorico"), alta.idHistorico}});
    base.transaction().commitRetaining();
    if (tHistorico->isActive()) {
        tHistorico->close();
        tHistorico->open();
    }
}

// ---- history ---------------------------------------------------------------

// The version of a document: the record being filed or edited when it is that
// document (it may not be posted yet), else what the database holds.
int TDatos::VersionDocumento(int idDocumento)
{
    if (tDocumentos->isActive() && (tDocumentos->isEditing() || !tDocumentos->isEmpty()) &&
        tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == idDocumento)
        return tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).asInteger();
    return valor(sesion_.BaseDatos,
                 QStringLiteral("SELECT VERSION_DOCUMENTO FROM DOCUMENTOS WHERE IDDOCUMENTOS = "
                                ":ParIdDocumento"),
                 {{QStringLiteral("ParIdDocumento"), idDocumento}})
        .toInt();
}

// A new record is only raised in its buffer: it is posted when the sheet
// confirms it, never by a viewer.
void TDatos::SubirVersion(int idDocumento, int version)
{
    const bool esActual = tDocumentos->isActive() &&
                          (tDocumentos->isEditing() || !tDocumentos->isEmpty()) &&
                          tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == idDocumento;
    if (!esActual) {
        ejecutar(sesion_.BaseDatos,
                 QStringLiteral("UPDATE DOCUMENTOS SET VERSION_DOCUMENTO = :ParVersion, "
                                "FECHAMODIFICACION = :ParFecha, USUARIOMODIFICACION = :ParUsuario "
                                "WHERE IDDOCUMENTOS = :ParIdDocumento"),
                 {{QStringLiteral("ParVersion"), version + 1},
                  {QStringLiteral("ParFecha"), QDateTime::currentDateTime()},
                  {QStringLiteral("ParUsuario"), Sesion().NombreUsuario},
                  {QStringLiteral("ParIdDocumento"), idDocumento}});
        sesion_.BaseDatos.transaction().commitRetaining();
        return;
    }
    if (tDocumentos->state() == db::DataSetState::Insert) {
        tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).setValue(version + 1);
        return;
    }
    EdicionInterna = 1;
    auto fin = qScopeGuard([this] { EdicionInterna = 0; });
    if (!tDocumentos->isEditing())
        tDocumentos->edit();
    tDocumentos->fieldByName(F("VERSION_DOCUMENTO")).setValue(version + 1);
    tDocumentos->post();
}

void TDatos::AnadirHistorico(int idDocumento, const QString& operacion, const QString& ruta,
                             int version, const QDateTime& ultimoAcceso, const QDateTime& escritura)
{
    tHistorico->append();
    auto campo = [this](const char* nombre) -> db::Field& {
        return tHistorico->fieldByName(F(nombre));
    };
    campo("ID_DOCUMENTO").setValue(idDocumento);
    campo("FECHAMOVIMIENTO").setValue(QDateTime::currentDateTime());
    campo("TIPOOPERACION").setValue(operacion);
    campo("RUTADOCUMENTOVERSION").setValue(ruta);
    campo("VERSIONDOCUMENTO").setValue(version);
    campo("FECHACREACION").setValue(FechaFichero(ruta, 1));
    campo("FECHAMODIFICACION").setValue(escritura);
    campo("FECHAULTIMOACCESO").setValue(ultimoAcceso);
    campo("USUARIO").setValue(Sesion().NombreUsuario);
    tHistorico->post();
}

void TDatos::RegistrarHistorico(int idDocumento, int idSegundo, int operacion)
{
    Q_UNUSED(idSegundo);
    if (operacion < 1 || operacion > 5)
        return;
    // Recorded right after a view: while a viewer is still waited for, this
    // can only follow a refused second view.
    if (operacion == 3 && EsperandoVisor)
        return;
    int id = idDocumento;
    if (operacion == 3 && visor_.activo && visor_.idDocumento > 0)
        id = visor_.idDocumento;
    // "DN" of the record being filed: it stands or falls with that record.
    const bool alta = operacion == 1 && tDocumentos->isActive() &&
                      tDocumentos->state() == db::DataSetState::Insert &&
                      tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger() == id;
    if (alta)
        DeshacerAlta(); // what a failed attempt of this filing left
    tHistorico->close();
    tHistorico->setParam(QStringLiteral("ParIdDocumento"), id);
    tHistorico->open();
    const int version = VersionDocumento(id);

    switch (operacion) {
    case 1: {
        // Left to the record's own commit, so that a filing killed before its
        // post leaves no row; a failed post deletes it.
        const bool comprometer = tHistorico->CommitOnPost;
        tHistorico->CommitOnPost = comprometer && !alta;
        auto restaurar = qScopeGuard([&] { tHistorico->CommitOnPost = comprometer; });
        AnadirHistorico(id, OperacionDocumentoNuevo, RutaFicheroActual, version,
                        QDateTime::currentDateTime(), FechaFichero(RutaFicheroActual, 3));
        if (alta) {
            alta_.idDocumento = id;
            alta_.idHistorico = tHistorico->fieldByName(F("IDHISTORICODOCUMENTOS")).value();
        }
        return;
    }
    case 2:
    case 4:
    case 5: {
        // "DA" names the document's latest file, as "FM" does.
        tHistorico->last();
        RutaFicheroActual = tHistorico->fieldByName(F("RUTADOCUMENTOVERSION")).asString();
        const QString codigo = operacion == 2   ? QString(OperacionFichaModificada)
                               : operacion == 4 ? QString(OperacionFichaConsultada)
                                                : QString(OperacionDocumentoAsociado);
        AnadirHistorico(id, codigo, RutaFicheroActual, version, FechaFichero(RutaFicheroActual, 2),
                        FechaFichero(RutaFicheroActual, 3));
        return;
    }
    case 3:
        break;
    }

    const QString ruta = visor_.activo ? visor_.ruta : RutaFicheroActual;
    const QDateTime antes = visor_.activo ? visor_.antes : FechaAntesVisor;
    visor_ = {};
    FechaDespuesVisor = FechaFichero(ruta, 3);
    RutaFicheroActual = ruta;
    const bool cambiado = antes != FechaDespuesVisor;
    int versionCopia = version;
    QString copia;
    if (cambiado) {
        versionCopia = CopiarVersion(ruta, version);
        copia = ruta + QLatin1Char('.') + QString::number(versionCopia);
        RutaFicheroActual = copia;
    }
    // A copy that no history row names is not kept.
    auto quitar = qScopeGuard([&] {
        if (!copia.isEmpty())
            QFile::remove(copia);
    });
    AnadirHistorico(
        id, cambiado ? QString(OperacionFicheroModificado) : QString(OperacionFicheroConsultado),
        RutaFicheroActual, versionCopia, FechaFichero(RutaFicheroActual, 2), FechaDespuesVisor);
    quitar.dismiss();
    if (cambiado)
        SubirVersion(id, versionCopia);
}

// The version copy: the archive path + "." + the version, or the next free
// version when another file holds that name (never recorded as this one).
// Written through the copier, so that a kill leaves no truncated copy; a path
// too long for the history is refused before anything is copied. Returns the
// version the copy took.
int TDatos::CopiarVersion(const QString& ruta, int version)
{
    const db::Field& campo = tHistorico->fieldByName(F("RUTADOCUMENTOVERSION"));
    auto candidato = [&](int n) {
        const QString copia = ruta + QLatin1Char('.') + QString::number(n);
        if (campo.size() > 0 && copia.size() > campo.size())
            throw ELegajario(QStringLiteral("No se puede guardar la versión modificada del "
                                            "documento: la ruta %1 tiene %2 caracteres y el "
                                            "histórico admite %3.")
                                 .arg(copia)
                                 .arg(copia.size())
                                 .arg(campo.size()));
        return copia;
    };
    int libre = version;
    while (ocupado(ruta + QLatin1Char('.') + QString::number(libre)))
        ++libre;
    candidato(libre);
    Copiador->CopyFrom = ruta;
    Copiador->SetCaption(QStringLiteral("Copiando Fichero ..."));
    const int tomada = Copiador->CopyNowToFreeName(candidato, version);
    if (tomada == 0 || Copiador->Cancelado())
        throw EAbort();
    return tomada;
}

// ---- viewing ---------------------------------------------------------------

// The parameters are the classic shell's: the desktop's launcher takes none.
void TDatos::AbrirFichero(const QString& ruta, const QString& parametros, bool esperar)
{
    Q_UNUSED(parametros);
    const QString fichero = files::toNative(ruta);
    if (!QFileInfo(fichero).isFile())
        return;
    if (EsperandoVisor) {
        MensajeAviso(kEsperaVisor + visor_.ruta);
        return;
    }
    // Taken before the viewer starts and before the wait, so that neither the
    // viewer nor a list that moves meanwhile changes what is recorded.
    TVisor visor;
    visor.activo = esperar;
    visor.ruta = fichero;
    visor.antes = FechaFichero(fichero, 3);
    if (tDocumentos->isActive() && !tDocumentos->isEmpty() && !tDocumentos->isEditing())
        visor.idDocumento = tDocumentos->fieldByName(F("IDDOCUMENTOS")).asInteger();

    QString error;
    const std::optional<qint64> pid = shell::Viewer::open(fichero, &error);
    if (!pid)
        MensajeAviso(error);
    if (!esperar)
        return;
    visor_ = visor;
    FechaAntesVisor = visor.antes;
    RutaFicheroActual = fichero;
    EsperandoVisor = 1;
    auto fin = qScopeGuard([this] { EsperandoVisor = 0; });
    if (pid)
        shell::Viewer::waitFor(*pid, 500);
}
