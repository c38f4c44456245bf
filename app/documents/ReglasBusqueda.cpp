/*
 * Builds the document list's statement as text lines plus named values, and writes it into a list
 * query. ConstruirSQLBusqueda starts from the data module's base select, either the folder-line
 * one or the general one, and adds the WHERE line. A Constructor then appends one "AND (...)" line
 * for each criterion that restricts, and records each typed value as a named parameter in the same
 * order. EscribirSentenciaBusqueda closes the query, sets the lines and binds those values. Text
 * criteria are matched with LIKE against several case variants, and the origin combo's items and
 * their codes come from one table.
 */
#include "ReglasBusqueda.h"

#include "data/ModuloDatos.h"
#include "startup/ValoresSesion.h"

#include <kvIBQuery.h>

namespace {

// Only a to z shift down by 32 to A to Z; accented letters such as 'ñ' or 'á' are returned
// unchanged. Example: 'b' (98) gives 'B' (66).
QChar Mayuscula(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}

// The mirror of Mayuscula: only A to Z shift up by 32, and every other character passes unchanged.
QChar Minuscula(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}

// Works on a copy: the reference loop rewrites each character of r, and the caller's text is left
// as it was.
QString Convertir(const QString& texto, QChar (*conversion)(QChar))
{
    QString r = texto;
    for (QChar& c : r)
        c = conversion(c);
    return r;
}

// A combo text restricts only when it is neither empty nor exactly the "all" item. The comparison
// is case-sensitive.
bool Restringe(const QString& texto, const char* todos)
{
    return !texto.isEmpty() && texto != QLatin1String(todos);
}

// A bound text is described by the engine with the width of the column it is
// compared with; the cast gives it the width of the value instead, so a text
// longer than the column still compares (and finds nothing) without error.
QString ParametroTexto(const QString& nombre, const QString& valor)
{
    // Example: nombre "ParTitulo1" and valor "%ab%" give "CAST(:ParTitulo1 AS VARCHAR(4))". An
    // empty value still gets width 1.
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))")
        .arg(nombre)
        .arg(std::max<qsizetype>(valor.size(), 1));
}

// Collects the statement in s. Every helper appends a whole line that starts with "AND", so the
// WHERE line must be added before the first helper is called.
class Constructor
{
public:
    // Lines and parameters grow together: each condition that binds a value appends its parameter
    // right after its line.
    TSentenciaBusqueda s;

    void usuario(const QString& texto)
    {
        if (Restringe(texto, "Todos"))
            igualTexto(QStringLiteral("DOCUMENTOS.USUARIOALTA"), QStringLiteral("ParUsuario"),
                       texto);
    }

    void linea(const QString& texto) { s.lineas << texto; }

    // Example: igualTexto("DOCUMENTOS.CUENTA", "ParCuentaOrigen", "4300") gives "AND
    // (DOCUMENTOS.CUENTA = CAST(:ParCuentaOrigen AS VARCHAR(4)))".
    void igualTexto(const QString& columna, const QString& nombre, const QString& valor)
    {
        linea(QStringLiteral("AND (") + columna + QStringLiteral(" = ") +
              ParametroTexto(nombre, valor) + QLatin1Char(')'));
        s.parametros.append({nombre, valor});
    }

    // Integer values are bound directly, without the width cast that text values get.
    void igualEntero(const QString& columna, const QString& nombre, const QVariant& valor)
    {
        linea(QStringLiteral("AND (") + columna + QStringLiteral(" = :") + nombre +
              QLatin1Char(')'));
        s.parametros.append({nombre, valor});
    }

    // Turns one text criterion into a single OR group, with one LIKE line and one numbered
    // parameter per variant. The first line opens with "AND ((" and the last adds the closing ")".
    // Example, column TITULO_FICHERO and text "ab": ParTitulo1 to ParTitulo4 hold "%ab%", "%AB%",
    // "%ab%" and "%Ab%". An empty text adds nothing.
    void parecido(const char* columna, const char* prefijo, const QString& texto,
                  bool capitalizada = true)
    {
        if (texto.isEmpty())
            return;
        // Equal variants are not merged, so the same pattern can be bound under two names, as "ab"
        // and its lower-case form are above.
        const QStringList variantes = VariantesBusqueda(texto, capitalizada);
        const QString col = QStringLiteral("DOCUMENTOS.") + QLatin1String(columna);
        for (qsizetype i = 0; i < variantes.size(); ++i) {
            const QString nombre = QLatin1String(prefijo) + QString::number(i + 1);
            const QString patron = QLatin1Char('%') + variantes[i] + QLatin1Char('%');
            QString l = (i == 0 ? QStringLiteral("AND ((") : QStringLiteral("  OR (")) + col +
                        QStringLiteral(" LIKE ") + ParametroTexto(nombre, patron) +
                        QLatin1Char(')');
            // Closes the outer bracket opened by the first variant's "AND ((".
            if (i == variantes.size() - 1)
                l += QLatin1Char(')');
            linea(l);
            s.parametros.append({nombre, patron});
        }
    }
};

