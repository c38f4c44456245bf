/*
 * Builds the SQL that the item search runs, starting from the lookup editor's statement.
 * DescomponerSentenciaArticulo reads the code and name columns, the alias of the items table and
 * whether per-warehouse stock is read. ConstruirSentenciaArticulo then adds DISTINCT, the
 * statement's own condition, the mode's condition, the company and discontinued filters and a
 * checked order, together with a matching count statement and the parameters to bind. Statements
 * are examined through db::sqlTokens and db::findSqlClauses, keeping only significant tokens and
 * using nesting depth to stay at the top level. OrdenValido lets through only an order that names
 * something the select list exposes, and falls back to the default otherwise.
 */
#include "kvSentenciasArticulo.h"

#include <QSet>
#include <algorithm>
#include <db/SqlScanner.h>

// The trailing ";" is part of the value: OrdenValido compares against it, and
// ConstruirSentenciaArticulo chops it before writing ORDER BY.
const QString kOrdenArticulosPorDefecto = QStringLiteral("A.CODIGO ASC;");
// In family mode this entry produces no condition at all, so every family is listed.
const QString kTodasLasFamilias = QStringLiteral("Todas");

namespace {

using db::SqlClause;
using db::SqlToken;
using db::SqlTokenKind;

// Only trailing whitespace goes; leading indentation is kept, so lines stay as they were written.
QString RecortarFinal(QString texto)
{
    while (!texto.isEmpty() && texto.back().isSpace())
        texto.chop(1);
    return texto;
}

// Splits into lines, drops the blank ones and trims each line's end; "SELECT A\n  \nFROM X  \n"
// gives "SELECT A" and "FROM X".
QStringList Lineas(const QString& texto)
{
    QStringList lineas;
    for (const QString& l : RecortarFinal(texto).split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            lineas.append(RecortarFinal(l));
    return lineas;
}

// Words that may follow a table name without being its alias, so "ARTICULOS WHERE" is not read as
// an alias called WHERE.
bool PalabraReservada(const SqlToken& t)
{
    static const char* const palabras[] = {"JOIN",  "LEFT", "RIGHT", "INNER",  "OUTER",  "FULL",
                                           "CROSS", "ON",   "WHERE", "GROUP",  "ORDER",  "PLAN",
                                           "UNION", "ROWS", "AS",    "HAVING", "NATURAL"};
    for (const char* p : palabras)
        if (t.isKeyword(QLatin1StringView(p)))
            return true;
    return false;
}

// Whether a table of the statement is called "A" at the top level: a word
// "A" that is neither a column's qualifier nor a qualified name.
bool HayTablaA(const QString& texto)
{
    // Keeping only significant tokens lets the neighbour checks below look at the real previous
    // and next token.
    QList<SqlToken> s;
    for (const SqlToken& t : db::sqlTokens(texto))
        if (t.isSignificant())
            s.append(t);
    // "FROM ARTICULOS A" counts, while "A.CODIGO" (a dot follows) and "X.A" (a dot precedes) do
    // not; depth 0 leaves subqueries out.
    for (int i = 0; i < s.size(); ++i)
        if (s[i].depth == 0 && s[i].isKeyword(QLatin1StringView("A")) &&
            !(i > 0 && s[i - 1].isSymbol('.')) && !(i + 1 < s.size() && s[i + 1].isSymbol('.')))
            return true;
    return false;
}

// The alias the statement gives the items table at the top level.
QString AliasArticulos(const QString& texto)
{
    const QList<SqlToken> tokens = db::sqlTokens(texto);
    QList<SqlToken> s;
    for (const SqlToken& t : tokens)
        if (t.isSignificant())
            s.append(t);
    // Only the first top-level ARTICULOS that is not a qualified column decides the result,
    // because every path from here returns.
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].depth != 0 || !s[i].isKeyword(QLatin1StringView("ARTICULOS")))
            continue;
        // A column "X.ARTICULOS" is no table.
        if (i > 0 && s[i - 1].isSymbol('.'))
            continue;
        int j = i + 1;
        if (j < s.size() && s[j].isKeyword(QLatin1StringView("AS")))
            ++j;
        // An alias must be a plain word: a comma, parenthesis or reserved word after the table
        // means it has none and keeps its own name. "ARTICULOS AS AR" gives AR, and a statement
        // without the table gives "A".
        if (j < s.size() && s[j].kind == SqlTokenKind::Word && !PalabraReservada(s[j]))
            return s[j].text.toString();
        return QStringLiteral("ARTICULOS");
    }
    return QStringLiteral("A");
}

