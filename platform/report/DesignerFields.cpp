/*
 * Works out the field names the designer lists for a data set. It asks the engine when the engine
 * can answer, and otherwise reads the template SELECT's select list with the SQL scanner.
 * selectListFieldNames splits the list at top-level commas and lets elementName name each piece,
 * and designerFieldNames appends the data set's calculated fields.
 */
#include "DesignerFields.h"

#include "Engine.h"

#include <db/SqlScanner.h>

namespace report {

namespace {

using db::SqlToken;
using db::SqlTokenKind;

// The name of one element of the list, from its significant tokens.
QString elementName(const QList<SqlToken>& tokens)
{
    if (tokens.isEmpty())
        return {};
    // "*" and "T.*" end in the star, not in a name, and give nothing.
    const SqlToken& last = tokens.last();
    // The name must be a top-level word, and it must not be END, so a CASE ... END with no alias
    // gives nothing.
    if (last.kind != SqlTokenKind::Word || last.depth != 0 ||
        last.isKeyword(QLatin1StringView("END")))
        return {};
    if (tokens.size() == 1)
        return last.text.toString().toUpper();
    const SqlToken& before = tokens[tokens.size() - 2];
    // "T.COLUMN": the column.
    if (before.isSymbol('.') && tokens.size() == 3 && tokens[0].kind == SqlTokenKind::Word)
        return last.text.toString().toUpper();
    // "EXPR AS NAME" or "EXPR NAME".
    if (before.isKeyword(QLatin1StringView("AS")) && tokens.size() > 2)
        return last.text.toString().toUpper();
    // An alias without AS: "PRICE * 2 TOTAL" ends in the number 2 then TOTAL and gives TOTAL;
    // "COUNT(*) N" gives N after the closing parenthesis.
    if (before.kind == SqlTokenKind::Word || before.kind == SqlTokenKind::CloseParen ||
        before.kind == SqlTokenKind::Number || before.kind == SqlTokenKind::String ||
        before.kind == SqlTokenKind::Parameter)
        return last.text.toString().toUpper();
    return {};
}

} // namespace

QStringList selectListFieldNames(const QString& sql)
{
    const db::SqlClauses clauses = db::findSqlClauses(sql);
    const db::SqlClauseSpan& list = clauses[db::SqlClause::List];
    QStringList names;
    if (!clauses.has(db::SqlClause::Select) || !list.isFound())
        return names;
    SqlToken first;
    // The clauses alone are not taken as proof; the first significant token must itself be SELECT,
    // so a statement opening with anything else yields no names.
    db::SqlScanner head(sql);
    if (!head.nextSignificant(first) || !first.isKeyword(QLatin1StringView("SELECT")))
        return names;

    const QList<SqlToken> tokens =
        db::sqlTokens(QStringView(sql).mid(list.start, list.end - list.start));
    QList<SqlToken> element;
    auto close = [&] {
        const QString name = elementName(element);
        // Names are uppercased, so a repeated column keeps only its first place.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
        element.clear();
    };
    for (const SqlToken& t : tokens) {
        if (!t.isSignificant())
            continue;
        if (t.depth == 0 && t.isSymbol(','))
            close();
        else
            element.append(t);
    }
    close();
    return names;
}

QStringList designerFieldNames(const Template& report, const QString& dataSetName, Engine* engine)
{
    const DataSetDef* own = report.findDataSet(dataSetName);
    // The engine is asked when it holds a program data set of that name, or when the template owns
    // the data set and the engine has a database.
    if (engine && (engine->dataSet(dataSetName) || (own && engine->database())))
        return engine->fieldNames(report, dataSetName);
    QStringList names;
    if (!own)
        return names;
    names = selectListFieldNames(own->sql);
    // Select-list names are upper case, so calculated fields are compared without case to avoid
    // listing one twice.
    for (const CalculatedFieldDef& calc : own->calculatedFields)
        if (!calc.name.isEmpty() && !names.contains(calc.name, Qt::CaseInsensitive))
            names.append(calc.name);
    return names;
}

} // namespace report