// The last key puts documents of the same number, type and name in filing
// order, where a sort left them as the engine read them.
const QString kOrdenBusqueda =
    QStringLiteral(" ORDER BY DOCUMENTOS.NUMERO_REGISTRO, DOCUMENTOS.TIPO_FICHERO, "
                   "DOCUMENTOS.NOMBRE_FICHERO, DOCUMENTOS.IDDOCUMENTOS;");

// Pairs an origin combo item with the code stored in ORIGEN_DOCUMENTO.
struct ElementoOrigen
{
    const char* texto;
    const char* codigo;
};

const ElementoOrigen kOrigenes[] = {{"Presupuestos", "PR"},
                                    {"Pedidos de Venta", "PV"},
                                    {"Pedidos de Compra", "PC"},
                                    {"Albaranes de Venta", "AV"},
                                    {"Albaranes de Compra", "AC"},
                                    {"Facturas de Venta", "FV"},
                                    {"Facturas de Compra", "FC"},
                                    {"Recibos de Cobro", "RC"},
                                    {"Recibos de Pago", "RP"},
                                    {"Remesas", "RE"},
                                    {"Listados Varios", "LV"},
                                    {"Nóminas", "NO"},
                                    {"Modelos Hacienda", "MH"},
                                    {"Informes Anuales", "IA"},
                                    {"Otros", "XX"},
                                    {"E-Facturas de Venta", "FX"},
                                    {"E-Facturas de Compra", "FY"},
                                    {"Ficha de Clientes", "CL"},
                                    {"Ficha de Proveedores", "PO"},
                                    {"Mandatos de Cobro", "MA"},
                                    {"SAT", "ST"},
                                    {"Expedientes", "EX"}};

} // namespace

QStringList VariantesBusqueda(const QString& texto, bool capitalizada)
{
    // Example: "hOLA" gives "hOLA", "HOLA" and "hola", and then "Hola" when capitalizada is true.
    // An empty text gives only empty variants.
    QStringList v{texto, Convertir(texto, Mayuscula), Convertir(texto, Minuscula)};
    if (capitalizada)
        v << (texto.isEmpty() ? texto
                              : Mayuscula(texto.front()) + Convertir(texto.mid(1), Minuscula));
    return v;
}

QString CodigoOrigenBusqueda(const QString& texto)
{
    for (const ElementoOrigen& e : kOrigenes)
        if (texto == QString::fromUtf8(e.texto))
            return QLatin1String(e.codigo);
    return texto;
}

QStringList ElementosOrigenBusqueda()
{
    QStringList elementos{QStringLiteral("Todos")};
    for (const ElementoOrigen& e : kOrigenes)
        elementos << QString::fromUtf8(e.texto);
    return elementos;
}

