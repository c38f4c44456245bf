#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace report {

// The expressions of templates: literals ('text', "text", 12, 1.5, TRUE,
// FALSE), fields (FIELD or DataSet.FIELD), + - * / (+ joins text), = <> < >
// <= >=, AND, OR, NOT, parentheses, the functions UPPER, LOWER, TRIM, COPY
// (text, start from 1, length), LENGTH, STR, INT, ROUND (number, decimals),
// IF (condition, then, else), ISNULL, and the aggregates SUM, COUNT, AVG, MIN
// and MAX over the rows of a group or of the whole report.
class Expression
{
public:
    enum class Aggregate
    {
        Sum,
        Count,
        Avg,
        Min,
        Max
    };

    // What an expression reads while it is evaluated.
    class Scope
    {
    public:
        virtual ~Scope() = default;
        // Throws TemplateError for a field that does not exist.
        virtual QVariant field(const QString& dataSet, const QString& field) = 0;
        // The value of aggregate `index` of the expression so far.
        virtual QVariant aggregate(int index) = 0;
    };

    // Throws TemplateError, naming the expression, when it is malformed.
    static Expression parse(const QString& text);

    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    QVariant evaluate(Scope& scope) const;

    // The aggregates in the expression, each with the argument it accumulates
    // (COUNT may have none: it counts rows).
    int aggregateCount() const;
    Aggregate aggregateKind(int index) const;
    QVariant aggregateArgument(int index, Scope& scope) const;
    bool aggregateHasArgument(int index) const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
    std::vector<const Node*> aggregates_;
    QString text_;
};

// Running totals of one aggregate.
struct Accumulator
{
    Expression::Aggregate kind = Expression::Aggregate::Sum;
    qint64 count = 0;
    double sum = 0;
    QVariant min, max;

    void reset();
    // `countRow`: COUNT without an argument counts every row.
    void add(const QVariant& value, bool countRow);
    QVariant result() const;
};

// Compares two values as the expressions do: numbers as numbers, dates as
// dates, anything else as text. Negative, zero or positive.
int compareValues(const QVariant& a, const QVariant& b);

} // namespace report
