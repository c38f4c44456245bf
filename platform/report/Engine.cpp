/*
 * Turns a report template and its data into a prepared report of pages made of positioned
 * primitives. Engine keeps a list of the program's named data sets. prepare builds a Run, which
 * sorts the template's bands and opens a Source for the report's rows: either a program data set
 * or an SQL data set defined in the template, read inside one lazily opened read-only transaction.
 * Run then walks the rows, printing group headers and footers when group keys change, the details
 * for each row, and the summaries at the end. Fields are looked up through Run as an
 * Expression::Scope by upper-cased names, and page-count texts are rewritten once the page total
 * is known.
 */
#include "Engine.h"

#include "Expression.h"

#include <QDateTime>
#include <QLocale>
#include <db/Database.h>
#include <db/Field.h>
#include <db/Statement.h>
#include <db/Transaction.h>
#include <map>

namespace report {

namespace {

// One field's value in a row, with the text to show when an item has no format: the data set's own
// display text for program data sets, or defaultText for template ones.
struct Cell
{
    QVariant value;
    QString text;
};
using Row = QHash<QString, Cell>; // by upper-case field name

// Names are compared case-insensitively by upper-casing them before every lookup and insert; rows,
// column lists and the source cache all use this key.
QString key(const QString& name)
{
    return name.toUpper();
}

// The text of a value when no format applies and no display text was given: null becomes empty,
// dates use day/month/year, numbers and booleans are shown the Spanish way, and anything else uses
// QVariant's own conversion.
QString defaultText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight shows only its date, so dates stored as date-times print
        // without a 00:00:00.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Up to 15 significant digits with a comma as the decimal point, so 2.5 shows as 2,5.
        return QLocale(QLocale::Spanish, QLocale::Spain).toString(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    case QMetaType::QByteArray:
        // Byte arrays are read as Latin-1 text.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

// Only these integer and floating types take a number format; strings holding digits, and
// booleans, fall through to the date check or to the default text.
bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Spanish separators: "1.234.567,89"; grouping from the thousands on.
QString spanishNumber(double number, int decimals, bool grouping)
{
    // Worked example: 1234567.891 with 2 decimals gives "1234567.89". The sign is set aside, the
    // whole part becomes "1.234.567" by inserting dots at positions 4 and then 1, and the fraction
    // follows a comma: "1.234.567,89".
    QString text = QString::number(number, 'f', decimals);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // Dots go in from the right every three digits. The loop stops before position 0, so "123456"
    // becomes "123.456" with no leading dot.
    if (grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u'.');
    QString result = negative ? QStringLiteral("-") + whole : whole;
    // With zero decimals QString::number writes no point, so no comma is added.
    if (!fraction.isEmpty())
        result += u',' + fraction;
    return result;
}

// Numbers: "0", "0.00", "#,##0.00" (decimals after the point, grouping with a
// comma), shown with Spanish separators; dates and times: Qt's format.
QString formatValue(const QVariant& value, const QString& format, const QString& shown)
{
    // A null value prints nothing, whatever the format.
    if (value.isNull())
        return {};
    // Without a format, the source's display text wins. Expressions pass a null text, so their
    // values go through defaultText.
    if (format.isEmpty())
        return shown.isNull() ? defaultText(value) : shown;
    // A format containing 0 or # is a number pattern: the decimals are the 0s and #s right after
    // the first point, and any comma turns on grouping. For "#,##0.00" the point is at index 5 and
    // two digits follow it, so 1234.5 prints as "1.234,50".
    if (isNumeric(value) && (format.contains(u'0') || format.contains(u'#'))) {
        const qsizetype point = format.indexOf(u'.');
        int decimals = 0;
        if (point >= 0)
            for (qsizetype i = point + 1;
                 i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
                ++decimals;
        return spanishNumber(value.toDouble(), decimals, format.contains(u','));
    }
    // Dates and date-times use the format as a Qt date-time pattern, with a QDate converted to a
    // date-time first. Other types, and numbers whose format has neither 0 nor #, ignore the
    // format.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return value.toDateTime().toString(format);
    return shown.isNull() ? defaultText(value) : shown;
}

// Always throws. An empty data set name stands for the report's own data set, which gets a message
// of its own.
[[noreturn]] void unknownField(const QString& dataSet, const QString& field)
{
    if (dataSet.isEmpty())
        throw TemplateError(QStringLiteral("La plantilla usa el campo \"%1\", que el conjunto "
                                           "de datos del informe no tiene.")
                                .arg(field));
    throw TemplateError(QStringLiteral("El conjunto de datos \"%1\" no tiene el campo \"%2\".")
                            .arg(dataSet, field));
}

// Where the rows of a data set come from.
class Source
{
public:
    virtual ~Source() = default;
    virtual QString name() const = 0;
    virtual Row current() = 0;
    virtual bool hasRow() = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() = 0;
    // The rows, or -1 when `betweenChunks` (told the rows read so far) says
    // to stop.
    virtual int count(const std::function<bool(int)>& betweenChunks) = 0;
    // Looks a field up in the current row. When there is no row (an empty result, or a closed data
    // set) a field the source knows yields an empty Cell, so bands can still print. A name the
    // source does not know throws a TemplateError either way.
    Cell field(const QString& field)
    {
        const Row row = current();
        auto it = row.constFind(key(field));
        if (it == row.constEnd()) {
            if (!hasRow() && knowsField(field))
                return {};
            unknownField(name(), field);
        }
        return *it;
    }
    virtual bool knowsField(const QString& field) = 0;
};

// A data set of the program: its current row, or all of them for the report.
class ProgramSource : public Source
{
public:
    // Holds a reference to the program's data set, which must outlive this source; the destructor
    // hands the cursor back through endWalk.
    ProgramSource(QString name, db::DataSet& dataSet) : name_(std::move(name)), dataSet_(dataSet) {}
    ~ProgramSource() override { endWalk(); }

    QString name() const override { return name_; }
    bool knowsField(const QString& field) override { return dataSet_.findField(field); }
    // A closed or empty data set has no current row, so current returns an empty Row and
    // Source::field falls back to knowsField.
    bool hasRow() override { return dataSet_.isActive() && !dataSet_.isEmpty(); }
    Row current() override
    {
        Row row;
        if (!hasRow())
            return row;
        // Each field keeps both its raw value and the data set's display text; formatValue uses
        // that text when the item has no format.
        for (db::Field* f : dataSet_.fieldList())
            row.insert(key(f->fieldName()), {f->value(), f->displayText()});
        return row;
    }
    // Only the first call of a walk remembers the cursor and disables the data set's controls.
    // Later calls just go back to the first row, so a second walk does not overwrite the saved
    // bookmark.
    void first() override
    {
        if (!dataSet_.isActive())
            return;
        if (!walking_) {
            walking_ = true;
            saved_ = dataSet_.bookmark();
            dataSet_.disableControls();
        }
        dataSet_.first();
    }
    void next() override { dataSet_.next(); }
    // A closed data set counts as being at its end, so a walk over it prints no rows.
    bool eof() override { return !dataSet_.isActive() || dataSet_.isEmpty() || dataSet_.eof(); }
    // A chunk at a time: over a server, reading a long result takes a while.
    int count(const std::function<bool(int)>& betweenChunks) override
    {
        if (!dataSet_.isActive())
            return 0;
        // Fetches until every record is in, calling betweenChunks with the count so far after each
        // chunk; a false answer stops the count and returns -1.
        while (!dataSet_.allFetched()) {
            dataSet_.fetchMore();
            if (!betweenChunks(dataSet_.recordCount()))
                return -1;
        }
        return dataSet_.recordCount();
    }

private:
    // The program's cursor goes back where it was, and its controls come back.
    void endWalk() noexcept
    {
        // Only a walk that started has anything to restore. walking_ is cleared first, so a
        // repeated call does nothing.
        if (!walking_)
            return;
        walking_ = false;
        try {
            // A zero or no-longer-valid bookmark leaves the cursor where the walk ended. Controls
            // are re-enabled in every case, because a failed jump is swallowed.
            if (saved_ && dataSet_.bookmarkValid(saved_))
                dataSet_.gotoBookmark(saved_);
        } catch (...) {
            // The rows are printed; a cursor that cannot go back stays on the last one.
        }
        dataSet_.enableControls();
    }

    QString name_;
    db::DataSet& dataSet_;
    // Zero means no bookmark was taken.
    db::Bookmark saved_ = 0;
    bool walking_ = false;
};

} // namespace

// One preparation: the template, its data, the page being filled.
struct Engine::Run : Expression::Scope
{
    // The start time is captured once, so every date and time item on every page shows the same
    // moment.
    Run(Engine& engine, const Template& report, PreparedReport& out, const Progress& progress)
        : engine(engine), tpl(report), out(out), progress(progress),
          started(QDateTime::currentDateTime())
    {
    }
    // The sources are destroyed first, so program cursors are back in place before the read-only
    // transaction, if one was opened, is committed.
    ~Run() override
    {
        sources.clear();
        if (readOnly) {
            try {
                readOnly->commit();
            } catch (...) {
                // Nothing was written; the destructor rolls back.
            }
        }
    }

    // A data set of the template's own: its rows, read again whenever the
    // values of its parameters change.
    class TemplateSource : public Source
    {
    public:
        // Calculated-field expressions are parsed here, so a bad one throws when the source is
        // first requested rather than on each row.
        TemplateSource(Run& run, const DataSetDef& def) : run_(run), def_(def)
        {
            for (const CalculatedFieldDef& c : def.calculatedFields)
                calculated_.push_back({c.name, Expression::parse(c.expression)});
        }
        QString name() const override { return def_.name; }
        // Answering needs the column list, which only exists after the statement has run, so the
        // rows are loaded first.
        bool knowsField(const QString& field) override
        {
            load();
            return columns_.contains(key(field));
        }
        bool hasRow() override
        {
            load();
            return index_ < rows_.size();
        }
        Row current() override
        {
            load();
            return index_ < rows_.size() ? rows_[index_] : Row();
        }
        void first() override
        {
            load();
            index_ = 0;
        }
        void next() override { ++index_; }
        bool eof() override
        {
            load();
            return index_ >= rows_.size();
        }
        int count(const std::function<bool(int)>&) override
        {
            load();
            return static_cast<int>(rows_.size());
        }
        // The column names without reading any rows: the statement is only prepared, its result
        // columns are listed, and then the calculated names are appended. Engine::fieldNames uses
        // this.
        QStringList columnNames()
        {
            QStringList names;
            db::Statement statement(run_.database(), run_.transaction());
            prepare(statement);
            for (int i = 0; i < statement.columnCount(); ++i)
                names.append(statement.column(i).name);
            for (const auto& c : calculated_)
                names.append(c.first);
            return names;
        }

    private:
        // Only SELECT statements are accepted; anything else throws once prepared, before it is
        // executed.
        void prepare(db::Statement& statement)
        {
            statement.setSql(def_.sql);
            statement.prepare();
            if (statement.type() != db::StatementType::Select)
                throw TemplateError(QStringLiteral("El conjunto de datos \"%1\" de la plantilla "
                                                   "sólo puede leer datos con una sentencia "
                                                   "SELECT.")
                                        .arg(def_.name));
        }

        // Each parameter starts from its stored value. A source of "DS.FIELD", or a bare "FIELD"
        // (read from the report's data set), replaces that value with the field's current value
        // unless the field is null. Reading another template data set may load it, so one data set
        // can follow the current row of another.
        QVariantMap parameterValues()
        {
            QVariantMap values;
            for (const ParameterDef& p : def_.parameters) {
                QVariant value = p.value;
                if (!p.source.isEmpty()) {
                    const qsizetype dot = p.source.indexOf(u'.');
                    const QString ds = dot < 0 ? QString() : p.source.left(dot);
                    const QString f = dot < 0 ? p.source : p.source.mid(dot + 1);
                    const QVariant found = run_.field(ds, f);
                    if (!found.isNull())
                        value = found;
                }
                values.insert(key(p.name), value);
            }
            return values;
        }

        // Runs the query again only when the parameter values differ from the last load. The same
        // values reuse the cached rows and keep the cursor where it is; changed values clear the
        // rows and restart at the first one.
        void load()
        {
            // If resolving the parameters reaches this same source again, for instance through a
            // parameter taken from one of its own fields, the nested load throws instead of
            // recursing forever.
            if (loading_)
                throw TemplateError(
                    QStringLiteral("Los parámetros del conjunto de datos \"%1\" dependen de él "
                                   "mismo.")
                        .arg(def_.name));
            loading_ = true;
            QVariantMap values;
            try {
                values = parameterValues();
            } catch (...) {
                // The flag is cleared on failure too, so a later load is not mistaken for
                // recursion.
                loading_ = false;
                throw;
            }
            loading_ = false;
            if (loaded_ && values == lastValues_)
                return;
            lastValues_ = values;
            rows_.clear();
            columns_.clear();
            index_ = 0;
            loaded_ = true;

            db::Statement statement(run_.database(), run_.transaction());
            prepare(statement);
            // Each SQL parameter takes the template parameter of the same name, ignoring case. A
            // name with no matching template parameter is bound to a null QVariant.
            for (const QString& name : statement.paramNames())
                statement.setParam(name, values.value(key(name)));
            statement.execute();
            const int n = statement.columnCount();
            for (int i = 0; i < n; ++i)
                columns_.append(key(statement.column(i).name));
            for (const auto& c : calculated_)
                columns_.append(key(c.first));
            // Statement columns are read by position, so columns_[i] is the key of column i;
            // calculated fields come after them and are filled per row by calculate.
            while (statement.fetch()) {
                Row row;
                for (int i = 0; i < n; ++i) {
                    const QVariant v = statement.value(i);
                    row.insert(columns_[i], {v, defaultText(v)});
                }
                calculate(row);
                rows_.push_back(std::move(row));
            }
            statement.close();
        }

        // Calculated fields see the row's own fields, then the other data sets.
        void calculate(Row& row)
        {
            // A scope over the row being built. An unqualified name is looked up in this row first
            // and otherwise goes through the Run, so it may reach the report's data set;
            // aggregates evaluate to null here.
            struct RowScope : Expression::Scope
            {
                Row& row;
                Run& run;
                RowScope(Row& r, Run& run) : row(r), run(run) {}
                QVariant field(const QString& ds, const QString& f) override
                {
                    if (ds.isEmpty()) {
                        auto it = row.constFind(key(f));
                        if (it != row.constEnd())
                            return it->value;
                    }
                    return run.field(ds, f);
                }
                QVariant aggregate(int) override { return {}; }
            } scope(row, run_);
            // Each result is inserted before the next one is evaluated, so a calculated field can
            // use the ones listed before it.
            for (const auto& c : calculated_) {
                const QVariant v = c.second.evaluate(scope);
                row.insert(key(c.first), {v, defaultText(v)});
            }
        }

        Run& run_;
        const DataSetDef& def_;
        std::vector<std::pair<QString, Expression>> calculated_;
        std::vector<Row> rows_;
        QStringList columns_;
        // Position in rows_. next only increments it, and hasRow and eof compare it with the row
        // count.
        size_t index_ = 0;
        QVariantMap lastValues_;
        bool loaded_ = false;
        bool loading_ = false;
    };

    // Template data sets need the engine's database; without one, any use of them throws.
    db::Database& database()
    {
        if (!engine.database_)
            throw TemplateError(QStringLiteral("No hay una base de datos para los conjuntos de "
                                               "datos de la plantilla."));
        return *engine.database_;
    }

    // One read-only transaction is opened on first use and shared by every template statement of
    // this run; ~Run commits it.
    db::Transaction& transaction()
    {
        if (!readOnly)
            readOnly =
                std::make_unique<db::Transaction>(database(), db::Transaction::Access::ReadOnly);
        return *readOnly;
    }

    // Sources are made once per name and cached by upper-cased name. A program data set registered
    // under the name wins over a template definition with the same name; an unknown name throws.
    Source* source(const QString& name)
    {
        auto it = sources.find(key(name));
        if (it != sources.end())
            return it->second.get();
        std::unique_ptr<Source> made;
        if (db::DataSet* ds = engine.dataSet(name))
            made = std::make_unique<ProgramSource>(name, *ds);
        else if (const DataSetDef* def = tpl.findDataSet(name))
            made = std::make_unique<TemplateSource>(*this, *def);
        else
            throw TemplateError(
                QStringLiteral("La plantilla usa el conjunto de datos \"%1\", que no existe.")
                    .arg(name));
        Source* raw = made.get();
        sources.emplace(key(name), std::move(made));
        return raw;
    }

    // The template may name its report data set by the name it was designed
    // with while the program hands over its own under another name.
    bool isReport(const QString& name) const
    {
        // With reportName "Invoices" and a template designed against "Sales", fields qualified
        // with either name, or with none, read the report's rows.
        return name.isEmpty() || (!reportName.isEmpty() && key(name) == key(reportName)) ||
               (report && !tpl.reportDataSet.isEmpty() && key(name) == key(tpl.reportDataSet));
    }

    // Report fields come from the Row copied at each step of the walk: the current row, or the
    // previous one while footers and summaries print. With no rows at all, a field the report
    // knows gives an empty Cell, so an empty report printed with printIfEmpty shows blanks.
    Cell cell(const QString& ds, const QString& f)
    {
        if (isReport(ds) && report) {
            const Row& row = usePrevious ? previous : current;
            auto it = row.constFind(key(f));
            if (it != row.constEnd())
                return *it;
            if (row.isEmpty() && report->knowsField(f))
                return {};
            unknownField(ds, f);
        }
        // An unqualified field with no report data set has nowhere to come from.
        if (ds.isEmpty())
            unknownField(ds, f);
        return source(ds)->field(f);
    }

    QVariant field(const QString& ds, const QString& f) override { return cell(ds, f).value; }
    // Aggregates only have values while emitItem evaluates an Expression item that has
    // accumulators. Elsewhere (group keys, parameters, calculated fields), and for an index past
    // the item's list, they are null.
    QVariant aggregate(int index) override
    {
        if (!aggregating || index >= int(aggregating->size()))
            return {};
        return (*aggregating)[static_cast<size_t>(index)].result();
    }

    // Each item's expression is parsed once and cached by the item's address, which stays valid
    // while tpl lives.
    const Expression& expression(const Item& item)
    {
        auto it = expressions.find(&item);
        if (it == expressions.end())
            it = expressions.emplace(&item, Expression::parse(item.expression)).first;
        return it->second;
    }

    // --- Layout -----------------------------------------------------------

    double bodyLimit() const
    {
        // The body ends where the page footers begin: with a printable height of 270 and footers
        // of 10 and 5, bands may reach 255.
        double footers = 0;
        for (const Band* b : pageFooters)
            footers += b->height;
        return tpl.page.printableHeight() - footers;
    }

    // bodyTop marks where body bands start on this page, so place and printGroupHeaders can tell
    // an empty body from a used one.
    void startPage()
    {
        out.addPage();
        pageOpen = true;
        ++pageNumber;
        y = 0;
        for (const Band* b : pageHeaders)
            draw(*b);
        if (pageNumber == 1)
            for (const Band* b : titles)
                draw(*b);
        for (const Band* b : columnHeaders)
            draw(*b);
        bodyTop = y;
    }

    // Footers are drawn at bodyLimit, so they sit at the bottom whatever the body used. The
    // finished page's count texts get the count so far before pageReady is called.
    void endPage()
    {
        if (!pageOpen)
            return;
        y = bodyLimit();
        for (const Band* b : pageFooters)
            draw(*b);
        pageOpen = false;
        updatePageCounts(out.pageCount() - 1);
        if (progress.pageReady)
            progress.pageReady(out, recordNumber);
    }

    // A band goes on a new page when it would pass bodyLimit, but only if something already sits
    // below bodyTop. A band taller than the whole body is drawn on the fresh page anyway rather
    // than breaking again and again. The 1e-9 allows for rounding in the summed heights.
    void place(const Band& band)
    {
        if (!pageOpen)
            startPage();
        else if (y + band.height > bodyLimit() + 1e-9 && y > bodyTop + 1e-9) {
            endPage();
            startPage();
        }
        draw(band);
    }

    // Item positions are relative to their band, shifted by the page margins and the current y. y
    // then moves down by the band's height, even if items reach past it.
    void draw(const Band& band)
    {
        const double ox = tpl.page.marginLeft;
        const double oy = tpl.page.marginTop + y;
        for (const Item& item : band.items)
            emitItem(item, ox, oy);
        y += band.height;
    }

    // Adds one primitive to the last page of out, which is the page that place opened or kept.
    void emitItem(const Item& item, double ox, double oy)
    {
        Primitive p;
        p.rect = QRectF(ox + item.left, oy + item.top, item.width, item.height);
        p.font = item.font;
        p.alignment = item.alignment;
        p.wordWrap = item.wordWrap;
        p.color = item.color;
        p.penWidth = item.penWidth;
        p.fillColor = item.fillColor;
        switch (item.kind) {
        case Item::Kind::Text:
            p.text = item.text;
            break;
        case Item::Kind::Field: {
            const Cell c = cell(item.dataSet, item.field);
            p.text = formatValue(c.value, item.format, c.text);
            break;
        }
        case Item::Kind::Expression: {
            // The item's accumulators are exposed to aggregate only during this evaluation, then
            // hidden again.
            auto acc = accumulators.find(&item);
            aggregating = acc == accumulators.end() ? nullptr : &acc->second;
            const QVariant v = expression(item).evaluate(*this);
            aggregating = nullptr;
            p.text = formatValue(v, item.format, QString());
            break;
        }
        case Item::Kind::System:
            p.text = systemText(item);
            break;
        case Item::Kind::Line:
            p.kind = Primitive::Kind::Line;
            break;
        case Item::Kind::Box:
            p.kind = Primitive::Kind::Box;
            break;
        case Item::Kind::Image:
            p.kind = Primitive::Kind::Image;
            p.image = item.image;
            break;
        }
        // The page count is not known yet. The primitive's page and its index (the size before the
        // push) are recorded, with the current page number for PageOfPages, so updatePageCounts
        // can rewrite the text.
        PreparedPage& page = out.page(out.pageCount() - 1);
        if (item.kind == Item::Kind::System && (item.systemValue == SystemValue::PageCount ||
                                                item.systemValue == SystemValue::PageOfPages))
            pageFixups.push_back(
                {out.pageCount() - 1, int(page.primitives.size()), item.systemValue, pageNumber});
        page.primitives.push_back(std::move(p));
    }

    // Dates and times come from the run's start, and an item's format replaces the default
    // pattern. PageCount and PageOfPages print the current page number as a placeholder until
    // their fixup runs.
    QString systemText(const Item& item)
    {
        switch (item.systemValue) {
        case SystemValue::Date:
            return started.toString(item.format.isEmpty() ? QStringLiteral("dd/MM/yyyy")
                                                          : item.format);
        case SystemValue::Time:
            return started.toString(item.format.isEmpty() ? QStringLiteral("hh:mm:ss")
                                                          : item.format);
        case SystemValue::DateTime:
            return started.toString(item.format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss")
                                                          : item.format);
        case SystemValue::PageNumber:
            return QString::number(pageNumber);
        case SystemValue::PageCount:
            return QString::number(pageNumber);
        case SystemValue::PageOfPages:
            return pageOfPages(pageNumber, pageNumber);
        case SystemValue::RecordNumber:
            return QString::number(recordNumber);
        case SystemValue::RecordCount:
            return QString::number(recordCount);
        case SystemValue::ReportTitle:
            return tpl.title;
        }
        return {};
    }

    // The text for PageOfPages, naming this page and the page total.
    static QString pageOfPages(int page, int pages)
    {
        return QStringLiteral("Página %1 de %2").arg(page).arg(pages);
    }

    // While the report grows, a finished page shows the count so far; the
    // last step sets every page's final count.
    void updatePageCounts(int fromPage = 0)
    {
        // Fixups are appended in page order, so walking them backward and stopping before fromPage
        // touches only pages at or after it. When page 3 ends, its PageOfPages reads 3 of 3; the
        // final call with 0 turns it into 3 of 5 if the report has 5 pages.
        for (auto f = pageFixups.rbegin(); f != pageFixups.rend() && f->page >= fromPage; ++f) {
            Primitive& p = out.page(f->page).primitives.at(static_cast<size_t>(f->primitive));
            p.text = f->kind == SystemValue::PageCount ? QString::number(pageNumber)
                                                       : pageOfPages(f->pageNumber, pageNumber);
        }
    }

    // --- Bands and rows ---------------------------------------------------

    void sortBands()
    {
        // Bands are sorted by kind, keeping template order within each kind. Group bands are
        // bucketed by group number, and the maps hold the groups in ascending number, outermost
        // first.
        for (const Band& b : tpl.bands) {
            switch (b.kind) {
            case Band::Kind::PageHeader:
                pageHeaders.push_back(&b);
                break;
            case Band::Kind::Title:
                titles.push_back(&b);
                break;
            case Band::Kind::ColumnHeader:
                columnHeaders.push_back(&b);
                break;
            case Band::Kind::GroupHeader:
                groupHeaders[b.group].push_back(&b);
                break;
            case Band::Kind::Detail:
                details.push_back(&b);
                break;
            case Band::Kind::GroupFooter:
                groupFooters[b.group].push_back(&b);
                break;
            case Band::Kind::Summary:
                summaries.push_back(&b);
                break;
            case Band::Kind::PageFooter:
                pageFooters.push_back(&b);
                break;
            }
        }
        // Each group takes its key from its first header with a non-empty group expression. A
        // group with no such header gets no key, so walkRows never compares it and never places
        // its header or footer bands.
        for (const auto& [group, bands] : groupHeaders)
            for (const Band* b : bands)
                if (!b->groupExpression.trimmed().isEmpty()) {
                    groupKeys.push_back({group, Expression::parse(b->groupExpression)});
                    break;
                }
        // Every band's expressions are checked before the first page.
        for (const Band& b : tpl.bands)
            for (const Item& item : b.items)
                if (item.kind == Item::Kind::Expression) {
                    // Items with aggregates get one accumulator per aggregate, of the kind the
                    // expression names, and remember their band for the reset and page-footer
                    // rules.
                    const Expression& e = expression(item);
                    if (e.aggregateCount() > 0) {
                        std::vector<Accumulator> accs(static_cast<size_t>(e.aggregateCount()));
                        for (int i = 0; i < e.aggregateCount(); ++i)
                            accs[static_cast<size_t>(i)].kind = e.aggregateKind(i);
                        accumulators.emplace(&item, std::move(accs));
                        aggregateOwner.emplace(&item, &b);
                    }
                }
    }

    // Clears the accumulators of group header and footer items whose group number is fromGroup or
    // higher, so a change in an outer group restarts the inner totals too. Totals in other bands
    // run over the whole report.
    void resetAggregates(int fromGroup)
    {
        for (auto& [item, accs] : accumulators) {
            const Band* b = aggregateOwner.at(item);
            const bool inGroup =
                b->kind == Band::Kind::GroupFooter || b->kind == Band::Kind::GroupHeader;
            if (inGroup && b->group >= fromGroup)
                for (Accumulator& a : accs)
                    a.reset();
        }
    }

    // The totals of a page footer take a row once its band is placed: a row
    // whose band opens the next page belongs to that page's footer.
    enum class Totals
    {
        All,
        PageFooters,
        Others
    };

    // Adds the current row to the selected accumulators; the second argument tells the accumulator
    // that the aggregate was written without an argument.
    void accumulate(Totals which = Totals::All)
    {
        for (auto& [item, accs] : accumulators) {
            const bool pageFooter = aggregateOwner.at(item)->kind == Band::Kind::PageFooter;
            if ((which == Totals::PageFooters && !pageFooter) ||
                (which == Totals::Others && pageFooter))
                continue;
            const Expression& e = expression(*item);
            for (int i = 0; i < e.aggregateCount(); ++i) {
                Accumulator& a = accs[static_cast<size_t>(i)];
                a.add(e.aggregateArgument(i, *this), !e.aggregateHasArgument(i));
            }
        }
    }

    // Prints footers from the innermost group out to index downTo with usePrevious set, so they
    // show the last row of the group that ended, not the row that broke it. With keys region then
    // city, a new city prints only the city footers; a new region prints the city footers, then
    // the region footers.
    void printGroupFooters(size_t downTo)
    {
        usePrevious = true;
        for (size_t i = groupKeys.size(); i-- > downTo;)
            for (const Band* b : groupFooters[groupKeys[i].first])
                place(*b);
        usePrevious = false;
    }

    // Resets the totals of group index from and the groups inside it, then prints headers from the
    // outermost to the innermost. A header asking for a new page ends the current one only if its
    // body is not empty; place then opens the next page.
    void printGroupHeaders(size_t from)
    {
        resetAggregates(from < groupKeys.size() ? groupKeys[from].first : 0);
        for (size_t i = from; i < groupKeys.size(); ++i)
            for (const Band* b : groupHeaders[groupKeys[i].first]) {
                if (b->startNewPage && pageOpen && y > bodyTop + 1e-9)
                    endPage();
                place(*b);
            }
    }

    bool cancelled() const { return progress.cancelled && progress.cancelled(); }

    // Walks the report's rows once. The first row counts as a change at group 0, so every header
    // prints. Later rows compare keys from the outermost group inward, and the first difference
    // decides which footers and headers print before the details.
    bool walkRows()
    {
        std::vector<QVariant> lastKeys;
        bool firstRow = true;
        report->first();
        while (!report->eof()) {
            current = report->current();
            ++recordNumber;
            std::vector<QVariant> keys;
            for (const auto& g : groupKeys)
                keys.push_back(g.second.evaluate(*this));
            // changed equal to groupKeys.size() means no group changed.
            size_t changed = groupKeys.size();
            if (firstRow)
                changed = 0;
            else
                for (size_t i = 0; i < keys.size(); ++i)
                    if (compareValues(keys[i], lastKeys[i]) != 0) {
                        changed = i;
                        break;
                    }
            if (!firstRow && changed < groupKeys.size())
                printGroupFooters(changed);
            if (changed < groupKeys.size())
                printGroupHeaders(changed);
            // Totals outside page footers take the row before its details print. Page-footer
            // totals wait until the first detail is placed, so a row whose detail starts a new
            // page counts on that page.
            accumulate(Totals::Others);
            if (details.empty())
                accumulate(Totals::PageFooters);
            for (size_t i = 0; i < details.size(); ++i) {
                place(*details[i]);
                if (i == 0)
                    accumulate(Totals::PageFooters);
            }
            lastKeys = std::move(keys);
            // The finished row becomes previous, for footers printed when the next row breaks a
            // group and for the summaries.
            previous = current;
            firstRow = false;
            // Cancellation is checked after each row, leaving a partial report that run does not
            // mark complete.
            if (cancelled())
                return false;
            report->next();
        }
        // Only a report that had rows closes its groups.
        if (!firstRow)
            printGroupFooters(0);
        return true;
    }

    // Fills out from scratch and marks it complete only after the last page ends. False means the
    // user cancelled; errors are thrown and leave out incomplete.
    bool run()
    {
        out.clear();
        out.setComplete(false);
        out.title = tpl.title;
        out.pageWidth = tpl.page.pageWidth();
        out.pageHeight = tpl.page.pageHeight();
        out.printerName = tpl.printerName;
        // At least one copy is printed.
        out.copies = qMax(1, tpl.copies);
        sortBands();

        // A report data set handed to the engine takes precedence over the one the template names.
        // Its name is its registered name, or else its object name, and it is owned outside the
        // source cache.
        if (engine.reportDataSet_) {
            reportName = engine.nameOf(engine.reportDataSet_);
            if (reportName.isEmpty())
                reportName = engine.reportDataSet_->objectName();
            ownReport = std::make_unique<ProgramSource>(reportName, *engine.reportDataSet_);
            report = ownReport.get();
        } else if (!tpl.reportDataSet.isEmpty()) {
            reportName = tpl.reportDataSet;
            report = source(reportName);
        }

        if (report) {
            // Counting reports each chunk it reads, and stops at a cancel, which comes back as -1.
            recordCount = report->count([this](int records) {
                if (progress.counting)
                    progress.counting(records);
                return !cancelled();
            });
            if (recordCount < 0)
                return false;
            // An empty result prints nothing unless the template asks for it; out is still marked
            // complete, with no pages.
            if (recordCount == 0 && !tpl.printIfEmpty) {
                out.setComplete(true);
                return true;
            }
            if (!walkRows())
                return false;
            usePrevious = true; // the summary sees the last row
        } else {
            // A report without a data set prints its detail once.
            recordNumber = recordCount = 1;
            // Every accumulator, page footers included, takes this single pass.
            accumulate();
            for (const Band* b : details)
                place(*b);
        }
        for (const Band* b : summaries)
            place(*b);
        // A report that placed nothing still gets one page with its headers and footers.
        if (!pageOpen && out.pageCount() == 0)
            startPage();
        endPage();
        // With the page total final, every PageCount and PageOfPages text is rewritten.
        updatePageCounts();
        out.setComplete(true);
        return true;
    }

    // Where a page-count text sits: the page index, the primitive's index on that page, which
    // value it shows, and the page number it was printed on.
    struct PageFixup
    {
        int page;
        int primitive;
        SystemValue kind;
        int pageNumber;
    };

    Engine& engine;
    const Template& tpl;
    PreparedReport& out;
    const Progress& progress;
    QDateTime started;
    std::unique_ptr<db::Transaction> readOnly;
    // Cache of sources by upper-cased name, for program and template data sets alike.
    std::map<QString, std::unique_ptr<Source>> sources;
    std::unique_ptr<Source> ownReport;
    Source* report = nullptr;
    QString reportName;
    // The report's row being printed and the one before it, both held as copies.
    Row current, previous;
    // Set while footers and summaries print, so report fields read previous.
    bool usePrevious = false;

    std::vector<const Band*> pageHeaders, titles, columnHeaders, details, summaries, pageFooters;
    std::map<int, std::vector<const Band*>> groupHeaders, groupFooters;
    std::vector<std::pair<int, Expression>> groupKeys;
    std::map<const Item*, Expression> expressions;
    std::map<const Item*, std::vector<Accumulator>> accumulators;
    std::map<const Item*, const Band*> aggregateOwner;
    // The accumulators of the Expression item being evaluated, or null.
    std::vector<Accumulator>* aggregating = nullptr;
    std::vector<PageFixup> pageFixups;

    bool pageOpen = false;
    // Vertical position within the printable area, measured from the top margin.
    double y = 0;
    double bodyTop = 0;
    int pageNumber = 0;
    int recordNumber = 0;
    int recordCount = 0;
};

Engine::Engine() = default;
Engine::~Engine() = default;

// Registers a data set under a name, replacing any entry with the same name ignoring case; a null
// data set only removes the name.
void Engine::addDataSet(const QString& name, db::DataSet* dataSet)
{
    removeDataSet(name);
    if (dataSet)
        dataSets_.append({name, dataSet});
}

void Engine::removeDataSet(const QString& name)
{
    dataSets_.removeIf(
        [&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void Engine::clearDataSets()
{
    dataSets_.clear();
}

// Registered names in registration order, skipping entries without a data set.
QStringList Engine::dataSetNames() const
{
    QStringList names;
    for (const auto& entry : dataSets_)
        if (entry.second)
            names.append(entry.first);
    return names;
}

// Case-insensitive lookup; the first match wins, and null means none.
db::DataSet* Engine::dataSet(const QString& name) const
{
    for (const auto& entry : dataSets_)
        if (entry.second && entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return nullptr;
}

// The name a data set was registered under, compared by pointer; empty when it is not registered.
QString Engine::nameOf(const db::DataSet* dataSet) const
{
    for (const auto& entry : dataSets_)
        if (entry.second == dataSet)
            return entry.first;
    return {};
}

// Each call uses a fresh Run, so nothing but the registered data sets carries over between
// preparations.
bool Engine::prepare(const Template& report, PreparedReport& into, const Progress& progress)
{
    Run run(*this, report, into, progress);
    return run.run();
}

PreparedReport Engine::prepare(const Template& report)
{
    PreparedReport result;
    prepare(report, result);
    return result;
}

// A registered program data set lists its own fields. A template data set is described through a
// throwaway Run, which prepares its SQL without reading rows and commits its transaction when it
// goes out of scope. An unknown name gives an empty list.
QStringList Engine::fieldNames(const Template& report, const QString& dataSetName)
{
    if (db::DataSet* ds = dataSet(dataSetName)) {
        QStringList names;
        for (db::Field* f : ds->fieldList())
            names.append(f->fieldName());
        return names;
    }
    const DataSetDef* def = report.findDataSet(dataSetName);
    if (!def)
        return {};
    PreparedReport unused;
    Progress none;
    Run run(*this, report, unused, none);
    return Run::TemplateSource(run, *def).columnNames();
}

// Empty when the expression parses; otherwise the message of the parse error.
QString Engine::checkExpression(const QString& expression)
{
    try {
        Expression::parse(expression);
        return {};
    } catch (const TemplateError& error) {
        return error.message();
    }
}

} // namespace report
