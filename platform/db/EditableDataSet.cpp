/*
 * Writes the rows of a SqlDataSet back through four statements held as SQL lines, each created on
 * first use against the dataset's database and dropped when the cursor closes. openCursor records
 * which fields the insert and modify statements name. bindRecord fills a statement's parameters
 * from the row, the old row or the dataset's own parameters. run executes the statement and
 * re-labels engine errors with the dataset's name, and runOnOldRow adds the check that an update
 * or delete touched a row.
 */
#include "EditableDataSet.h"

#include "Database.h"
#include "DatabaseError.h"
#include "Latin1.h"
#include "NamedParams.h"
#include "RecordChangedError.h"
#include "UsageError.h"

namespace db {

EditableDataSet::EditableDataSet(QObject* parent) : SqlDataSet(parent) {}

EditableDataSet::~EditableDataSet() = default;

void EditableDataSet::setGenerator(const QString& generator, const QString& fieldName,
                                   int increment)
{
    generator_ = generator;
    generatorField_ = fieldName;
    increment_ = increment;
}

qint64 EditableDataSet::nextGeneratorValue(const QString& generator, int increment)
{
    // The name is pasted into the SQL text, so only letters, digits, '_' and '$' pass; a quote or
    // a space throws before anything runs.
    for (const QChar c : generator) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$'))
            throw UsageError(QStringLiteral("Nombre de generador no válido: %1").arg(generator),
                             contextName());
    }
    if (!generatorStatement_)
        generatorStatement_ = std::make_unique<Statement>(requireDatabase());
    // GEN_ID advances the generator by the increment and returns the new value; an increment of 0
    // reads the current one.
    generatorStatement_->setSql(
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment));
    generatorStatement_->execute();
    if (!generatorStatement_->fetch())
        throw DatabaseError(QStringLiteral("El generador %1 no devolvió valor.").arg(generator),
                            contextName());
    const qint64 value = generatorStatement_->value(0).toLongLong();
    generatorStatement_->close();
    return value;
}

void EditableDataSet::doOnNewRecord()
{
    // Runs only when both a generator and its field are set; the key is in the buffer before
    // SqlDataSet's own new-record handling runs.
    if (!generator_.isEmpty() && !generatorField_.isEmpty()) {
        Field& field = fieldByName(generatorField_);
        setBufferValue(field, nextGeneratorValue(generator_, increment_));
    }
    SqlDataSet::doOnNewRecord();
}

void EditableDataSet::openCursor()
{
    written_.clear();
    // Rebuilt on each open from the statements as they are then. Names are compared in upper case,
    // so writesField("code") matches ":CODE".
    for (const QStringList* sql : {&insertSql_, &modifySql_}) {
        for (const QString& name : toPositional(sql->join(QLatin1Char('\n'))).names)
            written_.insert(name);
    }
    SqlDataSet::openCursor();
}

bool EditableDataSet::writesField(const QString& fieldName) const
{
    return written_.contains(fieldName.toUpper());
}

void EditableDataSet::closeCursor()
{
    // Destroyed statements are made again by run() on next use, against whatever database is then
    // required.
    for (auto* st : {&insert_, &modify_, &delete_, &refresh_})
        st->reset();
    SqlDataSet::closeCursor();
}

void EditableDataSet::bindRecord(Statement& statement, const Record& record, const Record* old)
{
    for (const QString& name : statement.paramNames()) {
        // An OLD_ name whose remainder is not a field falls through and binds as an ordinary name;
        // for example, OLD_X with no field X takes param("OLD_X").
        if (name.startsWith(QLatin1String("OLD_"))) {
            const QString fieldName = name.mid(4);
            if (findField(fieldName)) {
                statement.setParam(name, recordValue(old ? *old : record, fieldName));
                continue;
            }
        }
        if (const Field* field = findField(name)) {
            const QVariant value = recordValue(record, name);
            // Refused here, where the field's label is known, rather than by
            // the statement, which knows only the column.
            if (value.typeId() == QMetaType::QString)
                checkLatin1(value.toString(), field->displayLabel());
            statement.setParam(name, value);
        } else
            statement.setParam(name, param(name));
    }
}

void EditableDataSet::run(std::unique_ptr<Statement>& statement, const QStringList& sql,
                          const Record& record, const Record* old, const char* what)
{
    if (sql.isEmpty())
        throw UsageError(QStringLiteral("El conjunto de datos no tiene sentencia de %1.")
                             .arg(QLatin1String(what)),
                         contextName());
    if (!statement)
        statement = std::make_unique<Statement>(requireDatabase());
    statement->setSql(sql.join(QLatin1Char('\n')));
    try {
        bindRecord(*statement, record, old);
        statement->execute();
    } catch (DatabaseError& e) {
        // The rethrown error keeps the same text, codes and SQL, but the context becomes this
        // dataset's name so the message says where it came from.
        throw DatabaseError(e.message(), contextName(), e.sql(), e.errorCode(), e.sqlCode(),
                            e.codes());
    }
}

// The row is written back only where it still is as it was read: an update or
// delete that meets no row has stored nothing and must not pass for a save.
void EditableDataSet::runOnOldRow(std::unique_ptr<Statement>& statement, const QStringList& sql,
                                  const Record& record, const Record& old, const char* what)
{
    run(statement, sql, record, &old, what);
    const StatementType type = statement->type();
    // Only statements the engine reports as update or delete are checked; other statement types
    // pass without a row count test.
    if ((type == StatementType::Update || type == StatementType::Delete) &&
        statement->rowsAffected() == 0)
        throw RecordChangedError(QStringLiteral("El registro ya no está como se leyó: otro "
                                                "usuario lo ha modificado o borrado."),
                                 contextName(), statement->sql());
}

void EditableDataSet::internalPost(const Record& record, const Record* old, bool inserting)
{
    if (inserting)
        run(insert_, insertSql_, record, nullptr, "inserción");
    else
        runOnOldRow(modify_, modifySql_, record, old ? *old : record, "modificación");
}

void EditableDataSet::internalDelete(const Record& record)
{
    // The row is both new and old, so ":FIELD" and ":OLD_FIELD" bind the same values.
    runOnOldRow(delete_, deleteSql_, record, record, "borrado");
}

void EditableDataSet::internalRefresh(Record& record)
{
    run(refresh_, refreshSql_, record, &record, "refresco");
    Statement& st = *refresh_;
    if (!st.fetch())
        return; // the row is gone; keep what is shown
    for (int c = 0; c < st.columnCount(); ++c) {
        // Columns are matched to fields by name; columns without a field, and calculated or lookup
        // fields, are left as they were.
        if (Field* field = findField(st.column(c).name); field && !field->isCalculated())
            record.set(field->index(), st.value(c));
    }
    st.close();
}

} // namespace db
