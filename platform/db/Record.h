#pragma once

#include <QVariant>
#include <QVector>
#include <cstdlib>
#include <memory>

namespace db {

using Bookmark = quint64; // 0 is no bookmark

// One row of a dataset: the values of every field (data, calculated, lookup)
// in field order, read and written by position.
//
// A row held for scrolling is packed into one heap block: a type tag per
// field, numbers and dates in their 4 or 8 bytes, text as Latin-1 bytes when
// every character fits (UTF-16 otherwise), byte arrays as bytes, null as a tag
// only. A list keeps many thousands of rows, and one QVariant per value plus a
// heap block per text would cost ten times the values themselves. A row being
// edited, or one holding a value of a type the block does not know, stays as
// plain QVariants; value() gives back the same QVariant either way.
class Record
{
public:
    Record() = default;
    Record(const Record& other);
    Record& operator=(const Record& other);
    Record(Record&& other) noexcept = default;
    Record& operator=(Record&& other) noexcept = default;
    ~Record() = default;

    int size() const;
    // Null beyond the last field.
    QVariant value(int index) const;
    void set(int index, const QVariant& value);
    // New fields are null.
    void resize(int count);
    // The value at `from` goes to `to`; those between shift by one.
    void move(int from, int to);

    // Packs the values into one block; a row whose values the block cannot
    // hold exactly stays as it is.
    void pack();
    bool isPacked() const { return block_ != nullptr; }

    Bookmark id = 0;

private:
    struct BlockFree
    {
        void operator()(char* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<char, BlockFree>;
    using Loose = QVector<QVariant>;

    // Turns a packed row into plain values, for a write.
    Loose& loose();

    Block block_;
    std::unique_ptr<Loose> loose_;
};

} // namespace db