// The names an order may use: every select item's expression, its alias and,
// for a plain column, the column name without its table.
QSet<QString> NombresOrdenables(const QString& texto)
{
    QSet<QString> nombres;
    const db::SqlClauses c = db::findSqlClauses(texto);
    const db::SqlClauseSpan& lista = c[SqlClause::List];
    // Without a select list the set stays empty, so OrdenValido rejects any order other than the
    // default.
    if (!lista.isFound())
        return nombres;
    // Token positions are relative to this slice, which is why the expression below is cut from
    // vista and not from texto.
    const QString vista = texto.mid(lista.start, lista.end - lista.start);
    // Starts with one empty item so the first tokens have a place to go; only commas at depth 0
    // split items, so commas inside function calls stay within their item.
    QList<QList<SqlToken>> elementos(1);
    const QList<SqlToken> tokens = db::sqlTokens(vista);
    for (const SqlToken& t : tokens) {
        if (!t.isSignificant())
            continue;
        if (t.depth == 0 && t.isSymbol(','))
            elementos.append(QList<SqlToken>());
        else
            elementos.last().append(t);
    }
    for (const QList<SqlToken>& e : elementos) {
        if (e.isEmpty())
            continue;
        qsizetype fin = e.size();
        // The search starts at 1 because AS cannot open an item; a trailing AS with nothing after
        // it adds no alias but still ends the expression.
        for (int i = 1; i < e.size(); ++i)
            if (e[i].depth == 0 && e[i].isKeyword(QLatin1StringView("AS"))) {
                if (i + 1 < e.size())
                    nombres.insert(e[i + 1].text.toString().toUpper());
                fin = i;
                break;
            }
        // An alias without AS is a final word after another word or a ")", as in "A.NOMBRE N" or
        // "COUNT(*) TOTAL"; in "A.CODIGO" the last word follows a dot, so it is no alias.
        if (fin == e.size() && e.size() >= 2 && e.last().kind == SqlTokenKind::Word &&
            (e[e.size() - 2].kind == SqlTokenKind::Word ||
             e[e.size() - 2].kind == SqlTokenKind::CloseParen)) {
            nombres.insert(e.last().text.toString().toUpper());
            fin = e.size() - 1;
        }
        // Inner whitespace runs are collapsed, so the order must write the expression with single
        // spaces to match it.
        const QString expresion =
            vista.mid(e.first().start, e[fin - 1].end() - e.first().start).simplified();
        nombres.insert(expresion.toUpper());
        // A plain "T.COLUMNA" is also its column's name.
        bool simple = true;
        for (qsizetype i = 0; i < fin; ++i)
            if (e[i].kind != SqlTokenKind::Word && !e[i].isSymbol('.'))
                simple = false;
        if (simple)
            nombres.insert(expresion.section(QLatin1Char('.'), -1).toUpper());
    }
    return nombres;
}

bool ContieneReferenciaProveedor(const QStringList& sql)
{
    // Written so, in upper case, as the suite's statements write it.
    const QString texto = sql.join(QLatin1Char('\n'));
    return texto.contains(QLatin1String("REFERENCIA_PROVEEDOR")) ||
           texto.contains(QLatin1String("REFERENCIAPROVEEDOR"));
}

