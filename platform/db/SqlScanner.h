#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

namespace db {

// The one reader of statement text: every piece that reads or rewrites SQL
// (the parameter translator, the count statement, filters, derived
// statements) goes through it, so they all agree on what is code and what is
// not. The rules, for SQL dialect 1:
//
// - '...' and "..." are both string literals; a doubled quote stays inside.
//   Dialect 1 has no quoted names, and a dialect 3 "NAME" lands in the same
//   kind. That is harmless: the scanner only decides what is a keyword, a
//   parameter or a parenthesis, and nothing inside quotes is any of them.
// - "--" up to the end of the line (the line break is not part of it) and
//   "/* ... */" are comments.
// - An unclosed literal or comment runs to the end of the text.
// - ":Name" is a parameter; a name is made of letters, digits, "_" and "$".
//   "::" is an escaped colon: it stands for one ":" in the text sent to the
//   engine and starts no parameter (variables inside an EXECUTE BLOCK).
// - Parentheses nest. A token's depth is the number of parentheses open
//   around it; an opening parenthesis and its closing one have the depth of
//   the text outside them. A stray ")" does not take the depth below zero.
enum class SqlTokenKind : quint8
{
    Space,
    Comment,
    String,
    Word, // a name or a keyword
    Number,
    Parameter,
    EscapedColon,
    OpenParen,
    CloseParen,
    Symbol // any other single character: operators, ",", ".", ";", "?"
};

// A token is a view into the scanned text: that text must outlive it.
struct SqlToken
{
    SqlTokenKind kind = SqlTokenKind::Space;
    int depth = 0;
    qsizetype start = 0;
    QStringView text;

    qsizetype end() const { return start + text.size(); }
    // Neither blanks nor a comment.
    bool isSignificant() const
    {
        return kind != SqlTokenKind::Space && kind != SqlTokenKind::Comment;
    }
    // A word that is `keyword` (given in upper case), in any letter case. A
    // word that only contains a keyword (FROMDATE, ORDERS) is not it.
    bool isKeyword(QLatin1StringView keyword) const;
    bool isSymbol(char c) const
    {
        return kind == SqlTokenKind::Symbol && text.front() == QLatin1Char(c);
    }
    // A parameter's name, without its colon.
    QStringView parameterName() const { return text.mid(1); }
};

// Reads the tokens one by one, allocating nothing.
class SqlScanner
{
public:
    explicit SqlScanner(QStringView sql) : sql_(sql) {}

    // The next token; false at the end of the text.
    bool next(SqlToken& token);
    // The next token that is neither blanks nor a comment.
    bool nextSignificant(SqlToken& token);

private:
    qsizetype skipQuoted(qsizetype i) const;
    qsizetype skipComment(qsizetype i) const;

    QStringView sql_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

// Every token of the text, blanks and comments included.
QList<SqlToken> sqlTokens(QStringView sql);

// The parameter tokens in order of appearance, one per use.
QList<SqlToken> sqlParameters(QStringView sql);
// The parameter names, upper-cased, once each, in order of first use.
QStringList sqlParameterNames(QStringView sql);

// The top-level clauses of a statement, those of the statement itself: a
// keyword inside parentheses (a subselect, EXTRACT(YEAR FROM ...)), a literal
// or a comment does not count.
enum class SqlClause : quint8
{
    Select,
    First,    // SELECT FIRST n: n is a number, a parameter or (an expression)
    Skip,     // SELECT [FIRST n] SKIP n
    Distinct, // SELECT [FIRST n] [SKIP n] DISTINCT
    List,     // the select list, up to FROM
    From,
    Where,
    GroupBy,
    Having,
    Plan,
    Union, // from the first UNION up to the union's ORDER BY or ROWS
    OrderBy,
    Rows
};
constexpr int kSqlClauseCount = static_cast<int>(SqlClause::Rows) + 1;

// Where one clause is in the text. `start` is its keyword's first character
// (for the select list, its first token); `body` where what follows the
// keyword starts (ORDER BY's columns, WHERE's condition, FIRST's value);
// `end` is just after its last token, so blanks and comments that follow it
// are left out. A clause with nothing after its keyword has `body` == `end`.
// A clause that is not there has all three at -1.
struct SqlClauseSpan
{
    qsizetype start = -1;
    qsizetype body = -1;
    qsizetype end = -1;

    bool isFound() const { return start >= 0; }
};

struct SqlClauses
{
    std::array<SqlClauseSpan, kSqlClauseCount> spans;
    // Where each top-level UNION keyword starts, in order.
    QList<qsizetype> unions;

    const SqlClauseSpan& operator[](SqlClause clause) const
    {
        return spans[static_cast<int>(clause)];
    }
    SqlClauseSpan& operator[](SqlClause clause) { return spans[static_cast<int>(clause)]; }
    bool has(SqlClause clause) const { return (*this)[clause].isFound(); }
};

// The clauses found in `sql`. The head (SELECT, FIRST, SKIP, DISTINCT, the
// list) is that of the first top-level SELECT that comes before any FROM, so
// "INSERT ... SELECT" and "WITH ... SELECT" have one too. In a union, FROM,
// WHERE, GROUP BY, HAVING and PLAN are those of its first SELECT; ORDER BY
// and ROWS belong to the whole union. The text ends at a top-level ";".
// Other statements get what they have: "DELETE FROM T WHERE ..." a FROM and
// a WHERE.
SqlClauses findSqlClauses(QStringView sql);

} // namespace db
