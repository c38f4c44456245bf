#include "Database.h"

#include "DatabaseError.h"
#include "Latin1.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <ibase.h>

static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "handle size");

namespace db {

namespace {
void appendItem(QByteArray& dpb, char item, const QByteArray& value)
{
    // Items are limited to 255 bytes in the classic parameter buffer.
    dpb.append(item);
    dpb.append(static_cast<char>(qMin<qsizetype>(value.size(), 255)));
    dpb.append(value.left(255));
}
} // namespace

Database::Database() : transaction_(std::make_unique<Transaction>(*this)) {}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // A destructor cannot report; the engine releases the attachment anyway.
    }
}

void Database::setParams(const QStringList& params)
{
    for (const QString& line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("user_name"))
            user_ = value;
        else if (key == QLatin1String("password"))
            password_ = value;
        else if (key == QLatin1String("sql_role_name"))
            role_ = value;
        // lc_ctype is always ISO8859_1: the text conversion relies on it.
    }
}

QByteArray Database::parameterBuffer() const
{
    QByteArray dpb;
    dpb.append(static_cast<char>(isc_dpb_version1));
    appendItem(dpb, isc_dpb_user_name, toLatin1Checked(user_, QStringLiteral("user_name")));
    appendItem(dpb, isc_dpb_password, toLatin1Checked(password_, QStringLiteral("password")));
    if (!role_.isEmpty())
        appendItem(dpb, isc_dpb_sql_role_name, toLatin1Checked(role_, QStringLiteral("role")));
    appendItem(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("ISO8859_1"));
    dpb.append(static_cast<char>(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(1));
    return dpb;
}

void Database::open()
{
    if (isOpen())
        return;
    ensurePrivateLockFolder();
    // Without TZ, the C library looks at /etc/localtime again for every local
    // time it converts: one system call per date read. Fix the zone once.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    const QByteArray path = QFile::encodeName(name_);
    const QByteArray dpb = parameterBuffer();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_attach_database(status, static_cast<short>(path.size()), path.constData(), &handle,
                            static_cast<short>(dpb.size()), dpb.constData())) {
        throw DatabaseError::fromStatus(status, QStringLiteral("Database::open(%1)").arg(name_));
    }
    handle_ = handle;
}

void Database::close()
{
    if (!isOpen())
        return;
    if (transaction_->isActive()) {
        try {
            transaction_->rollback();
        } catch (const DatabaseError&) {
            // The detach below ends the transaction on the server anyway.
        }
    }
    for (Statement* statement : QList<Statement*>(statements_))
        statement->release();
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = handle_;
    handle_ = 0;
    if (isc_detach_database(status, &handle))
        throw DatabaseError::fromStatus(status, QStringLiteral("Database::close(%1)").arg(name_));
}

void Database::executeImmediate(const QString& sql)
{
    Statement statement(*this);
    statement.setSql(sql);
    statement.execute();
}

void Database::create(const QString& path, const QString& user, const QString& password,
                      int pageSize)
{
    ensurePrivateLockFolder();
    auto quoted = [](const QString& s) {
        return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    };
    const QString sql = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE %4 "
                                       "DEFAULT CHARACTER SET ISO8859_1")
                            .arg(quoted(path), quoted(user), quoted(password))
                            .arg(pageSize);
    const QByteArray text = toLatin1Checked(sql, QStringLiteral("CREATE DATABASE"));
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &handle, &tr, 0, text.constData(), 1, nullptr))
        throw DatabaseError::fromStatus(status, QStringLiteral("Database::create(%1)").arg(path));
    isc_detach_database(status, &handle);
}

void Database::ensurePrivateLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isWritable())
        base = QDir::tempPath() + QStringLiteral("/legajario-") + qEnvironmentVariable("USER");
    const QString folder = base + QStringLiteral("/firebird-lock");
    QDir().mkpath(folder);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

void Database::addStatement(Statement* statement)
{
    if (!statements_.contains(statement))
        statements_.append(statement);
}

void Database::removeStatement(Statement* statement)
{
    statements_.removeAll(statement);
}

} // namespace db
