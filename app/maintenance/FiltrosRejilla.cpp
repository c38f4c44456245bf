/*
 * Turns values typed for grid columns into condition lines shaped " AND ( ... ) " and splices them
 * into a list query's statement, which is held as a list of text lines with the filter lines
 * between the WHERE line and the final line. TComposicionFiltro keeps each condition's display
 * line together with its source: seeded lines as fixed text, added ones as values. LineasSql ORs a
 * later value of a column into that column's earlier line. Loaded or hand-written lines pass
 * ComprobarCondicion and are rewritten to the FROM clause's table aliases before PonerLineasFiltro
 * installs them. The remaining functions strip the filter, rebind the master parameter and rewrite
 * the ORDER BY line.
 */
#include "FiltrosRejilla.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <db/DataSet.h>
#include <db/Database.h>
#include <db/Latin1.h>
#include <db/Query.h>
#include <db/SqlScanner.h>
#include <db/Statement.h>
#include <kvDBGrid.h>
#include <kvIBQuery.h>
#include <messages/Excepciones.h>
#include <messages/Mensajes.h>

namespace {

// Only ASCII letters change case; accented letters stay as typed, so "ñandú" becomes "ñANDú".
QString mayusculasAscii(QString texto)
{
    for (QChar& c : texto)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return texto;
}

QString minusculasAscii(QString texto)
{
    for (QChar& c : texto)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return texto;
}

// The three patterns of a text value, as one group body.
QString patronesTexto(const QString& f, const QString& typed)
{
    // Wildcards are converted once, and the value is then tried as converted, in ASCII upper case
    // and in ASCII lower case: "Ca*" gives like "Ca%" OR like "CA%" OR like "ca%".
    const QString v = ConvertirComodines(typed);
    const auto como = [&](const QString& p) {
        return QStringLiteral("(") + f + QStringLiteral(" like \"") + p + QStringLiteral("\" )  ");
    };
    return como(v) + QStringLiteral("OR ") + como(mayusculasAscii(v)) + QStringLiteral("OR ") +
           como(minusculasAscii(v));
}

QString numero(const QString& typed)
{
    // A value that NormalizarNumero rejects aborts the whole condition with a message quoting the
    // typed text, so no half-built line is produced.
    const std::optional<QString> n = NormalizarNumero(typed);
    if (!n)
        throw ELegajario(QStringLiteral("\"") + typed +
                         QStringLiteral("\" no es un número válido."));
    return *n;
}

// The body of a value's condition, shared by the new line and the merge, and
// whether a new line wraps it in NOT.
QString cuerpo(const QString& f, const TValorFiltro& v)
{
    // Bodies carry no outer group; FragmentoNuevo and AlternativaFusion each add the closing
    // parenthesis, so one body serves both a new line and a merge.
    switch (v.tipo) {
    case TTipoValorFiltro::Texto:
        // An empty text value matches a NULL column or an empty string.
        if (v.texto.isEmpty())
            return QStringLiteral("(") + f + QStringLiteral(" IS NULL)  OR (") + f +
                   QStringLiteral("= \"\") ");
        return patronesTexto(f, v.texto);
    case TTipoValorFiltro::Numero: {
        const bool hayDesde = !v.desde.trimmed().isEmpty();
        const bool hayHasta = !v.hasta.trimmed().isEmpty();
        const QString desde = QStringLiteral("(") + f + QStringLiteral(" >= ");
        const QString hasta = QStringLiteral("(") + f + QStringLiteral(" <= ");
        // Either bound may be left empty: desde "1" and hasta "5" give (F >= 1 )  AND (F <= 5 ),
        // and desde alone gives only the >= test.
        if (hayDesde && hayHasta)
            return desde + numero(v.desde) + QStringLiteral(" )  AND ") + hasta + numero(v.hasta) +
                   QStringLiteral(" )  ");
        if (hayHasta)
            return hasta + numero(v.hasta) + QStringLiteral(" )  ");
        if (hayDesde)
            return desde + numero(v.desde) + QStringLiteral(" )  ");
        // Comparing a number with "" is a conversion error in the engine.
        return QStringLiteral("(") + f + QStringLiteral(" IS NULL ) ");
    }
    case TTipoValorFiltro::Fecha:
        // Both bound days are included whole: fechaDesde and fechaHasta on the same day give F >=
        // "M/D/Y 00:00:00" AND F <= "M/D/Y 23:59:59".
        return QStringLiteral("(") + f + QStringLiteral(" >= \"") + FechaSql(v.fechaDesde) +
               QStringLiteral(" 00:00:00\" )  AND (") + f + QStringLiteral(" <= \"") +
               FechaSql(v.fechaHasta) + QStringLiteral(" 23:59:59\" )  ");
    case TTipoValorFiltro::Logico:
    case TTipoValorFiltro::Otro:
        // Logical values are written by FragmentoNuevo itself and Otro has no condition, so both
        // get an empty body; an empty fragment is what Anadir refuses.
        break;
    }
    return {};
}

bool negado(const TValorFiltro& v)
{
    // Only a non-empty text is negated; "distinto" with an empty text still gives the plain
    // null-or-empty test.
    return v.tipo == TTipoValorFiltro::Texto && v.distinto && !v.texto.isEmpty();
}

QString logico(const QString& b)
{
    // Any value other than "0", the empty string included, is written as 1.
    return b == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("1");
}

// Condition keywords, which columnaDeLinea and ComprobarCondicion never take for column names.
const QStringList kPalabrasCondicion{"AND",     "OR", "NOT",    "LIKE",       "IS",       "NULL",
                                     "BETWEEN", "IN", "ESCAPE", "CONTAINING", "STARTING", "WITH"};

bool esPalabra(const db::SqlToken& t, const QStringList& palabras)
{
    if (t.kind != db::SqlTokenKind::Word)
        return false;
    for (const QString& p : palabras)
        if (t.text.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The significant tokens of a text; the text must outlive them.
QList<db::SqlToken> significativos(QStringView texto)
{
    QList<db::SqlToken> lista;
    for (const db::SqlToken& t : db::sqlTokens(texto))
        if (t.isSignificant())
            lista << t;
    return lista;
}

// The column a condition line names ("D.CUENTA"), upper case; empty when it
// names none or several.
QString columnaDeLinea(const QString& linea)
{
    const QList<db::SqlToken> t = significativos(linea);
    QString columna;
    // Keywords, strings, numbers and symbols are skipped, and every other word must name the same
    // column: " AND ( (D.CUENTA like "a" ) OR (D.CUENTA like "A" ) ) " gives D.CUENTA, while " AND
    // ( A = B ) " gives nothing.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i].kind != db::SqlTokenKind::Word || esPalabra(t[i], kPalabrasCondicion))
            continue;
        QString nombre = t[i].text.toString().toUpper();
        // Here a dot joins the two words even with spaces around it; ComprobarCondicion joins them
        // only when they are adjacent.
        if (i + 2 < t.size() && t[i + 1].isSymbol('.') && t[i + 2].kind == db::SqlTokenKind::Word) {
            nombre += QLatin1Char('.') + t[i + 2].text.toString().toUpper();
            i += 2;
        }
        if (!columna.isEmpty() && columna != nombre)
            return {};
        columna = nombre;
    }
    return columna;
}

// The statement line that holds a position of the lines joined by '\n'. An
// element may itself hold line breaks (a loaded or hand-written condition),
// so the index is counted in elements, never in text lines.
int lineaDe(const QStringList& sql, qsizetype posicion)
{
    if (posicion < 0)
        return -1;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        // Each element counts its length plus the joining '\n': for ["SELECT *", "FROM T", "WHERE
        // 1=1"] the ends are 9, 16 and 26, so position 10 falls in element 1.
        inicio += sql[i].size() + 1;
        if (posicion < inicio)
            return static_cast<int>(i);
    }
    return -1;
}

int lineaDeClausula(const QStringList& sql, db::SqlClause clausula)
{
    // A negative start, or one beyond the joined text, gives -1.
    return lineaDe(sql, db::findSqlClauses(sql.join(QLatin1Char('\n')))[clausula].start);
}

// A value stays on one line of a fragment and of its display line.
bool esSaltoDeLinea(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

QString ConvertirComodines(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        // '*' and '?' become the LIKE wildcards '%' and '_'. A double quote or a line break also
        // becomes '_', which keeps the double-quoted literal closed and the value on one line
        // while still matching that character: a*b?"c gives a%b__c.
        if (c == QLatin1Char('*'))
            r += QLatin1Char('%');
        else if (c == QLatin1Char('?') || c == QLatin1Char('"') || esSaltoDeLinea(c))
            r += QLatin1Char('_');
        else
            r += c;
    }
    return r;
}

std::optional<QString> NormalizarNumero(const QString& texto)
{
    QString s = texto.trimmed();
    bool negativo = false;
    // Accounting-style parentheses or a leading minus make the number negative; "()" alone is not
    // taken as parentheses.
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')) && s.size() > 2) {
        negativo = true;
        s = s.mid(1, s.size() - 2);
    } else if (s.startsWith(QLatin1Char('-'))) {
        negativo = true;
        s = s.mid(1);
    }
    // Groups of three digits may be split by '.', ',' starts the decimals and an exponent has at
    // most three digits: "1.234,5" gives 1234.5, ",25" gives 0.25 and "2,5e-3" gives 2.5E-3, while
    // "12.5" fails because a '.' must be followed by three digits.
    static const QRegularExpression mascara(QStringLiteral(
        "^(?:(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,(\\d+))?|,(\\d+))(?:[eE]([+-]?)(\\d{1,3}))?$"));
    const QRegularExpressionMatch m = mascara.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    QString r = negativo ? QStringLiteral("-") : QString();
    QString entera = m.captured(1);
    entera.remove(QLatin1Char('.'));
    r += entera.isEmpty() ? QStringLiteral("0") : entera;
    const QString decimales = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    if (!decimales.isEmpty())
        r += QLatin1Char('.') + decimales;
    if (!m.captured(5).isEmpty())
        r += QLatin1Char('E') + m.captured(4) + m.captured(5);
    return r;
}

