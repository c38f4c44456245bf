/*
 * Splits a lookup editor's SELECT into pieces with the shared SQL scanner, then rebuilds the
 * validation and search statements from them. DescomponerSentencia runs first in each builder;
 * condition lines go between the head and the rest, and the first one opens the WHERE. Typed text
 * and the company value are bound as named parameters. The same file reads the grid's
 * "field@width@title" layout lines, sizes the search window, swaps the ORDER BY, and keeps
 * TkvParametrosSQL, a list of named values looked up in any letter case.
 */
#include "kvSentenciasBusqueda.h"

#include <algorithm>
#include <db/SqlScanner.h>
#include <db/UsageError.h>

namespace {

using db::SqlClause;
using db::SqlToken;
using db::SqlTokenKind;

// One item of the select list: its expression and, when it has one, its alias.
struct ElementoLista
{
    // The item's text from its first significant token to the end of the expression, with runs of
    // blanks collapsed by simplified().
    QString expresion;
    QString alias;
    // Set when any '*' token at depth 0 appears in the item; DescomponerSentencia then reports 0
    // columns.
    bool estrella = false;
};

// Cuts the select list out of the joined text, tokenizes it and splits it on commas at depth 0. If
// no list is found, the result is empty. A piece with no significant tokens adds no item.
QList<ElementoLista> ElementosLista(const QString& texto, const db::SqlClauseSpan& lista)
{
    QList<ElementoLista> elementos;
    if (!lista.isFound())
        return elementos;
    // Token offsets index this view, not `texto`, so every later mid() is taken on the view.
    const QStringView vista = QStringView(texto).mid(lista.start, lista.end - lista.start);
    const QList<SqlToken> tokens = db::sqlTokens(vista);
    QList<SqlToken> actual;
    auto cerrar = [&] {
        ElementoLista e;
        qsizetype finExpresion = -1;
        QList<SqlToken> significativos;
        for (const SqlToken& t : actual)
            if (t.isSignificant())
                significativos.append(t);
        if (significativos.isEmpty())
            return;
        for (int i = 0; i < significativos.size(); ++i) {
            const SqlToken& t = significativos[i];
            if (t.isSymbol('*') && t.depth == 0)
                e.estrella = true;
            // An AS at depth 0 that is not first ends the expression at the token before it, and
            // the token after it is the alias. "A.CODIGO AS COD" gives "A.CODIGO" and "COD".
            if (t.depth == 0 && t.isKeyword(QLatin1StringView("AS")) && i > 0) {
                finExpresion = significativos[i - 1].end();
                if (i + 1 < significativos.size())
                    e.alias = significativos[i + 1].text.toString();
                break;
            }
        }
        // "EXPR ALIAS" without AS: a trailing name right after a complete operand.
        if (finExpresion < 0 && significativos.size() > 1) {
            const SqlToken& ultimo = significativos.last();
            const SqlToken& previo = significativos[significativos.size() - 2];
            const bool operando =
                previo.kind == SqlTokenKind::Word || previo.kind == SqlTokenKind::CloseParen ||
                previo.kind == SqlTokenKind::Number || previo.kind == SqlTokenKind::String;
            // "A.NOMBRE NOM" or "COUNT(X) TOTAL" takes the last word as the alias. The DISTINCT
            // test keeps "DISTINCT CODIGO" whole as its expression.
            if (ultimo.kind == SqlTokenKind::Word && ultimo.depth == 0 && operando &&
                !previo.isKeyword(QLatin1StringView("DISTINCT"))) {
                finExpresion = previo.end();
                e.alias = ultimo.text.toString();
            }
        }
        // With no alias found, the expression runs to the last significant token.
        if (finExpresion < 0)
            finExpresion = significativos.last().end();
        const qsizetype inicio = significativos.first().start;
        e.expresion = vista.mid(inicio, finExpresion - inicio).toString().simplified();
        elementos.append(e);
    };
    for (const SqlToken& t : tokens) {
        // Commas inside parentheses have depth above 0 and stay in the item, so "COALESCE(A, B)"
        // is a single item.
        if (t.depth == 0 && t.isSymbol(',')) {
            cerrar();
            actual.clear();
            continue;
        }
        actual.append(t);
    }
    // The last item has no comma after it, so it is closed here.
    cerrar();
    return elementos;
}

// Words that can follow the first table of FROM and so can never be its alias.
bool PalabraDeUnion(const SqlToken& t)
{
    static const char* const palabras[] = {"JOIN",  "LEFT",    "RIGHT",  "INNER", "OUTER", "FULL",
                                           "CROSS", "NATURAL", "ON",     "WHERE", "GROUP", "ORDER",
                                           "PLAN",  "UNION",   "HAVING", "ROWS"};
    for (const char* p : palabras)
        if (t.isKeyword(QLatin1StringView(p)))
            return true;
    return false;
}

// Only a word opening the FROM body counts as the table. If anything else comes first, both
// outputs are left as they were. "ARTICULOS A LEFT JOIN …" gives ARTICULOS and A; "ARTICULOS WHERE
// …" gives ARTICULOS twice.
void TablaYCalificador(const QString& texto, const db::SqlClauseSpan& desde, QString& tabla,
                       QString& calificador)
{
    if (!desde.isFound())
        return;
    db::SqlScanner lector(QStringView(texto).mid(desde.body, desde.end - desde.body));
    SqlToken t;
    if (!lector.nextSignificant(t) || t.kind != SqlTokenKind::Word)
        return;
    tabla = t.text.toString();
    calificador = tabla;
    if (!lector.nextSignificant(t))
        return;
    // An AS with nothing after it leaves the table name as the qualifier.
    if (t.isKeyword(QLatin1StringView("AS")) && !lector.nextSignificant(t))
        return;
    if (t.kind == SqlTokenKind::Word && !PalabraDeUnion(t))
        calificador = t.text.toString();
}

// Only trailing whitespace is removed; leading indentation stays.
QString RecortarFinal(QString texto)
{
    while (!texto.isEmpty() && texto.back().isSpace())
        texto.chop(1);
    return texto;
}

// The lines of a piece of statement text, trailing blanks and empty lines out.
QStringList Lineas(const QString& texto)
{
    QStringList lineas;
    // "SELECT A\n\n  FROM T  \n" gives "SELECT A" and "  FROM T".
    for (const QString& l : RecortarFinal(texto).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lineas.append(RecortarFinal(l));
    return lineas;
}

QString Clausula(const QString& texto, qsizetype desde, qsizetype hasta)
{
    // A negative start is a clause that was not found, so the result is empty.
    if (desde < 0)
        return {};
    return texto.mid(desde, hasta - desde).trimmed();
}

bool ContieneReferenciaProveedor(const QStringList& sql)
{
    // A plain text search over the whole statement, in any letter case and in either spelling, so
    // a mention inside a literal or a comment counts too.
    const QString texto = sql.join(QLatin1Char('\n'));
    return texto.contains(QLatin1String("REFERENCIA_PROVEEDOR"), Qt::CaseInsensitive) ||
           texto.contains(QLatin1String("REFERENCIAPROVEEDOR"), Qt::CaseInsensitive);
}

QString Calificado(const QString& calificador, const QString& campo)
{
    // An empty qualifier leaves the field unqualified.
    return calificador.isEmpty() ? campo : calificador + QLatin1Char('.') + campo;
}

// One more condition line: the first one opens the WHERE.
void Anadir(QStringList& condiciones, const QString& condicion)
{
    condiciones.append((condiciones.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) +
                       condicion);
}

// The company conditions, the value bound.
void CondicionesEmpresa(const PartesSentencia& partes, TOpciones opciones, int valor,
                        QStringList& condiciones, QVariantMap& parametros)
{
    // With neither flag set, nothing is bound and nothing is added. With both, two conditions
    // share the one parameter.
    if (!(opciones & (TOpcion::Filtrar_por_Empresa | TOpcion::Filtrar_por_Grupo_de_Empresas)))
        return;
    parametros.insert(QStringLiteral("BUSQ_EMPRESA"), valor);
    if (opciones & TOpcion::Filtrar_por_Empresa)
        Anadir(condiciones, QLatin1Char('(') +
                                Calificado(partes.calificador, QStringLiteral("Empresa")) +
                                QStringLiteral(" = :BUSQ_EMPRESA)"));
    if (opciones & TOpcion::Filtrar_por_Grupo_de_Empresas)
        Anadir(condiciones, QLatin1Char('(') +
                                Calificado(partes.calificador, QStringLiteral("GrupoEmpresas")) +
                                QStringLiteral(" = :BUSQ_EMPRESA)"));
}

// The statement's own condition, kept apart and in parentheses so that an OR
// in it does not swallow the conditions added after it.
QStringList CondicionPropia(const PartesSentencia& partes)
{
    if (partes.condicion.isEmpty())
        return {};
    // Because it comes first, the statement's own condition takes the WHERE, and every condition
    // added after it starts with AND.
    return {QStringLiteral("WHERE (") + partes.condicion + QLatin1Char(')')};
}

// The column a search of that mode filters and orders on.
QString ColumnaBuscada(const PartesSentencia& partes, const PeticionBusqueda& peticion)
{
    // Mode 0 always searches the first column. Other modes take the requested column, then the
    // second one, then the first: a one-column statement in mode 1 with no column searches its
    // first.
    if (peticion.modo == 0)
        return partes.primeraColumna;
    if (!peticion.columnaBusqueda.isEmpty())
        return peticion.columnaBusqueda;
    return partes.segundaColumna.isEmpty() ? partes.primeraColumna : partes.segundaColumna;
}

// The count of what the list shows. Distinct rows, groups and a first n only
// count right over the listed statement itself; its columns are named, since
// an unnamed expression is no column of a derived table.
QString SentenciaCuenta(const QStringList& sql, const PartesSentencia& partes,
                        const QString& cabeza, bool distinct, const QStringList& cuerpo,
                        const QStringList& condiciones)
{
    // The full statement is scanned again, since DISTINCT, GROUP BY, HAVING, FIRST or SKIP force
    // counting over a derived table.
    const db::SqlClauses c = db::findSqlClauses(sql.join(QLatin1Char('\n')));
    const bool derivada = distinct || c.has(SqlClause::GroupBy) || c.has(SqlClause::Having) ||
                          c.has(SqlClause::First) || c.has(SqlClause::Skip);
    if (!derivada) {
        const db::SqlClauses cc = db::findSqlClauses(cabeza);
        // The plain count swaps everything before FROM for COUNT(*) and keeps the condition lines.
        // It leaves out the rest and the order.
        const QString desde =
            cc.has(SqlClause::From) ? cabeza.mid(cc[SqlClause::From].start) : QString();
        return (QStringList{QStringLiteral("SELECT COUNT(*) AS CONTADOR ") + desde} + condiciones)
            .join(QLatin1Char('\n'));
    }
    QString columnas;
    // Three items name the derived table "CUENTA (C1, C2, C3)". A "*" item (0 columns) leaves the
    // list out.
    if (partes.columnas > 0) {
        QStringList nombres;
        for (int i = 1; i <= partes.columnas; ++i)
            nombres.append(QStringLiteral("C%1").arg(i));
        columnas = QStringLiteral(" (") + nombres.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // `cuerpo` carries no ORDER BY, so none ends up inside the derived table.
    return QStringLiteral("SELECT COUNT(*) AS CONTADOR FROM (\n") + cuerpo.join(QLatin1Char('\n')) +
           QStringLiteral("\n) CUENTA") + columnas;
}

} // namespace

TOpciones OpcionesExclusivas(TOpciones opciones)
{
    // For each pair, both flags set clears both, and one flag alone is kept. 0x03 gives 0, 0x02
    // stays 0x02.
    auto par = [&opciones](TOpcion a, TOpcion b) {
        if (opciones.testFlag(a) && opciones.testFlag(b))
            opciones &= ~TOpciones(a | b);
    };
    par(TOpcion::Filtrar_por_Grupo_de_Empresas, TOpcion::Filtrar_por_Empresa);
    par(TOpcion::Es_Tabla_Articulos, TOpcion::Es_Tabla_Clientes);
    return opciones;
}

// The parts come from a single scan: select items, DISTINCT, list start and first table, then
// offsets that cut the text into head, condition, rest and order.
PartesSentencia DescomponerSentencia(const QStringList& sql)
{
    PartesSentencia partes;
    const QString texto = sql.join(QLatin1Char('\n'));
    const db::SqlClauses c = db::findSqlClauses(texto);

    const QList<ElementoLista> elementos = ElementosLista(texto, c[SqlClause::List]);
    if (!elementos.isEmpty())
        partes.primeraColumna = elementos[0].expresion;
    if (elementos.size() > 1)
        partes.segundaColumna = elementos[1].expresion;
    partes.columnas = static_cast<int>(elementos.size());
    for (const ElementoLista& e : elementos)
        if (e.estrella)
            partes.columnas = 0;
    partes.distinct = c.has(SqlClause::Distinct);
    // An offset into the joined text. Since `cabeza` is a prefix of it, the offset holds there
    // only when it falls within the head, which the search builder checks.
    partes.inicioLista = c[SqlClause::List].start;
    TablaYCalificador(texto, c[SqlClause::From], partes.tabla, partes.calificador);

    // The furthest clause end; text past it belongs to no part.
    qsizetype fin = 0;
    for (const db::SqlClauseSpan& s : c.spans)
        fin = std::max(fin, s.end);
    // The cut is where inserted conditions must stop: the first of GROUP BY, HAVING, PLAN, UNION,
    // ORDER BY or ROWS. With none of them it is the end.
    qsizetype corte = fin;
    for (SqlClause clausula : {SqlClause::GroupBy, SqlClause::Having, SqlClause::Plan,
                               SqlClause::Union, SqlClause::OrderBy, SqlClause::Rows})
        if (c.has(clausula))
            corte = std::min(corte, c[clausula].start);
    // Splits what follows the cut. "… GROUP BY X ORDER BY Y" gives rest "GROUP BY X" and order
    // "ORDER BY Y". With no ORDER BY or ROWS the order comes out empty.
    qsizetype finResto = fin;
    for (SqlClause clausula : {SqlClause::OrderBy, SqlClause::Rows})
        if (c.has(clausula) && c[clausula].start >= corte)
            finResto = std::min(finResto, c[clausula].start);

    const db::SqlClauseSpan& donde = c[SqlClause::Where];
    // A WHERE at or past the cut is not the statement's own, so it stays in the rest.
    if (donde.isFound() && donde.start < corte) {
        // The head stops before the WHERE keyword; the condition is its body up to the clause end.
        partes.cabeza = RecortarFinal(texto.left(donde.start));
        partes.condicion = Clausula(texto, donde.body, donde.end);
    } else {
        partes.cabeza = RecortarFinal(texto.left(corte));
    }
    partes.resto = Clausula(texto, corte, finResto);
    partes.orden = Clausula(texto, finResto, fin);
    return partes;
}

bool EsAgregado(const QString& columna)
{
    // Only "MIN(" and "MAX(" are looked for, anywhere in the text and in any case.
    return columna.contains(QLatin1String("MIN("), Qt::CaseInsensitive) ||
           columna.contains(QLatin1String("MAX("), Qt::CaseInsensitive);
}

QString CondicionTexto(const QString& columna, const QString& texto, bool contiene, bool esNulo,
                       QVariantMap& parametros)
{
    const QString antes = contiene ? QStringLiteral("%") : QString();
    // Text "ab" without `contiene` gives "ab%", "AB%" and "ab%", bound as BUSQ_TEXTO1-3 and cast
    // to VARCHAR(3). The second pattern is tested against UPPER(column).
    const QString patrones[] = {antes + texto + QLatin1Char('%'),
                                antes + texto.toUpper() + QLatin1Char('%'),
                                antes + texto.toLower() + QLatin1Char('%')};
    QStringList pruebas;
    for (int i = 0; i < 3; ++i) {
        const QString nombre = QStringLiteral("BUSQ_TEXTO%1").arg(i + 1);
        parametros.insert(nombre, patrones[i]);
        const QString cast = QStringLiteral("CAST(:%1 AS VARCHAR(%2))")
                                 .arg(nombre)
                                 .arg(std::max<qsizetype>(1, patrones[i].size()));
        const QString lado =
            i == 1 ? QStringLiteral("UPPER(") + columna + QLatin1Char(')') : columna;
        pruebas.append(lado + QStringLiteral(" LIKE ") + cast);
    }
    // The IS NULL test also lets rows without a value through.
    if (esNulo)
        pruebas.append(columna + QStringLiteral(" IS NULL"));
    return QLatin1Char('(') + pruebas.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

SentenciaBusqueda SentenciaValidacion(const QStringList& sql, const QString& texto,
                                      const OpcionesValidacion& opciones)
{
    SentenciaBusqueda s;
    // The rows are filtered on the first column, unless it is an aggregate. Lines go in the order
    // head, conditions, rest, then the statement's own order, or the first column.
    const PartesSentencia partes = DescomponerSentencia(sql);
    QStringList condiciones = CondicionPropia(partes);
    if (!EsAgregado(partes.primeraColumna)) {
        // The null test is used only for purchases whose statement mentions the supplier
        // reference.
        const bool nulo =
            opciones.opciones.testFlag(TOpcion::Es_Compras) && ContieneReferenciaProveedor(sql);
        Anadir(condiciones,
               CondicionTexto(partes.primeraColumna, texto, false, nulo, s.parametros));
    }
    CondicionesEmpresa(partes, opciones.opciones, opciones.valorGrupoEmpresas, condiciones,
                       s.parametros);
    s.sql = Lineas(partes.cabeza) + condiciones + Lineas(partes.resto);
    s.sql.append(partes.orden.isEmpty() ? QStringLiteral("ORDER BY ") + partes.primeraColumna
                                        : partes.orden);
    return s;
}

SentenciaBusqueda ConstruirSentenciaBusqueda(const QStringList& sql,
                                             const PeticionBusqueda& peticion)
{
    SentenciaBusqueda s;
    const PartesSentencia partes = DescomponerSentencia(sql);
    QString cabeza = partes.cabeza;
    bool distinct = partes.distinct;
    // Unless the statement is already distinct or repeats are asked for, DISTINCT is put at the
    // list start: "SELECT A.CODIGO, …" becomes "SELECT DISTINCT A.CODIGO, …". The flag then sends
    // the count through a derived table.
    if (!distinct && !peticion.opciones.testFlag(TOpcion::Incluir_Valores_Repetidos) &&
        partes.inicioLista >= 0 && partes.inicioLista <= cabeza.size()) {
        cabeza.insert(partes.inicioLista, QStringLiteral("DISTINCT "));
        distinct = true;
    }
    const QString columna = ColumnaBuscada(partes, peticion);
    QStringList condiciones = CondicionPropia(partes);
    // An aggregate cannot stand in a WHERE: searching it lists every row, as
    // validating an aggregate code does.
    if (!EsAgregado(partes.primeraColumna) && !EsAgregado(columna)) {
        // The null test applies only to the code mode.
        const bool nulo = peticion.modo == 0 && peticion.opciones.testFlag(TOpcion::Es_Compras) &&
                          ContieneReferenciaProveedor(sql);
        Anadir(condiciones,
               CondicionTexto(columna, peticion.texto, peticion.modo == 2, nulo, s.parametros));
    }
    CondicionesEmpresa(partes, peticion.opciones, peticion.valorGrupoEmpresas, condiciones,
                       s.parametros);
    // The discontinued filter names alias A as written, whatever the statement's qualifier is.
    if (peticion.opciones.testFlag(TOpcion::Es_Tabla_Articulos) && !peticion.verDescatalogados)
        Anadir(condiciones, QStringLiteral("(A.DESCATALOGADO = 0)"));

    // The list statement and the derived count share this body, which has no order.
    const QStringList cuerpo = Lineas(cabeza) + condiciones + Lineas(partes.resto);
    s.sql = cuerpo;
    // The statement's own order wins; without one, rows are ordered by the searched column.
    s.sql.append(partes.orden.isEmpty() ? QStringLiteral("ORDER BY ") + columna : partes.orden);
    s.cuenta = SentenciaCuenta(sql, partes, cabeza, distinct, cuerpo, condiciones);
    return s;
}

ColumnaFormato LeerColumnaFormato(const QString& linea)
{
    ColumnaFormato c;
    // "CODIGO@80@Código" gives field CODIGO, width 80 and title "Código" (not trimmed). Missing
    // parts are empty, and a width that is not a number leaves `anchoValido` false.
    const QStringList partes = linea.split(QLatin1Char('@'));
    c.campo = partes.value(0).trimmed();
    c.ancho = partes.value(1).trimmed().toInt(&c.anchoValido);
    c.titulo = partes.value(2);
    return c;
}

int AnchoTotalColumnas(const QStringList& formato)
{
    int total = 0;
    for (const QString& linea : formato) {
        const ColumnaFormato c = LeerColumnaFormato(linea);
        if (!c.anchoValido)
            continue;
        const int titulo = static_cast<int>(c.titulo.size());
        // Width 5 with an 11-character title counts 17. Width 12 or more counts as written. Lines
        // with no valid width add nothing.
        total += c.ancho < titulo + 1 ? titulo + 6 : c.ancho;
    }
    return total;
}

int AnchoVentanaBusqueda(int anchoTotal, bool tarifaVisible)
{
    // Six pixels per character, kept between 450 and 1000. A total of 50 gives 450, or 753 when
    // the tariff is shown. A total of 100 gives 600, or 753 with the tariff. A total of 200 gives
    // 1000.
    const int v = anchoTotal * 6;
    if (v < 753 && tarifaVisible)
        return 753;
    if (v < 450)
        return 450;
    if (v > 1000)
        return 1000;
    return v;
}

QStringList LineasRejilla(const QStringList& formato)
{
    QStringList lineas;
    // Each line is a copy, so `formato` is left unchanged.
    for (QString linea : formato)
        lineas.append(linea.replace(QLatin1Char('@'), QLatin1Char('\t')));
    return lineas;
}

QList<QPair<QString, QString>> OrigenesColumnas(const QStringList& sql, const QStringList& formato)
{
    QList<QPair<QString, QString>> origenes;
    const QString texto = sql.join(QLatin1Char('\n'));
    const db::SqlClauses c = db::findSqlClauses(texto);
    for (const ElementoLista& e : ElementosLista(texto, c[SqlClause::List])) {
        // The output name is the alias, or the expression after its last '.'. "A.NOMBRE" matches
        // layout field NOMBRE in any case and gives ("NOMBRE", "A.NOMBRE"). Pairs follow the
        // select list's order.
        QString salida = e.alias;
        if (salida.isEmpty()) {
            salida = e.expresion;
            const qsizetype punto = salida.lastIndexOf(QLatin1Char('.'));
            if (punto >= 0)
                salida = salida.mid(punto + 1);
        }
        for (const QString& linea : formato) {
            const ColumnaFormato f = LeerColumnaFormato(linea);
            if (f.campo.compare(salida, Qt::CaseInsensitive) == 0)
                origenes.append({f.campo, e.expresion});
        }
    }
    return origenes;
}

QStringList OrdenarSentencia(const QStringList& sql, const QString& campos, bool ascendente)
{
    QStringList nombres;
    // Every field gets the same direction: "CODIGO,NOMBRE" ascending gives "ORDER BY CODIGO ASC,
    // NOMBRE ASC".
    for (const QString& campo : campos.split(QLatin1Char(','), Qt::SkipEmptyParts))
        nombres.append(campo.trimmed() +
                       (ascendente ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    const QString orden = QStringLiteral("ORDER BY ") + nombres.join(QStringLiteral(", "));
    const QString texto = sql.join(QLatin1Char('\n'));
    const db::SqlClauses c = db::findSqlClauses(texto);
    // With no order, the new one becomes the last line. Otherwise it takes the old order's span,
    // and any text after that span stays.
    if (!c.has(SqlClause::OrderBy))
        return Lineas(texto) << orden;
    const db::SqlClauseSpan& o = c[SqlClause::OrderBy];
    QString nuevo = texto.left(o.start) + orden + texto.mid(o.end);
    return Lineas(nuevo);
}

TkvParametrosSQL::Parametro& TkvParametrosSQL::Add(const QString& nombre)
{
    // Looked up in any letter case, so "Empresa" and "EMPRESA" are the same entry. A new entry
    // starts with a null value.
    for (Parametro& p : items_)
        if (p.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return p;
    items_.append({nombre, QVariant()});
    return items_.last();
}

const TkvParametrosSQL::Parametro* TkvParametrosSQL::Buscar(const QString& nombre) const
{
    for (const Parametro& p : items_)
        if (p.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return &p;
    // Null when no name matches; nothing is added.
    return nullptr;
}

TkvParametrosSQL::Parametro& TkvParametrosSQL::ParamByName(const QString& nombre)
{
    for (Parametro& p : items_)
        if (p.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return p;
    // An unknown name throws db::UsageError instead of adding an entry.
    throw db::UsageError(QStringLiteral("Error en ParamByName\nNo existe el parámetro \"") +
                             nombre + QStringLiteral("\""),
                         QStringLiteral("ParametrosSQL"));
}

QVariantMap TkvParametrosSQL::Valores() const
{
    QVariantMap valores;
    // Keyed by each name as first added; since names never repeat in any case, each appears once.
    for (const Parametro& p : items_)
        valores.insert(p.nombre, p.valor);
    return valores;
}
