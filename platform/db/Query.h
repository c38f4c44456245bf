#pragma once

#include "SqlDataSet.h"

namespace db {

// A read-only SELECT over a connection; execSql() runs any other statement
// (UPDATE, DELETE, DDL) with the same parameters.
class Query : public SqlDataSet
{
    Q_OBJECT

public:
    explicit Query(QObject* parent = nullptr);

    QStringList& sql() { return selectSql(); }
    const QStringList& sql() const { return selectSql(); }
    void setSql(const QStringList& lines) { setSelectSql(lines); }
    void setSql(const QString& text) { setSelectSql(text.split(QLatin1Char('\n'))); }

    bool canModify() const override { return false; }

    // Runs the statement without a cursor; returns the rows it changed.
    qint64 execSql();
    qint64 rowsAffected() const { return rowsAffected_; }

private:
    qint64 rowsAffected_ = 0;
};

} // namespace db