QString FechaSql(const QDate& fecha)
{
    // Month, day and year, unpadded and in that order, so the 2nd of the 9th month is written 9/2/
    // followed by the year.
    return QString::number(fecha.month()) + QLatin1Char('/') + QString::number(fecha.day()) +
           QLatin1Char('/') + QString::number(fecha.year());
}

QString FragmentoNuevo(const QString& f, const TValorFiltro& v)
{
    // Logical columns compare with 0 or 1 instead of using a body: " AND ( F = 1 ) ".
    if (v.tipo == TTipoValorFiltro::Logico)
        return QStringLiteral(" AND ( ") + f + QStringLiteral(" = ") + logico(v.logico) +
               QStringLiteral(" ) ");
    const QString c = cuerpo(f, v);
    if (c.isEmpty())
        return {};
    // Every fragment starts with " AND" and ends with ") ", the shape LineasSql looks for before
    // merging into a line.
    return (negado(v) ? QStringLiteral(" AND NOT( ") : QStringLiteral(" AND ( ")) + c +
           QStringLiteral(") ");
}

QString AlternativaFusion(const QString& f, const TValorFiltro& v)
{
    // An empty alternative tells LineasSql not to merge, so each logical value keeps a line of its
    // own.
    if (v.tipo == TTipoValorFiltro::Logico)
        return {};
    const QString c = cuerpo(f, v);
    if (c.isEmpty())
        return {};
    if (negado(v))
        return QStringLiteral("OR NOT( ") + c + QStringLiteral(")  ) ");
    return QStringLiteral("OR ") + c + QStringLiteral(") ");
}

