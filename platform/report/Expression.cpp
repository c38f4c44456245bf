/*
 * Parses report expression text into a tree of Nodes with a recursive-descent Parser, then
 * evaluates that tree against a Scope that supplies field values and already computed aggregate
 * results. While parsing, each SUM, COUNT, AVG, MIN or MAX call is recorded in the Expression's
 * aggregates_ list and numbered. A caller can read those entries back through aggregateKind and
 * aggregateArgument, evaluate each argument per row, and collect the values in an Accumulator. The
 * Scope then answers aggregate(index) when evaluate reaches that node. The recorded pointers point
 * into nodes owned by root_, and moving the Expression moves only the unique_ptr, so they stay
 * valid.
 */
#include "Expression.h"

#include "Template.h"

#include <QDateTime>
#include <cmath>

namespace report {

// One tree node whose kind selects the fields in use. Literal uses value, Field uses dataSet and
// name, Unary and Binary use name as the operator with one or two args, Call uses the upper-cased
// name, and Aggregate uses aggregate, aggregateIndex and zero or one arg. A default node is a
// Literal with a null value.
struct Expression::Node
{
    enum class Kind
    {
        Literal,
        Field,
        Unary,
        Binary,
        Call,
        Aggregate
    };
    Kind kind = Kind::Literal;
    QVariant value;  // literal
    QString name;    // field, function or operator
    QString dataSet; // field
    int aggregateIndex = -1;
    Expression::Aggregate aggregate = Expression::Aggregate::Sum;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = Expression::Node;

// Bool counts as a number, so TRUE + 1 is arithmetic giving 2, and TRUE compares equal to 1.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Integer kinds, Bool included, keep arithmetic in qint64: 7 * 2 stays an integer 14, while 7 *
// 2.0 becomes a double.
bool isInteger(const QVariant& v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

bool isDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

// Null is false and numbers are true when non-zero. Any other value falls back to QVariant's own
// boolean conversion.
bool truth(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (isNumber(v))
        return v.toDouble() != 0;
    return v.toBool();
}

// Precedence from lowest to highest is OR, AND, NOT, one comparison, + and -, * and /, unary
// minus, then primary. The loops build left-associative trees, so "10 - 3 - 2" is (10 - 3) - 2 =
// 5. pos_ only moves forward.
class Parser
{
public:
    Parser(const QString& text, std::vector<const Node*>& aggregates)
        : text_(text), aggregates_(aggregates)
    {
    }

    // After one whole expression, any non-blank text left over is an error: "1 2" fails, quoting
    // the remaining "2".
    std::unique_ptr<Node> parseAll()
    {
        auto node = orExpr();
        skipBlanks();
        if (pos_ < text_.size())
            fail(QStringLiteral("sobra \"%1\"").arg(text_.mid(pos_)));
        return node;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw TemplateError(QStringLiteral("Expresión incorrecta \"%1\": %2.").arg(text_, what));
    }

    void skipBlanks()
    {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            ++pos_;
    }

    // Matches case-insensitively without consuming, and only when the word ends at a
    // non-identifier character, so "ORDER" is not read as OR followed by "DER".
    bool peekWord(const QString& word)
    {
        skipBlanks();
        if (text_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = pos_ + word.size();
        return end >= text_.size() || !(text_.at(end).isLetterOrNumber() || text_.at(end) == u'_');
    }

    bool takeWord(const QString& word)
    {
        if (!peekWord(word))
            return false;
        pos_ += word.size();
        return true;
    }

    // Unlike peekWord, the symbol must match exactly, and no check is made on what follows it.
    bool take(const QString& symbol)
    {
        skipBlanks();
        if (!text_.mid(pos_).startsWith(symbol))
            return false;
        pos_ += symbol.size();
        return true;
    }

    static std::unique_ptr<Node> binary(const QString& op, std::unique_ptr<Node> a,
                                        std::unique_ptr<Node> b)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->name = op;
        node->args.push_back(std::move(a));
        node->args.push_back(std::move(b));
        return node;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto node = andExpr();
        while (takeWord(QStringLiteral("OR")))
            node = binary(QStringLiteral("OR"), std::move(node), andExpr());
        return node;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto node = notExpr();
        while (takeWord(QStringLiteral("AND")))
            node = binary(QStringLiteral("AND"), std::move(node), notExpr());
        return node;
    }

    std::unique_ptr<Node> notExpr()
    {
        if (takeWord(QStringLiteral("NOT"))) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Unary;
            node->name = QStringLiteral("NOT");
            node->args.push_back(notExpr());
            return node;
        }
        return comparison();
    }

    // Only one comparison is taken, so "a < b < c" leaves "< c" unread and fails. Two-character
    // operators are tried before their one-character prefixes; otherwise "<=" would be read as "<"
    // and the "=" would then fail as a value.
    std::unique_ptr<Node> comparison()
    {
        auto node = additive();
        for (const char* op : {"<>", "<=", ">=", "=", "<", ">"}) {
            if (take(QLatin1String(op)))
                return binary(QLatin1String(op), std::move(node), additive());
        }
        return node;
    }

    std::unique_ptr<Node> additive()
    {
        auto node = multiplicative();
        for (;;) {
            if (take(QStringLiteral("+")))
                node = binary(QStringLiteral("+"), std::move(node), multiplicative());
            else if (take(QStringLiteral("-")))
                node = binary(QStringLiteral("-"), std::move(node), multiplicative());
            else
                return node;
        }
    }

    std::unique_ptr<Node> multiplicative()
    {
        auto node = unary();
        for (;;) {
            if (take(QStringLiteral("*")))
                node = binary(QStringLiteral("*"), std::move(node), unary());
            else if (take(QStringLiteral("/")))
                node = binary(QStringLiteral("/"), std::move(node), unary());
            else
                return node;
        }
    }

    // Right-recursive, so "--5" is -(-5). Number literals never carry a sign themselves.
    std::unique_ptr<Node> unary()
    {
        if (take(QStringLiteral("-"))) {
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Unary;
            node->name = QStringLiteral("-");
            node->args.push_back(unary());
            return node;
        }
        return primary();
    }

    // May return an empty string when the next character cannot start a name; callers check for
    // that.
    QString identifier()
    {
        skipBlanks();
        const qsizetype start = pos_;
        while (pos_ < text_.size() && (text_.at(pos_).isLetterOrNumber() || text_.at(pos_) == u'_'))
            ++pos_;
        return text_.mid(start, pos_ - start);
    }

    // The order of checks matters: parenthesis, quoted text, number, keyword, then name. A leading
    // "." such as ".5" reaches identifier empty and fails.
    std::unique_ptr<Node> primary()
    {
        skipBlanks();
        if (pos_ >= text_.size())
            fail(QStringLiteral("falta un valor al final"));
        auto node = std::make_unique<Node>();
        const QChar c = text_.at(pos_);
        if (take(QStringLiteral("("))) {
            node = orExpr();
            if (!take(QStringLiteral(")")))
                fail(QStringLiteral("falta \")\""));
            return node;
        }
        // Either quote character opens text, and the same character closes it. Doubling it inside
        // gives one, so 'it''s' yields it's.
        if (c == u'\'' || c == u'"') {
            ++pos_;
            QString value;
            for (;;) {
                if (pos_ >= text_.size())
                    fail(QStringLiteral("un texto sin cerrar"));
                if (text_.at(pos_) == c) {
                    if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == c) {
                        value += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                value += text_.at(pos_++);
            }
            node->value = value;
            return node;
        }
        // Digits and dots are read together. With a dot the literal becomes a double, otherwise a
        // qint64. "1.2.3" fails to convert and is reported.
        if (c.isDigit()) {
            const qsizetype start = pos_;
            while (pos_ < text_.size() && (text_.at(pos_).isDigit() || text_.at(pos_) == u'.'))
                ++pos_;
            const QString digits = text_.mid(start, pos_ - start);
            bool ok = false;
            if (digits.contains(u'.'))
                node->value = digits.toDouble(&ok);
            else
                node->value = digits.toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("número incorrecto \"%1\"").arg(digits));
            return node;
        }
        const QString name = identifier();
        if (name.isEmpty())
            fail(QStringLiteral("no se esperaba \"%1\"").arg(c));
        if (name.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0) {
            node->value = true;
            return node;
        }
        if (name.compare(QStringLiteral("FALSE"), Qt::CaseInsensitive) == 0) {
            node->value = false;
            return node;
        }
        // A name followed by "(" is a function call, with blanks allowed in between. Otherwise it
        // is a field, written either as name or as dataSet.field.
        if (take(QStringLiteral("(")))
            return call(name);
        node->kind = Node::Kind::Field;
        if (take(QStringLiteral("."))) {
            node->dataSet = name;
            node->name = identifier();
            if (node->name.isEmpty())
                fail(QStringLiteral("falta el campo tras \"%1.\"").arg(name));
        } else {
            node->name = name;
        }
        return node;
    }

    // Names are upper-cased, so calls are case-insensitive. "F()" has zero arguments, and each
    // argument is a full expression. Arity is checked only after all arguments parse, so errors
    // inside an argument are reported first.
    std::unique_ptr<Node> call(const QString& name)
    {
        static const QStringList aggregates{QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                            QStringLiteral("AVG"), QStringLiteral("MIN"),
                                            QStringLiteral("MAX")};
        static const QList<QPair<QString, QPair<int, int>>> functions{
            {QStringLiteral("UPPER"), {1, 1}},  {QStringLiteral("LOWER"), {1, 1}},
            {QStringLiteral("TRIM"), {1, 1}},   {QStringLiteral("COPY"), {3, 3}},
            {QStringLiteral("LENGTH"), {1, 1}}, {QStringLiteral("STR"), {1, 1}},
            {QStringLiteral("INT"), {1, 1}},    {QStringLiteral("ROUND"), {1, 2}},
            {QStringLiteral("IF"), {3, 3}},     {QStringLiteral("ISNULL"), {1, 1}}};
        auto node = std::make_unique<Node>();
        node->name = name.toUpper();
        if (!take(QStringLiteral(")"))) {
            do
                node->args.push_back(orExpr());
            while (take(QStringLiteral(",")));
            if (!take(QStringLiteral(")")))
                fail(QStringLiteral("falta \")\" tras los argumentos de %1").arg(name));
        }
        const int aggregate = aggregates.indexOf(node->name);
        const int argc = static_cast<int>(node->args.size());
        // Aggregates take at most one argument; only COUNT may take none. The cast relies on
        // Expression::Aggregate declaring its values in the same order as the list above.
        if (aggregate >= 0) {
            if (argc > 1 || (argc == 0 && node->name != QStringLiteral("COUNT")))
                fail(QStringLiteral("%1 lleva un argumento").arg(node->name));
            node->kind = Node::Kind::Aggregate;
            node->aggregate = static_cast<Expression::Aggregate>(aggregate);
            // The argument is parsed before the aggregate is recorded. An aggregate nested inside
            // another's argument therefore gets the lower index.
            node->aggregateIndex = static_cast<int>(aggregates_.size());
            aggregates_.push_back(node.get());
            return node;
        }
        // Each entry gives the minimum and maximum argument count; ROUND accepts one or two. Names
        // on neither list fail.
        for (const auto& f : functions) {
            if (f.first == node->name) {
                if (argc < f.second.first || argc > f.second.second)
                    fail(QStringLiteral("número de argumentos de %1").arg(node->name));
                node->kind = Node::Kind::Call;
                return node;
            }
        }
        fail(QStringLiteral("función desconocida %1").arg(name));
    }

    QString text_;
    qsizetype pos_ = 0;
    std::vector<const Node*>& aggregates_;
};

// With a null operand, "+" joins text when either side is a string, so 'a' + null gives "a", while
// 1 + null gives null. A "+" with any non-number concatenates, so 'x' + 1 gives "x1". Other
// operators on non-numbers throw. Division always gives a double, and dividing by zero gives null,
// so 7 / 2 is 3.5.
QVariant arithmetic(const QString& op, const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) {
        // Joining text treats a missing value as empty, as reports expect.
        if (op == u'+' && (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
            return a.toString() + b.toString();
        return {};
    }
    if (op == u'+' && (!isNumber(a) || !isNumber(b)))
        return a.toString() + b.toString();
    if (!isNumber(a) || !isNumber(b))
        throw TemplateError(QStringLiteral("No se puede operar \"%1\" %2 \"%3\".")
                                .arg(a.toString(), op, b.toString()));
    if (op == u'/') {
        if (b.toDouble() == 0)
            return {};
        return a.toDouble() / b.toDouble();
    }
    if (isInteger(a) && isInteger(b)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return op == u'+' ? x + y : op == u'-' ? x - y : x * y;
    }
    const double x = a.toDouble(), y = b.toDouble();
    return op == u'+' ? x + y : op == u'-' ? x - y : x * y;
}

QVariant evaluateNode(const Node& node, Expression::Scope& scope);

// IF evaluates its condition and then only the chosen branch, and ISNULL never converts its
// argument. Both are handled before arg(0) is taken. The text functions turn null into empty text,
// so UPPER(null) is "" and LENGTH(null) is 0.
QVariant callFunction(const Node& node, Expression::Scope& scope)
{
    auto arg = [&](int i) { return evaluateNode(*node.args.at(static_cast<size_t>(i)), scope); };
    const QString& f = node.name;
    if (f == QStringLiteral("IF"))
        return truth(arg(0)) ? arg(1) : arg(2);
    if (f == QStringLiteral("ISNULL"))
        return arg(0).isNull();
    const QVariant a = arg(0);
    if (f == QStringLiteral("UPPER"))
        return a.toString().toUpper();
    if (f == QStringLiteral("LOWER"))
        return a.toString().toLower();
    if (f == QStringLiteral("TRIM"))
        return a.toString().trimmed();
    if (f == QStringLiteral("LENGTH"))
        return static_cast<qint64>(a.toString().size());
    if (f == QStringLiteral("STR"))
        return a.toString();
    // COPY uses a 1-based start clamped to the first character: COPY('abcdef', 2, 3) is "bcd", and
    // a start of 0 or below acts as 1.
    if (f == QStringLiteral("COPY"))
        return a.toString().mid(qMax<qint64>(0, arg(1).toLongLong() - 1), arg(2).toLongLong());
    if (a.isNull())
        return {};
    // INT truncates toward zero, so INT(-2.7) is -2.
    if (f == QStringLiteral("INT"))
        return static_cast<qint64>(std::trunc(a.toDouble()));
    // ROUND
    const int decimals = node.args.size() > 1 ? arg(1).toInt() : 0;
    const double factor = std::pow(10.0, decimals);
    return std::round(a.toDouble() * factor) / factor;
}

// An Aggregate node returns the Scope's finished value for its index and does not evaluate its
// argument here. AND and OR short-circuit and always yield a bool.
QVariant evaluateNode(const Node& node, Expression::Scope& scope)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.value;
    case Node::Kind::Field:
        return scope.field(node.dataSet, node.name);
    case Node::Kind::Aggregate:
        return scope.aggregate(node.aggregateIndex);
    case Node::Kind::Call:
        return callFunction(node, scope);
    case Node::Kind::Unary: {
        const QVariant a = evaluateNode(*node.args[0], scope);
        if (node.name == QStringLiteral("NOT"))
            return !truth(a);
        if (a.isNull())
            return {};
        // Negation keeps integers as qint64 and everything else as double; a null stays null.
        return isInteger(a) ? QVariant(-a.toLongLong()) : QVariant(-a.toDouble());
    }
    case Node::Kind::Binary:
        break;
    }
    const QString& op = node.name;
    if (op == QStringLiteral("AND"))
        return truth(evaluateNode(*node.args[0], scope)) &&
               truth(evaluateNode(*node.args[1], scope));
    if (op == QStringLiteral("OR"))
        return truth(evaluateNode(*node.args[0], scope)) ||
               truth(evaluateNode(*node.args[1], scope));
    const QVariant a = evaluateNode(*node.args[0], scope);
    const QVariant b = evaluateNode(*node.args[1], scope);
    if (op.size() == 1 && QStringLiteral("+-*/").contains(op))
        return arithmetic(op, a, b);
    const int c = compareValues(a, b);
    if (op == QStringLiteral("="))
        return c == 0;
    if (op == QStringLiteral("<>"))
        return c != 0;
    if (op == QStringLiteral("<"))
        return c < 0;
    if (op == QStringLiteral(">"))
        return c > 0;
    if (op == QStringLiteral("<="))
        return c <= 0;
    return c >= 0;
}

} // namespace

