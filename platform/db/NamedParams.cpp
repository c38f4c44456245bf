/*
 * Rewrites the statement in one scan: each Parameter token becomes '?' with its upper-cased name
 * appended, and each '::' keeps one colon. For example "SELECT :id, ':x' FROM t WHERE a = :Id"
 * gives "SELECT ?, ':x' FROM t WHERE a = ?" with names ID, ID.
 */
#include "NamedParams.h"

#include "SqlScanner.h"

namespace db {

PositionalSql toPositional(const QString& sql)
{
    PositionalSql out;
    const QStringView text(sql);
    qsizetype copied = 0; // text before this is in out.sql already
    SqlScanner scanner(text);
    SqlToken token;
    while (scanner.next(token)) {
        if (token.kind == SqlTokenKind::Parameter) {
            if (copied == 0)
                out.sql.reserve(sql.size());
            out.sql += text.sliced(copied, token.start - copied);
            out.sql += QLatin1Char('?');
            out.names.append(token.parameterName().toString().toUpper());
            copied = token.end();
        } else if (token.kind == SqlTokenKind::EscapedColon) {
            if (copied == 0)
                out.sql.reserve(sql.size());
            // start + 1 keeps the first colon and skips the second.
            out.sql += text.sliced(copied, token.start + 1 - copied);
            copied = token.end();
        }
    }
    if (copied == 0)
        out.sql = sql; // nothing to translate: share the text
    else
        out.sql += text.sliced(copied);
    return out;
}

} // namespace db