QString FusionarLinea(const QString& linea, const QString& alternativa)
{
    QString base = linea;
    static const QString kNegado = QStringLiteral(" AND NOT(");
    // A negated line is first wrapped so the alternative is ORed inside an outer group: " AND NOT(
    // b) " becomes " AND ( NOT( b) ) ".
    if (base.startsWith(kNegado))
        base = QStringLiteral(" AND ( NOT(") + base.mid(kNegado.size()) + QStringLiteral(") ");
    // The line ends in ") ", so the character before the last is its closing parenthesis. Blanking
    // it reopens the group, and the alternative brings a new one: " AND ( (F >= 1 )  ) " plus "OR
    // (F >= 9 )  ) " gives " AND ( (F >= 1 )    OR (F >= 9 )  ) ".
    if (base.size() >= 2)
        base[base.size() - 2] = QLatin1Char(' ');
    return base + alternativa;
}

QString TextoVisual(const QString& titulo, const TValorFiltro& v)
{
    QString valor;
    switch (v.tipo) {
    case TTipoValorFiltro::Texto:
        // "(no)" marks a negated text, and "Valor Nulo" marks an empty text or a number with no
        // bounds; Importe with desde 1 and hasta 5 shows as "Importe (>= 1 y <=5) ".
        valor = v.texto.isEmpty() ? QStringLiteral("Valor Nulo")
                                  : (v.distinto ? QStringLiteral("(no)") : QString()) + v.texto;
        break;
    case TTipoValorFiltro::Numero: {
        const bool hayDesde = !v.desde.trimmed().isEmpty();
        const bool hayHasta = !v.hasta.trimmed().isEmpty();
        if (hayDesde && hayHasta)
            valor = QStringLiteral(">= ") + v.desde + QStringLiteral(" y <=") + v.hasta;
        else if (hayHasta)
            valor = QStringLiteral("<= ") + v.hasta;
        else if (hayDesde)
            valor = QStringLiteral(">= ") + v.desde;
        else
            valor = QStringLiteral("Valor Nulo");
        break;
    }
    case TTipoValorFiltro::Fecha:
        valor = QStringLiteral(">= ") + v.fechaDesde.toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral(" y <=") + v.fechaHasta.toString(QStringLiteral("dd/MM/yyyy"));
        break;
    case TTipoValorFiltro::Logico:
        valor = logico(v.logico) == QLatin1String("1") ? QStringLiteral("Verdadero")
                                                       : QStringLiteral("Falso");
        break;
    case TTipoValorFiltro::Otro:
        valor = v.texto;
        break;
    }
    // Line breaks become spaces, so each condition keeps one display line.
    for (QChar& c : valor)
        if (esSaltoDeLinea(c))
            c = QLatin1Char(' ');
    return titulo + QStringLiteral(" (") + valor + QStringLiteral(") ");
}