// Null sorts below every value, and two nulls are equal. Two numbers compare numerically and two
// dates by date-time. Anything else compares as case-sensitive text, so 10 against "9" puts "10"
// first. In the text case only the sign of the result is meaningful.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDate(a) && isDate(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Blank text is rejected before parsing. The parser fills aggregates_ with pointers into the tree
// that root_ then owns.
Expression Expression::parse(const QString& text)
{
    Expression e;
    e.text_ = text;
    if (text.trimmed().isEmpty())
        throw TemplateError(QStringLiteral("Falta la expresión."));
    Parser parser(text, e.aggregates_);
    e.root_ = parser.parseAll();
    return e;
}

// A default-constructed or moved-from Expression has no root and evaluates to null.
QVariant Expression::evaluate(Scope& scope) const
{
    return root_ ? evaluateNode(*root_, scope) : QVariant();
}

int Expression::aggregateCount() const
{
    return static_cast<int>(aggregates_.size());
}

Expression::Aggregate Expression::aggregateKind(int index) const
{
    return aggregates_.at(static_cast<size_t>(index))->aggregate;
}

// Evaluates the aggregate's own argument in the current Scope, typically once per row. COUNT() has
// no argument and gives null.
QVariant Expression::aggregateArgument(int index, Scope& scope) const
{
    const Node* node = aggregates_.at(static_cast<size_t>(index));
    if (node->args.empty())
        return {};
    return evaluateNode(*node->args[0], scope);
}

