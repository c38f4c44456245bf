/*
 * Holds the fixed table of filing preference groups and derives from it every lookup the window
 * and the writing rules use. kFilas is turned once into the static list that GruposPreferencias
 * returns, with the case-file group appended last. The pointers handed out by GrupoPreferencia,
 * GrupoPorTag, GruposDePestana and GruposDeCreacion point into that list. The column helpers build
 * a group's five PREFERENCIAS columns from its prefix. RellenosPorDefecto names the groups each
 * page's default fill covers.
 */
#include "ConfiguracionTabla.h"

namespace {

using P = TPestanaPreferencias;

// One table entry. construirGrupos turns editor and conTipo into the group's type, container and
// subfolder editor names.
struct Fila
{
    const char* prefijo;
    P pestana;
    const char* titulo;
    bool comercial;
    const char* tipo;
    const char* contenedora;
    // The tag of the group's ">> Crear" button, unique across the table; GrupoPorTag and
    // GruposDeCreacion select by it.
    int tag;
    const char* editor; // base name; the container editor adds "_1", the subfolder "_2"
    bool conTipo;       // whether the row has a type editor
    bool resaltado;
};

// clang-format off
const Fila kFilas[] = {
    {"FCL",   P::Ficheros,     "Clientes",           true,  "FICHEROS",     "CLIENTES",          0,  "kvDBEditLookupFicherosClientes",    false, false},
    {"FPO",   P::Ficheros,     "Proveedores",        true,  "FICHEROS",     "PROVEEDORES",       1,  "kvDBEditLookupFicherosProveedores", false, false},
    {"MAC",   P::Ficheros,     "Mandatos Cobro",     true,  "FICHEROS",     "MANDATOS_COBRO",    2,  "kvDBEditLookupFicherosMandatos",    false, false},
    {"CPE",   P::Compras,      "Pedidos",            true,  "COMPRAS",      "PEDIDOS",           3,  "kvDBEditLookupComprasPedidos",      true,  false},
    {"CAL",   P::Compras,      "Albaranes",          true,  "COMPRAS",      "ALBARANES",         4,  "kvDBEditLookupComprasAlbaranes",    true,  false},
    {"CFA",   P::Compras,      "Facturas",           true,  "COMPRAS",      "FACTURAS",          5,  "kvDBEditLookupComprasFacturas",     true,  false},
    {"CLI",   P::Compras,      "Listados",           true,  "COMPRAS",      "LISTADOS",          6,  "kvDBEditLookupComprasListados",     true,  false},
    {"CFE",   P::Compras,      "Facturas-E",         true,  "COMPRAS",      "FACTURAS_E",        7,  "kvDBEditLookupComprasFacturasE",    true,  true},
    {"VPR",   P::Ventas,       "Presupuestos",       true,  "VENTAS",       "PRESUPUESTOS",      8,  "kvDBEditLookupVentasPresupuestos",  true,  false},
    {"VPE",   P::Ventas,       "Pedidos",            true,  "VENTAS",       "PEDIDOS",           9,  "kvDBEditLookupVentasPedidos",       true,  false},
    {"VAL",   P::Ventas,       "Albaranes",          true,  "VENTAS",       "ALBARANES",         10, "kvDBEditLookupVentasAlbaranes",     true,  false},
    {"VFA",   P::Ventas,       "Facturas",           true,  "VENTAS",       "FACTURAS",          11, "kvDBEditLookupVentasFacturas",      true,  false},
    {"VLI",   P::Ventas,       "Listados",           true,  "VENTAS",       "LISTADOS",          12, "kvDBEditLookupVentasListados",      true,  false},
    {"VFE",   P::Ventas,       "Facturas-E",         true,  "VENTAS",       "FACTURAS_E",        13, "kvDBEditLookupVentasFacturasE",     true,  true},
    {"CORE",  P::Cobros,       "Recibos",            true,  "COBROS",       "RECIBOS",           14, "kvDBEditLookupCobrosRecibos",       true,  false},
    {"COLI",  P::Cobros,       "Listados",           true,  "COBROS",       "LISTADOS",          15, "kvDBEditLookupCobrosListados",      true,  false},
    {"PARE",  P::Pagos,        "Recibos",            true,  "PAGOS",        "RECIBOS",           16, "kvDBEditLookupPagosRecibos",        true,  false},
    {"PALI",  P::Pagos,        "Listados",           true,  "PAGOS",        "LISTADOS",          17, "kvDBEditLookupPagosListados",       true,  false},
    {"CONFC", P::Contabilidad, "Facturas de Compra", false, "CONTABILIDAD", "1-FACTURAS COMPRA", 18, "kvDBEditLookupInformesAnuales",     true,  false},
    {"CONFV", P::Contabilidad, "Facturas de Ventas", false, "CONTABILIDAD", "2-FACTURAS VENTA",  19, "kvDBEditLookupRecibosCobro",        true,  false},
    {"CONRP", P::Contabilidad, "Pagos",              false, "CONTABILIDAD", "3-PAGOS",           20, "kvDBEditLookupContaPagos",          true,  false},
    {"CONRC", P::Contabilidad, "Cobros",             false, "CONTABILIDAD", "4-COBROS",          21, "kvDBEditLookupContaCobros",         true,  false},
    {"CONAP", P::Contabilidad, "Apuntes Generales",  false, "CONTABILIDAD", "5-APUNTES",         22, "kvDBEditLookupRecibosPago",         true,  false},
    {"CONOT", P::Contabilidad, "Otros...",           false, "CONTABILIDAD", "6-OTROS",           23, "kvDBEditLookupListados",            true,  false},
    {"SAT",   P::SAT,          "Formularios",        true,  "SAT",          "FORMULARIOS",       24, "kvDBEditLookupFormularioSAT",       false, false},
};
// clang-format on

QList<TGrupoPreferencia> construirGrupos()
{
    QList<TGrupoPreferencia> grupos;
    for (const Fila& f : kFilas) {
        const QString base = QLatin1String(f.editor);
        // When conTipo is false, the type editor name is left empty. FCL, for instance, gets no
        // type editor, only kvDBEditLookupFicherosClientes_1 and _2.
        grupos << TGrupoPreferencia{QLatin1String(f.prefijo),
                                    f.pestana,
                                    QString::fromUtf8(f.titulo),
                                    f.comercial,
                                    QLatin1String(f.tipo),
                                    QLatin1String(f.contenedora),
                                    f.tag,
                                    f.conTipo ? base : QString(),
                                    base + QStringLiteral("_1"),
                                    base + QStringLiteral("_2"),
                                    f.resaltado};
    }
    // The case files: one container editor that ends the chain, no defaults,
    // no button, a page that is never shown.
    grupos << TGrupoPreferencia{QStringLiteral("EXP"),
                                P::Expedientes,
                                QStringLiteral("Expedientes"),
                                false,
                                QString(),
                                QString(),
                                -1,
                                QString(),
                                QStringLiteral("kvDBEditLookupExpedientes_Asuntos"),
                                QString(),
                                false};
    return grupos;
}

} // namespace