void TComposicionFiltro::Asignar(const QStringList& lineasFiltro, const QStringList& lineasSql)
{
    entradas_.clear();
    // Matching counts pair the lists line by line, each pair in its own block, so Borrar removes
    // it alone; two empty lists leave no entries.
    if (lineasFiltro.size() == lineasSql.size()) {
        for (qsizetype i = 0; i < lineasFiltro.size(); ++i)
            entradas_ << Entrada{
                lineasFiltro[i], {}, std::nullopt, lineasSql[i], siguienteBloque_++};
        return;
    }
    // Otherwise the lines cannot be paired: the whole statement text rides on the first display
    // line and every display line shares one block, so removing any one removes them all.
    const int bloque = siguienteBloque_++;
    if (lineasFiltro.isEmpty()) {
        // Lines without a display line of their own: kept, shown by none.
        entradas_ << Entrada{
            QString(), {}, std::nullopt, lineasSql.join(QLatin1Char('\n')), bloque};
        return;
    }
    for (qsizetype i = 0; i < lineasFiltro.size(); ++i)
        entradas_ << Entrada{lineasFiltro[i],
                             {},
                             std::nullopt,
                             i == 0 ? lineasSql.join(QLatin1Char('\n')) : QString(),
                             bloque};
}

void TComposicionFiltro::Anadir(const QString& columna, const QString& titulo,
                                const TValorFiltro& valor)
{
    // Building the fragment first rejects a column type with no condition and, through numero, a
    // malformed number, before anything is stored.
    if (FragmentoNuevo(columna, valor).isEmpty())
        throw ELegajario(QStringLiteral("No se puede filtrar por el tipo de datos de la columna ") +
                         titulo + QLatin1Char('.'));
    // Added entries keep the value rather than the text, so LineasSql can still merge them; block
    // -1 means they are removed one at a time.
    entradas_ << Entrada{TextoVisual(titulo, valor), columna, valor, QString(), -1};
}

void TComposicionFiltro::Borrar(int indice)
{
    // indice counts only shown entries, so it matches the row of LineasFiltro; an index with no
    // such row changes nothing.
    int visible = -1;
    for (qsizetype i = 0; i < entradas_.size(); ++i) {
        if (entradas_[i].visual.isNull())
            continue;
        if (++visible != indice)
            continue;
        const int bloque = entradas_[i].bloque;
        if (bloque < 0) {
            entradas_.removeAt(i);
            return;
        }
        // A seeded entry takes its whole block with it, the fixed text included.
        entradas_.removeIf([bloque](const Entrada& e) { return e.bloque == bloque; });
        return;
    }
}

QStringList TComposicionFiltro::LineasFiltro() const
{
    QStringList r;
    for (const Entrada& e : entradas_)
        if (!e.visual.isNull())
            r << e.visual;
    return r;
}

