#pragma once

#include "SqlDataSet.h"

#include <QSet>

namespace db {

// A SELECT plus the statements that write a row back: insert, modify, delete
// and refresh, whose ":FIELD" parameters take the row's values and
// ":OLD_FIELD" the values it had before the edit. A post or a delete writes at
// once, in the connection's transaction; a modify or delete that changes no
// row throws RecordChangedError. A generator fills a key field on each
// new record.
class EditableDataSet : public SqlDataSet
{
    Q_OBJECT

public:
    explicit EditableDataSet(QObject* parent = nullptr);
    ~EditableDataSet() override;

    QStringList& insertSql() { return insertSql_; }
    QStringList& modifySql() { return modifySql_; }
    QStringList& deleteSql() { return deleteSql_; }
    QStringList& refreshSql() { return refreshSql_; }
    void setInsertSql(const QStringList& lines) { insertSql_ = lines; }
    void setModifySql(const QStringList& lines) { modifySql_ = lines; }
    void setDeleteSql(const QStringList& lines) { deleteSql_ = lines; }
    void setRefreshSql(const QStringList& lines) { refreshSql_ = lines; }

    void setGenerator(const QString& generator, const QString& fieldName, int increment = 1);
    QString generator() const { return generator_; }
    QString generatorField() const { return generatorField_; }
    // The next value of a generator on this dataset's connection.
    qint64 nextGeneratorValue(const QString& generator, int increment = 1);

protected:
    void doOnNewRecord() override;
    void openCursor() override;
    void closeCursor() override;
    // A field is written when the insert or modify statement takes it as ":FIELD".
    bool writesField(const QString& fieldName) const override;
    void internalPost(const Record& record, const Record* old, bool inserting) override;
    void internalDelete(const Record& record) override;
    void internalRefresh(Record& record) override;

private:
    void run(std::unique_ptr<Statement>& statement, const QStringList& sql, const Record& record,
             const Record* old, const char* what);
    // Throws RecordChangedError when an update or delete changed no row.
    void runOnOldRow(std::unique_ptr<Statement>& statement, const QStringList& sql,
                     const Record& record, const Record& old, const char* what);
    void bindRecord(Statement& statement, const Record& record, const Record* old);

    QStringList insertSql_, modifySql_, deleteSql_, refreshSql_;
    std::unique_ptr<Statement> insert_, modify_, delete_, refresh_, generatorStatement_;
    QString generator_;
    QString generatorField_;
    int increment_ = 1;
    QSet<QString> written_; // upper-cased parameter names of insert and modify
};

} // namespace db
