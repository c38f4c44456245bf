/*
 * Splits statement text into tokens without ever failing. Each next() classifies the character at
 * pos_, extends to the token's end, reports the parenthesis depth and moves pos_ on; an unclosed
 * string or comment runs to the end. sqlTokens, sqlParameters and sqlParameterNames each run a
 * fresh scanner over the whole text. ClauseFinder feeds the significant tokens to a small state
 * machine. For the first SELECT's top-level clauses, it records where each keyword starts, where
 * its body starts and where it ends, stopping at a top-level semicolon.
 */
#include "SqlScanner.h"

namespace db {

namespace {

// What a character can start; statement text is nearly all ASCII, so a table
// decides those and QChar's tables only the rest.
enum class CharClass : quint8
{
    // Zero, so the value-initialised table gives it to every ASCII character not set below.
    Other, // first: what the table holds unless set
    Blank,
    Letter, // also "_" and "$"
    Digit,
    Quote,
    Minus,
    Slash,
    Colon,
    Open,
    Close
};

constexpr std::array<CharClass, 128> asciiTable()
{
    std::array<CharClass, 128> t{};
    for (char16_t c = u'\t'; c <= u'\r'; ++c)
        t[c] = CharClass::Blank;
    t[u' '] = CharClass::Blank;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        t[c] = t[c + (u'a' - u'A')] = CharClass::Letter;
    t[u'_'] = t[u'$'] = CharClass::Letter;
    for (char16_t c = u'0'; c <= u'9'; ++c)
        t[c] = CharClass::Digit;
    t[u'\''] = t[u'"'] = CharClass::Quote;
    t[u'-'] = CharClass::Minus;
    t[u'/'] = CharClass::Slash;
    t[u':'] = CharClass::Colon;
    t[u'('] = CharClass::Open;
    t[u')'] = CharClass::Close;
    return t;
}

constexpr std::array<CharClass, 128> kAscii = asciiTable();

// Non-ASCII letters and digits both count as Letter, so they can start a Word; any other non-ASCII
// character becomes a one-character Symbol.
CharClass classOf(char16_t c)
{
    if (c < 0x80)
        return kAscii[c];
    const QChar q(c);
    if (q.isSpace())
        return CharClass::Blank;
    return q.isLetterOrNumber() ? CharClass::Letter : CharClass::Other;
}

bool isNameChar(char16_t c)
{
    const CharClass k = classOf(c);
    return k == CharClass::Letter || k == CharClass::Digit;
}

} // namespace

bool SqlToken::isKeyword(QLatin1StringView keyword) const
{
    return kind == SqlTokenKind::Word && text.size() == keyword.size() &&
           text.compare(keyword, Qt::CaseInsensitive) == 0;
}

// i is at the opening quote and only the same character closes, so 'it''s' is one token ending
// just past its last quote; with no closing quote the string runs to the end.
qsizetype SqlScanner::skipQuoted(qsizetype i) const
{
    const qsizetype n = sql_.size();
    const QChar quote = sql_[i];
    for (++i; i < n; ++i) {
        if (sql_[i] != quote)
            continue;
        if (i + 1 < n && sql_[i + 1] == quote)
            ++i; // a doubled quote stays inside
        else
            return i + 1;
    }
    return n;
}

qsizetype SqlScanner::skipComment(qsizetype i) const
{
    if (sql_[i] == QLatin1Char('-')) {
        const qsizetype end = sql_.indexOf(QLatin1Char('\n'), i + 2);
        return end < 0 ? sql_.size() : end;
    }
    const qsizetype end = sql_.indexOf(QLatin1String("*/"), i + 2);
    return end < 0 ? sql_.size() : end + 2;
}

bool SqlScanner::next(SqlToken& token)
{
    const qsizetype n = sql_.size();
    const qsizetype i = pos_;
    if (i >= n)
        return false;
    const char16_t* s = sql_.utf16();
    // Past the end this gives NUL, which is Other and no name character, so a trailing ':' or '-'
    // stays a Symbol.
    const auto following = [&] { return i + 1 < n ? s[i + 1] : u'\0'; };
    SqlTokenKind kind = SqlTokenKind::Symbol;
    // depth is taken before depth_ rises, and a ')' takes it after lowering, so in "f(x)" both
    // parentheses report 0 and x reports 1.
    int depth = depth_;
    qsizetype end = i + 1;

    switch (classOf(s[i])) {
    case CharClass::Letter:
        kind = SqlTokenKind::Word;
        while (end < n && isNameChar(s[end]))
            ++end;
        break;
    case CharClass::Blank:
        kind = SqlTokenKind::Space;
        while (end < n && classOf(s[end]) == CharClass::Blank)
            ++end;
        break;
    case CharClass::Digit:
        // A decimal point belongs to the number: "1.5" is one value.
        kind = SqlTokenKind::Number;
        // Letters are taken too, so 1e5 and 12abc are each one Number token.
        while (end < n && (isNameChar(s[end]) || s[end] == u'.'))
            ++end;
        break;
    case CharClass::Quote:
        kind = SqlTokenKind::String;
        end = skipQuoted(i);
        break;
    case CharClass::Minus:
    case CharClass::Slash:
        if (following() == (s[i] == u'-' ? u'-' : u'*')) {
            kind = SqlTokenKind::Comment;
            end = skipComment(i);
        }
        break;
    case CharClass::Colon:
        // '::' is a two-character EscapedColon; ':' followed by a name character starts a
        // Parameter, ':1' included; any other colon is a Symbol.
        if (following() == u':') {
            kind = SqlTokenKind::EscapedColon;
            end = i + 2;
        } else if (isNameChar(following())) {
            kind = SqlTokenKind::Parameter;
            end = i + 2;
            while (end < n && isNameChar(s[end]))
                ++end;
        }
        break;
    case CharClass::Open:
        kind = SqlTokenKind::OpenParen;
        ++depth_;
        break;
    case CharClass::Close:
        kind = SqlTokenKind::CloseParen;
        // An unmatched ')' never takes the depth below zero.
        if (depth_ > 0)
            --depth_;
        depth = depth_;
        break;
    case CharClass::Other:
        break;
    }

    token.kind = kind;
    token.depth = depth;
    token.start = i;
    // The text points into the scanned string, which must outlive the token.
    token.text = QStringView(s + i, end - i);
    pos_ = end;
    return true;
}

bool SqlScanner::nextSignificant(SqlToken& token)
{
    while (next(token)) {
        if (token.isSignificant())
            return true;
    }
    return false;
}

QList<SqlToken> sqlTokens(QStringView sql)
{
    QList<SqlToken> tokens;
    SqlScanner scanner(sql);
    SqlToken token;
    while (scanner.next(token))
        tokens.append(token);
    return tokens;
}

QList<SqlToken> sqlParameters(QStringView sql)
{
    QList<SqlToken> parameters;
    SqlScanner scanner(sql);
    SqlToken token;
    while (scanner.next(token)) {
        if (token.kind == SqlTokenKind::Parameter)
            parameters.append(token);
    }
    return parameters;
}

// Each name appears once, in order of first use: ":a = :A OR :b" gives A, B.
QStringList sqlParameterNames(QStringView sql)
{
    QStringList names;
    SqlScanner scanner(sql);
    SqlToken token;
    while (scanner.next(token)) {
        if (token.kind != SqlTokenKind::Parameter)
            continue;
        QString name = token.parameterName().toString().toUpper();
        if (!names.contains(name))
            names.append(std::move(name));
    }
    return names;
}

namespace {

// Every clause ordered at or before List in SqlClause counts as part of the SELECT head.
constexpr bool isHeadClause(SqlClause clause)
{
    return clause <= SqlClause::List;
}

// Walks the significant tokens once and keeps, for the clause being read, the
// end of its last token.
class ClauseFinder
{
public:
    SqlClauses find(QStringView sql)
    {
        SqlScanner scanner(sql);
        SqlToken token;
        while (scanner.nextSignificant(token)) {
            if (token.depth == 0 && token.isSymbol(';'))
                break;
            take(token);
        }
        // A final ORDER or GROUP with no token after it was never resolved; it joins the current
        // clause as a word, and the last clause is then closed.
        if (pending_)
            extend(pendingWord_);
        finish();
        return clauses_;
    }

private:
    // Where the first SELECT's head is: its keywords (FIRST, SKIP, DISTINCT,
    // ALL), a FIRST or SKIP value, or past it.
    enum class Head
    {
        None,
        Keywords,
        Value,
        Body
    };