QStringList TComposicionFiltro::LineasSql() const
{
    QStringList r;
    QHash<QString, qsizetype> porColumna; // the last line of each column
    // Entries are written in order; porColumna remembers, per upper-case column, the last line
    // that a later value of that column can be ORed into.
    for (const Entrada& e : entradas_) {
        if (!e.valor) {
            if (e.sqlFija.isEmpty())
                continue;
            // Fixed text is split back at '\n', so a multi-line block still gives one list item
            // per text line.
            for (const QString& l : e.sqlFija.split(QLatin1Char('\n'))) {
                r << l;
                // Only a line of the builder's own shape takes a merged value.
                const QString c = columnaDeLinea(l);
                if (!c.isEmpty() && l.startsWith(QLatin1String(" AND")) &&
                    l.endsWith(QLatin1String(") ")))
                    porColumna[c] = r.size() - 1;
            }
            continue;
        }
        const QString clave = e.columna.toUpper();
        const QString alternativa = AlternativaFusion(e.columna, *e.valor);
        const auto k = porColumna.constFind(clave);
        // A second value for a column becomes an alternative of the first: 1 to 5 and then 9 or
        // more on D.IMPORTE yield one line holding both ranges joined by OR.
        if (!alternativa.isEmpty() && k != porColumna.constEnd()) {
            r[*k] = FusionarLinea(r[*k], alternativa);
            continue;
        }
        r << FragmentoNuevo(e.columna, *e.valor);
        // Only a line that accepts alternatives is remembered, so a logical value's line is never
        // merged into.
        if (!alternativa.isEmpty())
            porColumna[clave] = r.size() - 1;
    }
    return r;
}

QHash<QString, QString> AliasTablas(const QStringList& sql)
{
    // Maps each table of the FROM clause to its alias, both in upper case: "FROM DOCUMENTOS D LEFT
    // JOIN CUENTAS AS C ON ..." gives DOCUMENTOS to D and CUENTAS to C.
    const QString texto = sql.join(QLatin1Char('\n'));
    const db::SqlClauses clausulas = db::findSqlClauses(texto);
    const db::SqlClauseSpan desde = clausulas[db::SqlClause::From];
    QHash<QString, QString> alias;
    if (!desde.isFound())
        return alias;
    static const QStringList kNoAlias{"ON",    "LEFT",    "RIGHT", "INNER",  "OUTER", "FULL",
                                      "CROSS", "NATURAL", "JOIN",  "WHERE",  "GROUP", "ORDER",
                                      "PLAN",  "UNION",   "ROWS",  "HAVING", "USING"};
    const QList<db::SqlToken> t =
        significativos(QStringView(texto).mid(desde.body, desde.end - desde.body));
    bool esperaTabla = true;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Only depth-0 tokens count, so nested text never names a table.
        if (t[i].depth != 0)
            continue;
        if (t[i].isKeyword(QLatin1StringView("JOIN")) || t[i].isSymbol(',')) {
            // A table name is expected only at the start and after JOIN or a comma, so the words
            // of an ON condition are never read as tables.
            esperaTabla = true;
            continue;
        }
        if (!esperaTabla || t[i].kind != db::SqlTokenKind::Word)
            continue;
        esperaTabla = false;
        const QString tabla = t[i].text.toString().toUpper();
        qsizetype j = i + 1;
        if (j < t.size() && t[j].isKeyword(QLatin1StringView("AS")))
            ++j;
        // An optional AS followed by a word that is not a join or clause keyword is the alias;
        // "FROM T LEFT JOIN" gives T no alias.
        if (j < t.size() && t[j].kind == db::SqlTokenKind::Word && !esPalabra(t[j], kNoAlias)) {
            // A table listed twice keeps its first alias.
            if (!alias.contains(tabla))
                alias.insert(tabla, t[j].text.toString().toUpper());
            i = j;
        }
    }
    return alias;
}

QString ColumnaSql(const QString& origen, const QHash<QString, QString>& alias)
{
    // Rewrites a TABLA.COLUMNA origin with the table's alias: DOCUMENTOS.FECHA becomes D.FECHA,
    // and a bare name or an unknown table comes back unchanged.
    const qsizetype punto = origen.indexOf(QLatin1Char('.'));
    if (punto < 0)
        return origen;
    const auto a = alias.constFind(origen.left(punto).toUpper());
    return a == alias.constEnd() ? origen : *a + origen.mid(punto);
}

