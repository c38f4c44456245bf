#include "Database.h"

#include "DatabaseError.h"
#include "Latin1.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(isc_db_handle) == sizeof(unsigned int), "handle size");

namespace db {

namespace {

// Items of the classic parameter buffer hold at most 255 bytes; the attach
// call takes the path's length as a 16-bit count. Longer values are refused,
// never cut: a cut value names another user or another database.
// User and role names are identifiers of at most 31 characters: the engine
// refuses longer ones, and a Firebird 3 server stops on them.
constexpr qsizetype kMaxItem = 255;
constexpr qsizetype kMaxName = 31;
constexpr qsizetype kMaxPath = 65535;

void checkNoNul(const QByteArray& value, const QString& what)
{
    if (value.contains('\0'))
        throw DatabaseError(QStringLiteral("%1 contiene un carácter nulo.").arg(what),
                            QStringLiteral("Database::open"));
}

// A connection value and how the messages name it.
struct ItemText
{
    QString subject; // "El nombre de usuario"
    QString tooLong; // "El nombre de usuario es demasiado largo"
    qsizetype maxSize = kMaxItem;
};

const ItemText kUserText{QStringLiteral("El nombre de usuario"),
                         QStringLiteral("El nombre de usuario es demasiado largo"), kMaxName};
const ItemText kPasswordText{QStringLiteral("La contraseña"),
                             QStringLiteral("La contraseña es demasiado larga")};
const ItemText kRoleText{QStringLiteral("El rol"), QStringLiteral("El rol es demasiado largo"),
                         kMaxName};
const ItemText kCharsetText{QStringLiteral("El juego de caracteres"),
                            QStringLiteral("El juego de caracteres es demasiado largo")};

void checkItem(const QByteArray& value, const ItemText& text)
{
    if (value.size() > text.maxSize)
        throw DatabaseError(QStringLiteral("%1 (%2 caracteres; caben %3).")
                                .arg(text.tooLong)
                                .arg(value.size())
                                .arg(text.maxSize),
                            QStringLiteral("Database::open"));
    checkNoNul(value, text.subject);
}

void appendItem(QByteArray& dpb, char item, const QByteArray& value, const ItemText& text)
{
    checkItem(value, text);
    dpb.append(item);
    dpb.append(static_cast<char>(value.size()));
    dpb.append(value);
}

QByteArray checkedPath(const QString& name)
{
    const QByteArray path = QFile::encodeName(name);
    if (path.size() > kMaxPath)
        throw DatabaseError(
            QStringLiteral("La ruta de la base de datos es demasiado larga (%1 caracteres; "
                           "caben %2).")
                .arg(path.size())
                .arg(kMaxPath),
            QStringLiteral("Database::open"));
    checkNoNul(path, QStringLiteral("La ruta de la base de datos"));
    return path;
}

// The values of CREATE DATABASE travel inside the statement text, which the
// engine reads up to its first null character.
void checkCreateValues(const QString& path, const QString& user, const QString& password)
{
    checkedPath(path);
    checkItem(toLatin1Checked(user, QStringLiteral("user_name")), kUserText);
    checkItem(toLatin1Checked(password, QStringLiteral("password")), kPasswordText);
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
    appendItem(dpb, isc_dpb_user_name, toLatin1Checked(user_, QStringLiteral("user_name")),
               kUserText);
    appendItem(dpb, isc_dpb_password, toLatin1Checked(password_, QStringLiteral("password")),
               kPasswordText);
    if (!role_.isEmpty())
        appendItem(dpb, isc_dpb_sql_role_name, toLatin1Checked(role_, QStringLiteral("role")),
                   kRoleText);
    appendItem(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("ISO8859_1"), kCharsetText);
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
    const QByteArray path = checkedPath(name_);
    const QByteArray dpb = parameterBuffer();
    // A length that a signed 16-bit count cannot hold goes as 0: the engine
    // then reads the path up to its terminating null, which is its only one.
    const auto pathLength = static_cast<short>(path.size() <= SHRT_MAX ? path.size() : 0);
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_attach_database(status, pathLength, path.constData(), &handle,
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
    checkCreateValues(path, user, password);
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

namespace {

// Why `path` is not a folder that only this user can reach; empty when it is.
// lstat: a link is refused, whatever it points to.
QString notPrivateReason(const QByteArray& path)
{
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("es un enlace");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("no es una carpeta");
    if (info.st_uid != ::geteuid())
        return QStringLiteral("pertenece a otro usuario");
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("otros usuarios tienen acceso a ella");
    return {};
}

// Creates `folder` for this user alone, or accepts it when it already is so.
void makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw DatabaseError(
            QStringLiteral("No se puede crear la carpeta de bloqueos del motor \"%1\": %2.")
                .arg(folder, QString::fromLocal8Bit(std::strerror(errno))),
            QStringLiteral("Database::ensurePrivateLockFolder"));
    const QString reason = notPrivateReason(path);
    if (!reason.isEmpty())
        throw DatabaseError(
            QStringLiteral("La carpeta de bloqueos del motor \"%1\" no es de uso exclusivo de "
                           "este usuario: %2. Bórrela o indique otra en FIREBIRD_LOCK.")
                .arg(folder, reason),
            QStringLiteral("Database::ensurePrivateLockFolder"));
}

} // namespace

void Database::ensurePrivateLockFolder()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // Another local user must not be able to create or open the lock files:
    // the session's runtime folder when it is truly this user's, else a folder
    // of this user's own under the temporary folder.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base) ||
        !notPrivateReason(QFile::encodeName(base)).isEmpty()) {
        base = QDir::tempPath() + QStringLiteral("/legajario-") + QString::number(::geteuid());
        makePrivateFolder(base);
    }
    const QString folder = base + QStringLiteral("/firebird-lock");
    makePrivateFolder(folder);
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