    void take(const SqlToken& token)
    {
        if (pending_) {
            pending_ = false;
            if (token.isKeyword(QLatin1StringView("BY"))) {
                open(pendingClause_, pendingWord_.start, token.end());
                return;
            }
            extend(pendingWord_); // ORDER or GROUP without BY is just a word
        }
        if (head_ == Head::Value) {
            takeValue(token);
            return;
        }
        // Only words outside parentheses can be keywords; a subquery's words just extend the
        // current clause.
        if (token.depth == 0 && token.kind == SqlTokenKind::Word) {
            if (head_ == Head::Keywords && takeHeadKeyword(token))
                return;
            if (takeClauseKeyword(token))
                return;
        }
        if (head_ == Head::Keywords)
            open(SqlClause::List, token.start, token.start);
        extend(token);
    }

    bool takeHeadKeyword(const SqlToken& token)
    {
        const bool first = token.isKeyword(QLatin1StringView("FIRST"));
        const bool skip = token.isKeyword(QLatin1StringView("SKIP"));
        const bool distinct = token.isKeyword(QLatin1StringView("DISTINCT"));
        const bool all = token.isKeyword(QLatin1StringView("ALL"));
        // Head keywords must come in the order FIRST, SKIP, DISTINCT; a refused word is tried as a
        // clause keyword and otherwise starts the list. "SELECT FIRST 10 SKIP 5 DISTINCT a" opens
        // First, Skip, Distinct, then List at a.
        if (clauses_.has(SqlClause::Distinct) || (first && clauses_.has(SqlClause::First)) ||
            ((first || skip) && clauses_.has(SqlClause::Skip)))
            return false;
        if (first || skip) {
            open(first ? SqlClause::First : SqlClause::Skip, token.start, token.end());
            head_ = Head::Value;
            return true;
        }
        if (distinct)
            open(SqlClause::Distinct, token.start, token.end());
        else if (all)
            extend(token);
        return distinct || all;
    }