QString TraducirCondicion(const QString& texto, const QHash<QString, QString>& alias)
{
    if (alias.isEmpty())
        return texto;
    const QList<db::SqlToken> t = db::sqlTokens(texto);
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A word counts as a table name only when it is followed by '.' and a word and is not
        // itself preceded by '.', so in X.Y.Z only X can change.
        const bool calificado = t[i].kind == db::SqlTokenKind::Word && i + 2 < t.size() &&
                                t[i + 1].isSymbol('.') && t[i + 2].kind == db::SqlTokenKind::Word &&
                                (i == 0 || !t[i - 1].isSymbol('.'));
        const auto a =
            calificado ? alias.constFind(t[i].text.toString().toUpper()) : alias.constEnd();
        // Every token, significant or not, is copied back, so only the replaced table names differ
        // from the input.
        r += a != alias.constEnd() ? *a : t[i].text.toString();
    }
    return r;
}

QStringList TraducirCondiciones(const QStringList& lineas, const QHash<QString, QString>& alias)
{
    QStringList r;
    for (const QString& l : lineas)
        r << TraducirCondicion(l, alias);
    return r;
}

QSet<QString> ColumnasPermitidas(const db::DataSet& datos, const QHash<QString, QString>& alias)
{
    QSet<QString> r;
    // Calculated fields are left out, so a condition naming one fails ComprobarCondicion.
    for (db::Field* f : datos.fieldList()) {
        if (f->isCalculated())
            continue;
        r << f->fieldName().toUpper();
        const QString origen = f->origin().toUpper();
        if (origen.isEmpty())
            continue;
        // Each origin is accepted in three spellings beside the field's own name:
        // DOCUMENTOS.FECHA, FECHA and, with alias D, D.FECHA.
        r << origen << origen.mid(origen.indexOf(QLatin1Char('.')) + 1)
          << ColumnaSql(origen, alias);
    }
    return r;
}

void ComprobarCondicion(const QStringList& lineas, const QSet<QString>& columnas)
{
    // All lines are checked in one pass over their joined text; an empty or blank text has no
    // tokens and passes.
    const QString texto = lineas.join(QLatin1Char('\n'));
    const auto rechazar = [](const QString& motivo) {
        throw ELegajario(QStringLiteral("La condición del filtro no es válida: ") + motivo);
    };
    static const QString kSimbolos = QStringLiteral("=<>!^~,+-*/|");
    static const QRegularExpression kNumero(QStringLiteral("^[0-9]+(\\.[0-9]*)?([eE][0-9]*)?$"));
    const QList<db::SqlToken> todos = db::sqlTokens(texto);
    QList<db::SqlToken> t;
    for (const db::SqlToken& k : todos) {
        // Any comment is refused outright.
        if (k.kind == db::SqlTokenKind::Comment)
            rechazar(QStringLiteral("no admite comentarios."));
        if (k.isSignificant())
            t << k;
    }
    int nivel = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const db::SqlToken& k = t[i];
        // The first token must be AND, as every builder fragment starts.
        if (i == 0 && !k.isKeyword(QLatin1StringView("AND")))
            rechazar(QStringLiteral("cada parte debe empezar por AND."));
        switch (k.kind) {
        case db::SqlTokenKind::OpenParen:
            ++nivel;
            break;
        case db::SqlTokenKind::CloseParen:
            // nivel tracks open parentheses; it may never drop below zero and must end at zero.
            if (--nivel < 0)
                rechazar(QStringLiteral("sobra un paréntesis de cierre."));
            break;
        case db::SqlTokenKind::String:
            break;
        case db::SqlTokenKind::Number:
            // Numbers must be plain digits with an optional decimal part and exponent.
            if (!kNumero.match(k.text).hasMatch())
                rechazar(k.text.toString());
            break;
        case db::SqlTokenKind::Symbol:
            // Only the first character of a symbol is checked against kSimbolos.
            if (!kSimbolos.contains(k.text.front()))
                rechazar(QStringLiteral("no admite \"") + k.text.toString() +
                         QStringLiteral("\"."));
            break;
        case db::SqlTokenKind::Word: {
            if (esPalabra(k, kPalabrasCondicion)) {
                // OR is allowed only inside parentheses: the lines are ANDed after the WHERE
                // condition, and a top-level OR would let through rows that the statement's own
                // condition excludes.
                if (nivel == 0 && k.isKeyword(QLatin1StringView("OR")))
                    rechazar(QStringLiteral("un OR fuera de paréntesis."));
                break;
            }
            QString nombre = k.text.toString().toUpper();
            // A qualified name counts only when the dot touches both words; "D . FECHA" is checked
            // word by word, and its '.' is refused as a symbol.
            if (i + 2 < t.size() && t[i + 1].isSymbol('.') &&
                t[i + 2].kind == db::SqlTokenKind::Word && t[i + 1].start == k.end() &&
                t[i + 2].start == t[i + 1].end()) {
                nombre += QLatin1Char('.') + t[i + 2].text.toString().toUpper();
                i += 2;
            }
            // Every other word must be in the allowed set, compared in upper case, so function
            // names and unknown names fail here.
            if (!columnas.contains(nombre))
                rechazar(QStringLiteral("\"") + nombre +
                         QStringLiteral("\" no es una columna de la lista."));
            break;
        }
        default:
            // Token kinds not handled above are refused.
            rechazar(QStringLiteral("no admite \"") + k.text.toString() + QStringLiteral("\"."));
        }
    }
    if (nivel != 0)
        rechazar(QStringLiteral("falta un paréntesis de cierre."));
}