const QList<TGrupoPreferencia>& GruposPreferencias()
{
    // Built on the first call only; the language initialises a function-local static once, even
    // when first calls run concurrently.
    static const QList<TGrupoPreferencia> grupos = construirGrupos();
    return grupos;
}

const TGrupoPreferencia* GrupoPreferencia(const QString& prefijo)
{
    // Linear search; the first group with that prefix, or nullptr for an unknown one.
    for (const TGrupoPreferencia& g : GruposPreferencias())
        if (g.prefijo == prefijo)
            return &g;
    return nullptr;
}

const TGrupoPreferencia* GrupoPorTag(int tag)
{
    // A negative tag returns nullptr before searching, so the case-file group's -1 is never found
    // by tag.
    if (tag < 0)
        return nullptr;
    for (const TGrupoPreferencia& g : GruposPreferencias())
        if (g.tag == tag)
            return &g;
    return nullptr;
}

QList<const TGrupoPreferencia*> GruposDePestana(TPestanaPreferencias pestana)
{
    QList<const TGrupoPreferencia*> grupos;
    // Keeps table order within the page.
    for (const TGrupoPreferencia& g : GruposPreferencias())
        if (g.pestana == pestana)
            grupos << &g;
    return grupos;
}

QList<TPestanaPreferencias> PestanasPreferencias()
{
    // All eight pages, Expedientes last.
    return {P::Ficheros, P::Compras,      P::Ventas, P::Cobros,
            P::Pagos,    P::Contabilidad, P::SAT,    P::Expedientes};
}