    // FIRST's or SKIP's value: a number, a parameter or a parenthesised
    // expression. Anything else means the word was a column of that name.
    void takeValue(const SqlToken& token)
    {
        // At the value's first token, '(' starts a parenthesised value; a number or parameter is
        // the whole value.
        if (valueDepth_ < 0) {
            if (token.kind == SqlTokenKind::OpenParen) {
                valueDepth_ = token.depth;
                extend(token);
                return;
            }
            if (token.kind != SqlTokenKind::Number && token.kind != SqlTokenKind::Parameter) {
                // Anything else means FIRST or SKIP was a column: its span is cleared, the list
                // opens at the word's start, and this token is taken again, as in "SELECT first, b
                // FROM t".
                const SqlClause keyword = static_cast<SqlClause>(current_);
                const qsizetype start = clauses_[keyword].start;
                clauses_[keyword] = {};
                current_ = -1;
                head_ = Head::Keywords;
                open(SqlClause::List, start, start);
                take(token);
                return;
            }
        }
        extend(token);
        // Inside parentheses every token extends the value until the ')' at the '(' depth, since a
        // pair shares one depth; then head keywords are read again.
        if (valueDepth_ >= 0 &&
            !(token.kind == SqlTokenKind::CloseParen && token.depth == valueDepth_))
            return;
        valueDepth_ = -1;
        head_ = Head::Keywords;
    }