// The statement takes one of three shapes. A folder is used when the start mode is not 3 and the
// page is not the search page; otherwise it is the search page, or start mode 3, which uses the
// general select with every criterion.
TSentenciaBusqueda ConstruirSQLBusqueda(const TCriteriosBusqueda& c, const TValoresSesion& sesion,
                                        bool paginaBusqueda)
{
    Constructor b;
    const bool modo3 = sesion.ModoInicioDocumentos == 3;
    const bool comercial = sesion.EsProgramaComercial();
    // One folder: the folder list's own join, so that the engine walks the
    // folder's entries in number order instead of sorting the whole line.
    const bool carpeta = !modo3 && !paginaBusqueda;
    // The folder shape starts from the folder-line select and the other shapes from the general
    // one. The line condition after it must match the base it is paired with.
    b.s.lineas = carpeta ? TDatos::SeleccionDocumentosDeLinea() : TDatos::SeleccionDocumentos();
    // Outside a folder, the line condition is an inequality against the ParIdLinea value that the
    // opener binds.
    b.linea(carpeta ? TDatos::CondicionLinea()
                    : QStringLiteral(
                          "WHERE (LINEASTIPODOCUMENTOS.IDLINEASTIPODOCUMENTOS <> :ParIdLinea)"));
    // The type, container and subfolder combos count only on the search page outside start mode 3.
    if (!modo3 && paginaBusqueda) {
        if (Restringe(c.Tipo, "TODOS"))
            b.igualTexto(QStringLiteral("TIPOSDOCUMENTOS.NOMBRE"), QStringLiteral("ParTipo"),
                         c.Tipo);
        if (Restringe(c.Contenedora, "TODOS"))
            b.igualTexto(QStringLiteral("LINEASTIPODOCUMENTOS.CARPETACONTENEDORA"),
                         QStringLiteral("ParContenedora"), c.Contenedora);
        if (Restringe(c.Subcarpeta, "TODOS"))
            b.igualTexto(QStringLiteral("LINEASTIPODOCUMENTOS.SUBCARPETA"),
                         QStringLiteral("ParSubcarpeta"), c.Subcarpeta);
    }
    // These two values are not recorded in parametros: the code that opens the list binds them.
    b.linea(QStringLiteral("AND (DOCUMENTOS.ID_EMPRESAADMINISTRADOR = :ParIdEmpresaAdministrador) "
                           "AND (DOCUMENTOS.PROGRAMAORIGEN = :ParOrigen)"));
    b.usuario(c.Usuario);
    // A folder lists by the one criterion both pages show, the users combo: a
    // criterion of the search page restricting a folder the clerk looks at
    // would leave it emptied for no reason on screen.
    const TCriteriosBusqueda& criterios = carpeta ? TCriteriosBusqueda{} : c;
    b.parecido("TITULO_FICHERO", "ParTitulo", criterios.Titulo);
    b.parecido("NOMBRE_FICHERO", "ParNombreFichero", criterios.NombreFichero);
    b.parecido("NUMERO_DOCUMENTO", "ParNumeroDocumento", criterios.NumeroDocumento);
    b.parecido("CUENTA", "ParCuenta", criterios.Cuenta);
    b.parecido("NIF", "ParNif", criterios.Nif, false);
    b.parecido("NOMBRECUENTA", "ParNombreCuenta", criterios.NombreCuenta);
    b.parecido("PALABRAS_CLAVE", "ParPalabrasClave", criterios.PalabrasClave);
    b.parecido("OBSERVACIONES", "ParObservaciones", criterios.Observaciones);
    const int modo = sesion.ModoInicioDocumentos;
    // In start modes 2, 21 and 3 the list is restricted to the start-up's source document. The
    // accounting program always binds the id, even 0. The commercial program restricts only with a
    // non-zero id, and by account when the source code is "CL".
    if (modo == 3 || modo == 2 || modo == 21) {
        if (!comercial)
            b.igualEntero(QStringLiteral("DOCUMENTOS.ID_DOCUMENTO_O3"),
                          QStringLiteral("ParIdDocumentoOrigen"), sesion.IdDocumentoOrigen);
        else if (sesion.IdDocumentoOrigen != 0 && sesion.CodigoOrigenDocumento == "CL")
            b.igualTexto(QStringLiteral("DOCUMENTOS.CUENTA"), QStringLiteral("ParCuentaOrigen"),
                         sesion.CodigoCuenta);
        else if (sesion.IdDocumentoOrigen != 0)
            b.igualEntero(QStringLiteral("DOCUMENTOS.ID_DOCUMENTO_O3"),
                          QStringLiteral("ParIdDocumentoOrigen"), sesion.IdDocumentoOrigen);
    }
    // A folder ends here, so the origin, company and visibility criteria never restrict it.
    if (carpeta) {
        b.linea(kOrdenBusqueda);
        return b.s;
    }
    // The test is on the combo's text, but the bound value is its code, OrigenBusqueda.
    if (Restringe(c.TextoOrigen, "Todos"))
        b.igualTexto(QStringLiteral("DOCUMENTOS.ORIGEN_DOCUMENTO"),
                     QStringLiteral("ParOrigenDocumento"), c.OrigenBusqueda);
    if (comercial) {
        // The company restricts only when the text is not "Todas" and an item is selected
        // (IdEmpresa not 0).
        if (Restringe(c.TextoEmpresa, "Todas") && c.IdEmpresa != 0)
            b.igualEntero(QStringLiteral("DOCUMENTOS.ID_EMPRESA"), QStringLiteral("ParIdEmpresa"),
                          c.IdEmpresa);
        // The two tri-state combos share one loop.
        for (const auto& [valor, columna] :
             {std::pair{c.VisiblePlataformaWeb, "PLATAFORMAWEB_VISIBLESN"},
              std::pair{c.VisibleFarol8, "FAROL_VISIBLESN"}}) {
            if (valor == QLatin1String("SI") || valor == QLatin1String("NO"))
                b.linea(QStringLiteral("AND (DOCUMENTOS.") + QLatin1String(columna) +
                        (valor == QLatin1String("SI") ? QStringLiteral(" = 1)")
                                                      : QStringLiteral(" = 0)")));
        }
    }
    b.linea(kOrdenBusqueda);
    return b.s;
}

TSentenciaBusqueda SentenciaCarpetaUsuario(const QString& usuario)
{
    Constructor b;
    b.s.lineas = TDatos::SentenciaCarpeta();
    // The base's last line is taken off and appended again after the user condition, so that the
    // condition comes before it. This relies on that line being the one that must stay last.
    const QString orden = b.s.lineas.takeLast();
    b.usuario(usuario);
    b.linea(orden);
    return b.s;
}

// The query is closed before its text changes. Values that the statement names but parametros
// lacks, such as the folder line, company and program, are left for the opener to bind.
void EscribirSentenciaBusqueda(TkvIBQuery& lista, const TSentenciaBusqueda& sentencia)
{
    lista.close();
    lista.setSql(sentencia.lineas);
    for (const auto& [nombre, valor] : sentencia.parametros)
        lista.setParam(nombre, valor);
}