QString TituloPestana(TPestanaPreferencias pestana)
{
    switch (pestana) {
    case P::Ficheros:
        // In Qt, "&" makes the following character the tab's keyboard mnemonic.
        return QStringLiteral("&1   FICHEROS ");
    case P::Compras:
        return QStringLiteral("&2   COMPRAS ");
    case P::Ventas:
        return QStringLiteral("&2   VENTAS ");
    case P::Cobros:
        return QStringLiteral("&4   COBROS ");
    case P::Pagos:
        return QStringLiteral("&5   PAGOS ");
    case P::Contabilidad:
        return QStringLiteral("&1   CONTABILIDAD ");
    case P::SAT:
        return QStringLiteral("&6 SAT   ");
    case P::Expedientes:
        return QStringLiteral("&8 EXPEDIENTES");
    }
    // Reached only for a value outside the enumerators, and gives an empty title.
    return {};
}

const QList<TValoresPorDefecto>& RellenosPorDefecto()
{
    // Each entry holds the page, a name equal to that page's tipo in kFilas, and the prefixes it
    // fills. The prefix order here differs from the table (CFE before CLI). EXP has no entry, so
    // the case-file group never gets a default fill.
    static const QList<TValoresPorDefecto> rellenos{
        {P::Ficheros, QStringLiteral("FICHEROS"), {"FCL", "FPO", "MAC"}},
        {P::Compras, QStringLiteral("COMPRAS"), {"CPE", "CAL", "CFA", "CFE", "CLI"}},
        {P::Ventas, QStringLiteral("VENTAS"), {"VPR", "VPE", "VAL", "VFA", "VFE", "VLI"}},
        {P::Cobros, QStringLiteral("COBROS"), {"CORE", "COLI"}},
        {P::Pagos, QStringLiteral("PAGOS"), {"PARE", "PALI"}},
        {P::Contabilidad,
         QStringLiteral("CONTABILIDAD"),
         {"CONFC", "CONFV", "CONRP", "CONRC", "CONAP", "CONOT"}},
        {P::SAT, QStringLiteral("SAT"), {"SAT"}},
    };
    return rellenos;
}

QString ColumnaIdTipo(const QString& prefijo)
{
    // The prefix plus a fixed suffix: CORE gives CORE_ID_TIPOSDOCUMENTOS.
    return prefijo + QStringLiteral("_ID_TIPOSDOCUMENTOS");
}

QString ColumnaIdLinea(const QString& prefijo)
{
    return prefijo + QStringLiteral("_ID_LINEASTIPODOCUMENTOS");
}

QString ColumnaNombre(const QString& prefijo)
{
    return prefijo + QStringLiteral("_NOMBRE");
}

QString ColumnaContenedora(const QString& prefijo)
{
    return prefijo + QStringLiteral("_CARPETACONTENEDORA");
}

QString ColumnaSubcarpeta(const QString& prefijo)
{
    return prefijo + QStringLiteral("_SUBCARPETA");
}

QStringList ColumnasGrupo(const QString& prefijo)
{
    // Five columns in a fixed order: type id, line id, name, container, subfolder. This order
    // fixes the order in which columns are selected and written.
    return {ColumnaIdTipo(prefijo), ColumnaIdLinea(prefijo), ColumnaNombre(prefijo),
            ColumnaContenedora(prefijo), ColumnaSubcarpeta(prefijo)};
}

QList<const TGrupoPreferencia*> GruposDeCreacion(const QString& programa, int tag)
{
    // A tag of -1 selects every group of the program; any other tag selects only the group
    // carrying it.
    auto entra = [&](const TGrupoPreferencia& g) { return tag == -1 || tag == g.tag; };
    QList<const TGrupoPreferencia*> grupos;
    // For "O", tags 0 to 17 plus SAT (24); for "R", tags 18 to 23; any other program gets an empty
    // list. With "R" and tag 5, the list is empty.
    if (programa == QLatin1String("O")) {
        for (const TGrupoPreferencia& g : GruposPreferencias())
            if (g.tag >= 0 && g.tag <= 17 && entra(g))
                grupos << &g;
        // Added after the range loop, so the SAT group always comes last.
        if (const TGrupoPreferencia* sat = GrupoPorTag(24); sat && entra(*sat))
            grupos << sat;
    } else if (programa == QLatin1String("R")) {
        for (const TGrupoPreferencia& g : GruposPreferencias())
            if (g.tag >= 18 && g.tag <= 23 && entra(g))
                grupos << &g;
    }
    return grupos;
}