    bool takeClauseKeyword(const SqlToken& token)
    {
        if (token.isKeyword(QLatin1StringView("SELECT"))) {
            // Only the first top-level SELECT opens Select; a later one, as after a UNION, is
            // ordinary text.
            if (head_ != Head::None || clauses_.has(SqlClause::From))
                return false;
            open(SqlClause::Select, token.start, token.end());
            head_ = Head::Keywords;
            return true;
        }
        if (token.isKeyword(QLatin1StringView("UNION"))) {
            // Each UNION's start is kept; only the first opens the Union span, and afterwards only
            // ROWS and ORDER BY are still taken as clauses.
            clauses_.unions.append(token.start);
            if (!clauses_.has(SqlClause::Union))
                open(SqlClause::Union, token.start, token.end());
            inUnion_ = true;
            return true;
        }
        const bool order = token.isKeyword(QLatin1StringView("ORDER"));
        if (order || token.isKeyword(QLatin1StringView("GROUP"))) {
            const SqlClause clause = order ? SqlClause::OrderBy : SqlClause::GroupBy;
            if (clauses_.has(clause) || (inUnion_ && !order))
                return false;
            // The word waits as pending until the next token shows whether BY follows.
            pending_ = true;
            pendingClause_ = clause;
            pendingWord_ = token;
            return true;
        }
        static const std::pair<const char*, SqlClause> single[] = {
            {"FROM", SqlClause::From}, {"WHERE", SqlClause::Where}, {"HAVING", SqlClause::Having},
            {"PLAN", SqlClause::Plan}, {"ROWS", SqlClause::Rows},
        };
        for (const auto& [word, clause] : single) {
            if (!token.isKeyword(QLatin1StringView(word)))
                continue;
            // After a UNION only the union's own ROWS counts.
            if (clauses_.has(clause) || (inUnion_ && clause != SqlClause::Rows))
                return false;
            open(clause, token.start, token.end());
            return true;
        }
        return false;
    }

    void open(SqlClause clause, qsizetype start, qsizetype end)
    {
        finish();
        if (head_ == Head::Keywords && !isHeadClause(clause))
            head_ = Head::Body; // FROM right after the head's keywords: no list
        if (clause == SqlClause::List)
            head_ = Head::Body;
        current_ = static_cast<int>(clause);
        // A List span's body begins at its start; other clauses wait for extend to set body from
        // the first token after the keyword.
        clauses_[clause] = {start, clause == SqlClause::List ? start : -1, end};
    }

    void extend(const SqlToken& token)
    {
        if (current_ < 0)
            return;
        SqlClauseSpan& span = clauses_.spans[current_];
        if (span.body < 0)
            span.body = token.start;
        span.end = token.end();
    }

    // The clause being read ends; one with nothing after its keyword has its
    // body where it ends.
    void finish()
    {
        if (current_ < 0)
            return;
        SqlClauseSpan& span = clauses_.spans[current_];
        // "... WHERE" at the very end gives WHERE a body where it ends, after the keyword.
        if (span.body < 0)
            span.body = span.end;
        current_ = -1;
    }

    SqlClauses clauses_;
    int current_ = -1;
    Head head_ = Head::None;
    // Depth of the '(' that opened a FIRST or SKIP value, or -1.
    int valueDepth_ = -1;
    bool inUnion_ = false;
    bool pending_ = false;
    SqlClause pendingClause_ = SqlClause::OrderBy;
    SqlToken pendingWord_;
};

} // namespace

SqlClauses findSqlClauses(QStringView sql)
{
    return ClauseFinder().find(sql);
}

} // namespace db