bool Expression::aggregateHasArgument(int index) const
{
    return !aggregates_.at(static_cast<size_t>(index))->args.empty();
}

// kind is left alone; only the running totals are cleared.
void Accumulator::reset()
{
    count = 0;
    sum = 0;
    min = max = QVariant();
}

// countRow counts every call, which is how COUNT() without an argument works. Otherwise nulls are
// skipped entirely. Non-numbers still raise count but not sum, so values 2, 'a' and 4 give sum 6,
// count 3 and an average of 2.
void Accumulator::add(const QVariant& value, bool countRow)
{
    if (countRow) {
        ++count;
        return;
    }
    if (value.isNull())
        return;
    ++count;
    if (isNumber(value))
        sum += value.toDouble();
    if (min.isNull() || compareValues(value, min) < 0)
        min = value;
    if (max.isNull() || compareValues(value, max) > 0)
        max = value;
}

// Sum is returned as a double, and as 0 when nothing was added. AVG, MIN and MAX give null when
// nothing was added.
QVariant Accumulator::result() const
{
    switch (kind) {
    case Expression::Aggregate::Sum:
        return sum;
    case Expression::Aggregate::Count:
        return count;
    case Expression::Aggregate::Avg:
        return count ? QVariant(sum / static_cast<double>(count)) : QVariant();
    case Expression::Aggregate::Min:
        return min;
    case Expression::Aggregate::Max:
        return max;
    }
    return {};
}

} // namespace report