QString Calificado(const QString& alias, const QString& campo)
{
    // An empty alias leaves the column unqualified.
    return alias.isEmpty() ? campo : alias + QLatin1Char('.') + campo;
}

QString Texto(const QString& nombre, const QString& valor)
{
    // Casting the parameter gives it a type the engine can use; the length is the value's, at
    // least 1, so "%ABC%" becomes CAST(:BUSQ_TODO AS VARCHAR(5)).
    return QStringLiteral("CAST(:%1 AS VARCHAR(%2))")
        .arg(nombre)
        .arg(std::max<qsizetype>(1, valor.size()));
}

// Mode 2: the upper case of any of the item's main text columns contains the text.
QString CondicionTodo(const QString& alias, const QString& texto, QVariantMap& parametros)
{
    static const char* const columnas[] = {
        "CODIGO",     "NOMBRE",   "NOMBRELARGO", "OBSERVACIONES", "REFERENCIAPROVEEDOR",
        "PARTNUMBER", "CODIGOEAN"};
    // Typed "tor" becomes "%TOR%"; one parameter is shared by all seven LIKE tests.
    const QString patron = QLatin1Char('%') + texto.toUpper() + QLatin1Char('%');
    parametros.insert(QStringLiteral("BUSQ_TODO"), patron);
    const QString valor = Texto(QStringLiteral("BUSQ_TODO"), patron);
    QStringList pruebas;
    for (const char* c : columnas)
        pruebas.append(QStringLiteral("UPPER(") + Calificado(alias, QLatin1String(c)) +
                       QStringLiteral(") LIKE ") + valor);
    // The parentheses keep these ORs from mixing with the ANDs the other conditions are joined by.
    return QLatin1Char('(') + pruebas.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// Modes 3 and 4: a name equal to the one chosen, in any letter case.
QString CondicionNombre(const QString& columna, const QString& parametro, const QString& valor,
                        QVariantMap& parametros)
{
    // The comparison applies UPPER to both the column and the parameter, so the stored value keeps
    // its letter case.
    parametros.insert(parametro, valor);
    return QStringLiteral("(UPPER(") + columna + QStringLiteral(") = UPPER(") +
           Texto(parametro, valor) + QStringLiteral("))");
}

// The mode's condition, or nothing when it asks for nothing.
QString CondicionModo(const PartesArticulo& p, const QStringList& sql,
                      const PeticionArticulo& peticion, QVariantMap& parametros)
{
    switch (peticion.modo) {
    case ModoArticulo::Codigo: {
        // The fourth argument of CondicionTexto is set only for a purchases search whose statement
        // mentions a supplier reference.
        const bool nulo =
            peticion.opciones.testFlag(TOpcion::Es_Compras) && ContieneReferenciaProveedor(sql);
        return CondicionTexto(p.campoCodigo, peticion.texto, true, nulo, parametros);
    }
    case ModoArticulo::Nombre: {
        const QString columna = peticion.columna.isEmpty() ? p.campoNombre : peticion.columna;
        return CondicionTexto(columna, peticion.texto, true, false, parametros);
    }
    case ModoArticulo::Todo:
        return CondicionTodo(p.aliasArticulos, peticion.texto, parametros);
    case ModoArticulo::Nodo:
        // The statement must join a table under the alias GRF or AC, whichever the tab picks;
        // otherwise the condition names an unknown column.
        return CondicionNombre(peticion.pestanaGrupo ? QStringLiteral("GRF.NOMBRE")
                                                     : QStringLiteral("AC.NOMBRE"),
                               QStringLiteral("BUSQ_NODO"), peticion.nodo, parametros);
    case ModoArticulo::Familia:
        if (peticion.familia == kTodasLasFamilias)
            return {};
        return CondicionNombre(QStringLiteral("FA.NOMBRE"), QStringLiteral("BUSQ_FAMILIA"),
                               peticion.familia, parametros);
    }
    // Reached only by a value outside the enumerated modes.
    return {};
}

void Anadir(QStringList& condiciones, const QString& condicion)
{
    // The first condition opens the WHERE and every later one is joined with AND, one per line.
    condiciones.append((condiciones.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")) +
                       condicion);
}

// The count of what the search lists. Distinct rows, groups and a first n
// only count right over the listed statement itself; its columns are named,
// since an unnamed expression is no column of a derived table.
QString Cuenta(const QStringList& sql, const PartesSentencia& partes, const QString& cabeza,
               bool distinct, const QStringList& cuerpo, const QStringList& condiciones)
{
    const db::SqlClauses c = db::findSqlClauses(sql.join(QLatin1Char('\n')));
    // DISTINCT, grouping, HAVING, FIRST or SKIP change what count(*) over the plain FROM would
    // give, so those statements are counted as a derived table instead.
    const bool derivada = distinct || c.has(SqlClause::GroupBy) || c.has(SqlClause::Having) ||
                          c.has(SqlClause::First) || c.has(SqlClause::Skip);
    const QString cuenta = QStringLiteral("Select count(*) as contador ");
    if (!derivada) {
        const db::SqlClauses cc = db::findSqlClauses(cabeza);
        // Replaces the select list with count(*) and keeps the head from FROM onward plus the
        // conditions; partes.resto is not included. A head without FROM leaves just the count
        // line.
        const QString desde =
            cc.has(SqlClause::From) ? cabeza.mid(cc[SqlClause::From].start) : QString();
        return (QStringList{cuenta + desde} + condiciones).join(QLatin1Char('\n'));
    }
    QString columnas;
    // With three columns the derived table is written "CUENTA (C1, C2, C3)"; cuerpo has no ORDER
    // BY, since that line is appended only to the search statement.
    if (partes.columnas > 0) {
        QStringList nombres;
        for (int i = 1; i <= partes.columnas; ++i)
            nombres.append(QStringLiteral("C%1").arg(i));
        columnas = QStringLiteral(" (") + nombres.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return cuenta + QStringLiteral("FROM (\n") + cuerpo.join(QLatin1Char('\n')) +
           QStringLiteral("\n) CUENTA") + columnas;
}

} // namespace

PartesArticulo DescomponerSentenciaArticulo(const QStringList& sql)
{
    PartesArticulo p;
    p.sentencia = DescomponerSentencia(sql);
    // The first listed column is the code and the second the name; a statement with one column
    // uses it for both.
    p.campoCodigo = p.sentencia.primeraColumna;
    p.campoNombre = p.sentencia.segundaColumna.isEmpty() ? p.sentencia.primeraColumna
                                                         : p.sentencia.segundaColumna;
    p.aliasDesde = p.sentencia.calificador;
    const QString texto = sql.join(QLatin1Char('\n'));
    p.aliasArticulos = AliasArticulos(texto);
    p.stock = texto.contains(QLatin1String("ARTICULOSALMACEN"), Qt::CaseInsensitive);
    return p;
}

SentenciaBusqueda ConstruirSentenciaArticulo(const QStringList& sql,
                                             const PeticionArticulo& peticion)
{
    SentenciaBusqueda s;
    const PartesArticulo p = DescomponerSentenciaArticulo(sql);
    const PartesSentencia& partes = p.sentencia;
    QString cabeza = partes.cabeza;
    bool distinct = partes.distinct;
    // Unless repeats are asked for, DISTINCT is inserted where the select list starts, as in
    // "SELECT DISTINCT A.CODIGO ..."; the bounds check keeps an unknown position from inserting at
    // all. This also sends the count through the derived table form.
    if (!distinct && !peticion.opciones.testFlag(TOpcion::Incluir_Valores_Repetidos) &&
        partes.inicioLista >= 0 && partes.inicioLista <= cabeza.size()) {
        cabeza.insert(partes.inicioLista, QStringLiteral("DISTINCT "));
        distinct = true;
    }
    // The statement's own condition in parentheses, the mode's in its own:
    // an OR on either side cannot widen the other.
    QStringList condiciones;
    if (!partes.condicion.isEmpty())
        condiciones.append(QStringLiteral("WHERE (") + partes.condicion + QLatin1Char(')'));
    // No mode condition is added when EsAgregado holds for the code field, so the typed text then
    // filters nothing.
    if (!EsAgregado(p.campoCodigo)) {
        const QString condicion = CondicionModo(p, sql, peticion, s.parametros);
        if (!condicion.isEmpty())
            Anadir(condiciones, condicion);
    }
    const bool empresa = peticion.opciones.testFlag(TOpcion::Filtrar_por_Empresa);
    const bool grupo = peticion.opciones.testFlag(TOpcion::Filtrar_por_Grupo_de_Empresas);
    // Both filters compare against the same BUSQ_EMPRESA parameter, holding valorGrupoEmpresas,
    // and qualify their column with the FROM alias.
    if (empresa || grupo) {
        s.parametros.insert(QStringLiteral("BUSQ_EMPRESA"), peticion.valorGrupoEmpresas);
        if (empresa)
            Anadir(condiciones, QLatin1Char('(') +
                                    Calificado(p.aliasDesde, QStringLiteral("Empresa")) +
                                    QStringLiteral(" = :BUSQ_EMPRESA)"));
        if (grupo)
            Anadir(condiciones, QLatin1Char('(') +
                                    Calificado(p.aliasDesde, QStringLiteral("GrupoEmpresas")) +
                                    QStringLiteral(" = :BUSQ_EMPRESA)"));
    }
    // Only statements marked as the items table get this filter, and only while discontinued items
    // are hidden.
    if (peticion.opciones.testFlag(TOpcion::Es_Tabla_Articulos) && !peticion.verDescatalogados)
        Anadir(condiciones, QLatin1Char('(') +
                                Calificado(p.aliasArticulos, QStringLiteral("DESCATALOGADO")) +
                                QStringLiteral(" = 0)"));

    // Head lines first, then the WHERE and AND lines, then the rest, so the conditions sit between
    // FROM and any later clause.
    const QStringList cuerpo = Lineas(cabeza) + condiciones + Lineas(partes.resto);
    QString orden = OrdenValido(peticion.orden, sql);
    // The default order names the items as "A": a statement without a table
    // of that name is ordered by its own code field.
    if (orden == kOrdenArticulosPorDefecto && !HayTablaA(sql.join(QLatin1Char('\n'))))
        orden = p.campoCodigo + QStringLiteral(" ASC;");
    orden.chop(1); // the engine takes no ";"
    s.sql = cuerpo;
    s.sql.append(QStringLiteral("ORDER BY ") + orden);
    // The count reuses the same body and conditions, so it counts exactly the rows the search
    // lists.
    s.cuenta = Cuenta(sql, partes, cabeza, distinct, cuerpo, condiciones);
    return s;
}

QString OrdenValido(const QString& orden, const QStringList& sql)
{
    QString texto = orden.trimmed();
    // The default is recognised in any letter case and returned in its own spelling.
    if (texto.compare(kOrdenArticulosPorDefecto, Qt::CaseInsensitive) == 0)
        return kOrdenArticulosPorDefecto;
    if (texto.endsWith(QLatin1Char(';')))
        texto.chop(1);
    // Both an empty order and a lone ";" fall back to the default.
    if (texto.isEmpty())
        return kOrdenArticulosPorDefecto;
    const QSet<QString> nombres = NombresOrdenables(sql.join(QLatin1Char('\n')));
    QStringList partes;
    // All items must pass or the whole order is replaced by the default; an item is one orderable
    // name, compared in upper case but kept as written, optionally followed by ASC or DESC.
    for (const QString& elemento : texto.split(QLatin1Char(','))) {
        const QStringList palabras = elemento.simplified().split(QLatin1Char(' '));
        if (palabras.isEmpty() || palabras.size() > 2 || !nombres.contains(palabras[0].toUpper()))
            return kOrdenArticulosPorDefecto;
        // compare returns nonzero on a mismatch, so this rejects a second word that is neither ASC
        // nor DESC; "nombre desc" becomes "nombre DESC".
        if (palabras.size() == 2 &&
            palabras[1].compare(QLatin1String("ASC"), Qt::CaseInsensitive) &&
            palabras[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive))
            return kOrdenArticulosPorDefecto;
        partes.append(palabras.size() == 2 ? palabras[0] + QLatin1Char(' ') + palabras[1].toUpper()
                                           : palabras[0]);
    }
    return partes.join(QStringLiteral(", ")) + QLatin1Char(';');
}

QString OrdenPorCampos(const QString& campos, bool ascendente)
{
    QStringList nombres;
    // "A.CODIGO,A.NOMBRE" with descending gives "A.CODIGO DESC, A.NOMBRE DESC;"; empty parts are
    // skipped, so an empty list gives just ";", which OrdenValido turns into the default order.
    for (const QString& campo : campos.split(QLatin1Char(','), Qt::SkipEmptyParts))
        nombres.append(campo.trimmed() +
                       (ascendente ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    return nombres.join(QStringLiteral(", ")) + QLatin1Char(';');
}

QList<BusquedaArticulo> OtrasBusquedasArticulo(const QString& aliasArticulos)
{
    // Item columns are qualified with the statement's alias; the other entries use the fixed
    // aliases FA, MARCA, GAMA, FABRIC and PVH, which the statement must join for those searches to
    // run.
    const auto a = [&aliasArticulos](const char* columna) {
        return aliasArticulos + QLatin1Char('.') + QLatin1String(columna);
    };
    using M = ModoArticulo;
    return {
        {QStringLiteral("Todo"), M::Todo, {}},
        {QStringLiteral("Código"), M::Codigo, {}},
        {QStringLiteral("Nombre"), M::Nombre, {}},
        {QStringLiteral("Nombre Largo"), M::Nombre, a("NOMBRELARGO")},
        {QStringLiteral("EAN"), M::Nombre, a("CODIGOEAN")},
        {QStringLiteral("Observaciones"), M::Nombre, a("OBSERVACIONES")},
        {QStringLiteral("Ref. Proveedor"), M::Nombre, a("REFERENCIAPROVEEDOR")},
        {QStringLiteral("Part Number"), M::Nombre, a("PARTNUMBER")},
        {QStringLiteral("Cód. Familia"), M::Nombre, QStringLiteral("FA.CODIGO")},
        {QStringLiteral("Familia"), M::Nombre, QStringLiteral("FA.NOMBRE")},
        {QStringLiteral("Cód. Marca"), M::Nombre, QStringLiteral("MARCA.CODIGO")},
        {QStringLiteral("Marca"), M::Nombre, QStringLiteral("MARCA.NOMBRE")},
        {QStringLiteral("Cód. Gama"), M::Nombre, QStringLiteral("GAMA.CODIGO")},
        {QStringLiteral("Gama"), M::Nombre, QStringLiteral("GAMA.NOMBRE")},
        {QStringLiteral("Cód. Fabricante"), M::Nombre, QStringLiteral("FABRIC.CODIGO")},
        {QStringLiteral("Fabricante"), M::Nombre, QStringLiteral("FABRIC.NOMBRE")},
        {QStringLiteral("Cód. Prov. Habitual"), M::Nombre, QStringLiteral("PVH.CODIGO")},
        {QStringLiteral("Prov. Habitual"), M::Nombre, QStringLiteral("PVH.NOMBRE")},
    };
}