namespace {

// The column written last before `posicion`; of two written there, the longer
// (C.NOMBRE2 is not C.NOMBRE).
QString columnaAntesDe(const QString& linea, qsizetype posicion, const QStringList& columnas)
{
    QString mejor;
    qsizetype donde = -1;
    for (const QString& c : columnas) {
        if (c.isEmpty())
            continue;
        const qsizetype i = linea.lastIndexOf(c, posicion - 1, Qt::CaseInsensitive);
        // Ties happen when one name is a prefix of another found at the same place.
        if (i > donde || (i == donde && i >= 0 && c.size() > mejor.size())) {
            donde = i;
            mejor = c;
        }
    }
    return donde >= 0 ? mejor : QString();
}

} // namespace

std::optional<TCaracterNoGuardable> CaracterNoGuardable(const QStringList& lineas,
                                                        const QStringList& columnas)
{
    // Only the first offending character of the first offending line is reported, together with
    // the column written nearest before it, or an empty name when there is none.
    for (const QString& linea : lineas) {
        if (const qsizetype i = db::nonLatin1At(linea); i >= 0)
            return TCaracterNoGuardable{db::nonLatin1Character(linea.mid(i)),
                                        columnaAntesDe(linea, i, columnas)};
    }
    return std::nullopt;
}

int LineaWhere(const QStringList& sql)
{
    return lineaDeClausula(sql, db::SqlClause::Where);
}

int LineaOrderBy(const QStringList& sql)
{
    return lineaDeClausula(sql, db::SqlClause::OrderBy);
}

bool QuitarLineasFiltro(QStringList& sql)
{
    // Removes every line strictly between the WHERE line and the last line: [SELECT, FROM, WHERE
    // x, AND a, AND b, ORDER BY] keeps SELECT, FROM, WHERE x and ORDER BY. Returns false and
    // changes nothing when there is no WHERE line.
    const int where = LineaWhere(sql);
    if (where < 0)
        return false;
    while (sql.size() - 1 > where + 1)
        sql.removeAt(where + 1);
    return true;
}

void InsertarLineasFiltro(QStringList& sql, const QStringList& lineas)
{
    // New lines go before the last line, in order, which is where QuitarLineasFiltro later finds
    // them; an empty statement gets them at the start.
    const qsizetype donde = sql.isEmpty() ? 0 : sql.size() - 1;
    for (qsizetype i = 0; i < lineas.size(); ++i)
        sql.insert(donde + i, lineas[i]);
}

bool CambiarOrden(QStringList& sql, const QString& campos, bool ascendente)
{
    const int linea = LineaOrderBy(sql);
    if (linea < 0)
        return false;
    // The whole ORDER BY line is replaced and ends with ';': fields "D.FECHA, D.NUMERO" descending
    // give "ORDER BY D.FECHA, D.NUMERO DESC;".
    sql[linea] = QStringLiteral("ORDER BY ") + campos +
                 (ascendente ? QStringLiteral(" ASC;") : QStringLiteral(" DESC;"));
    return true;
}

QSet<QString> ColumnasDeSentencia(db::Database& base, const QStringList& sql)
{
    const QHash<QString, QString> alias = AliasTablas(sql);
    // Preparing the statement gives its output columns; each one contributes its name, origin,
    // bare column and alias spelling, the same forms ColumnasPermitidas collects.
    db::Statement st(base);
    st.setSql(sql.join(QLatin1Char('\n')));
    st.prepare();
    QSet<QString> r;
    for (int i = 0; i < st.columnCount(); ++i) {
        const db::ColumnInfo& c = st.column(i);
        r << c.name.toUpper();
        const QString origen = c.origin().toUpper();
        if (!origen.isEmpty())
            r << origen << c.column.toUpper() << ColumnaSql(origen, alias);
    }
    return r;
}

void EnlazarMaestro(db::Query& consulta, const QString& parametro, const QVariant& valor)
{
    if (!parametro.isEmpty())
        consulta.setParam(parametro, valor.isNull() ? QVariant() : QVariant(valor.toInt()));
}

void PonerLineasFiltro(db::Query& consulta, const QStringList& lineas)
{
    QStringList sql = consulta.sql();
    // No lines leave the statement untouched, even one without a WHERE line.
    if (lineas.isEmpty())
        return;
    if (LineaWhere(sql) < 0)
        throw ELegajario(QStringLiteral("Imposible Inicializar el Filtro"));
    db::Database& base = *consulta.database();
    // Conditions are checked against the unfiltered statement's columns before alias translation,
    // which is why the allowed set holds both table and alias spellings.
    ComprobarCondicion(lineas, ColumnasDeSentencia(base, sql));
    InsertarLineasFiltro(sql, TraducirCondiciones(lineas, AliasTablas(sql)));
    db::Statement st(base);
    st.setSql(sql.join(QLatin1Char('\n')));
    // The spliced text is prepared on a separate statement, and only a SELECT reaches the query,
    // so any rejection leaves the query's statement unchanged.
    st.prepare();
    if (st.type() != db::StatementType::Select)
        throw ELegajario(QStringLiteral("El filtro no da una consulta válida."));
    consulta.setSql(sql);
}

void QuitarFiltroRejilla(TkvDBGrid& rejilla, const QString& parametro, const QVariant& valor)
{
    auto* q = qobject_cast<TkvIBQuery*>(rejilla.DataSet());
    if (!q)
        return;
    // setFiltrarRejillas stays false during the removal; the guard restores true on every exit,
    // exceptions included.
    rejilla.setFiltrarRejillas(false);
    const auto fin = qScopeGuard([&] { rejilla.setFiltrarRejillas(true); });
    QuitarFiltroConsulta(*q, parametro, valor);
}

void QuitarFiltroConsulta(db::Query& q, const QString& parametro, const QVariant& valor)
{
    // Controls stay disabled while the statement changes and are re-enabled on every exit; the
    // query is closed first and is left closed.
    q.disableControls();
    const auto fin = qScopeGuard([&] { q.enableControls(); });
    q.close();
    // The lines are stripped from the query's own statement list; without a WHERE line a warning
    // is shown, but the parameter is still rebound.
    if (!QuitarLineasFiltro(q.sql()))
        MensajeAvisoTitulo(QStringLiteral("Error"),
                           QStringLiteral("Imposible Inicializar el Filtro"));
    EnlazarMaestro(q, parametro, valor);
}

void OrdenarRejilla(bool ascendente, const QString& campos, db::DataSet* datos,
                    const QVariant& valor, const QString& parametro)
{
    // Blank fields only show a warning, and a dataset that is not a TkvIBQuery is left alone.
    if (campos.trimmed().isEmpty()) {
        MensajeAvisoTitulo(QStringLiteral("Error"),
                           QStringLiteral("Imposible Ordenar por Este Campo"));
        return;
    }
    auto* q = qobject_cast<TkvIBQuery*>(datos);
    if (!q)
        return;
    q->disableControls();
    const auto fin = qScopeGuard([q] { q->enableControls(); });
    q->close();
    const QHash<QString, QString> alias = AliasTablas(q->sql());
    QStringList nombres;
    // Each comma-separated field is trimmed and given its alias spelling:
    // "DOCUMENTOS.FECHA,DOCUMENTOS.NUMERO" with alias D becomes "D.FECHA, D.NUMERO".
    for (const QString& c : campos.split(QLatin1Char(',')))
        nombres << ColumnaSql(c.trimmed(), alias);
    // Without an ORDER BY line the statement keeps its order, yet the query is still rebound and
    // reopened.
    CambiarOrden(q->sql(), nombres.join(QStringLiteral(", ")), ascendente);
    EnlazarMaestro(*q, parametro, valor);
    if (!q->isPrepared())
        q->prepare();
    q->open();
}
