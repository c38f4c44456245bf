/*
 * Builds a filter for the rows of a grid's query and keeps it as displayed lines and matching SQL
 * lines in composicion_. The user picks a column from the left list, types a value on the page for
 * its type and adds it. The four lists lineas_, titulos_, campos_ and origenes_ share one index,
 * and the list's rows follow that index. The name box and CargarFiltro read saved filters from
 * FILTROSBUSQUEDAS. Guardar inserts a new filter or changes the loaded one, first comparing the
 * stored FECHAMODIFICACION with the stamp read at load. FiltrarRejilla runs the dialog, rebuilds
 * the grid's query with the accepted lines and hands them back through its reference arguments.
 */
#include "DialogoFiltrar.h"

#include "EjecucionDialogos.h"
#include "InsertarFiltro.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <data/ModuloDatos.h>
#include <db/DatabaseError.h>
#include <db/Latin1.h>
#include <db/RecordChangedError.h>
#include <db/StatementHelpers.h>
#include <kvControles.h>
#include <kvDBDateTimePicker.h>
#include <kvDBEditLookupSrc.h>
#include <kvDBGrid.h>
#include <kvIBDataSet.h>
#include <kvIBQuery.h>
#include <messages/Excepciones.h>
#include <messages/Guardia.h>
#include <messages/Mensajes.h>
#include <messages/TratamientoErrores.h>
#include <screen/ScreenFit.h>
#include <startup/ValoresSesion.h>

namespace {

// Tabs and blank lines put in front of the notices shown from this file.
const QString kAvisoPrevio = QStringLiteral("\t\n\t\n");
// Text of the RecordChangedError thrown when the stored filter row differs from the one loaded, or
// is gone.
const QString kTextoFiltroCambiado =
    QStringLiteral("El filtro ya no está como se cargó: otro usuario lo ha modificado o borrado.");
// The saved filters of one list that the user may see, by name: the name
// twice (code and name of the search window), then the rest of the row.
const QStringList kSqlNombresFiltro{
    QStringLiteral("SELECT NOMBREFILTRO, NOMBREFILTRO AS NOMBRE, CAMPOSORDENACION, "
                   "CAMPOSSELECCIONADOS, CLAUSULAWHERE, COLUMNASGRIDVISUALIZAR, FECHAALTA, "
                   "FECHAMODIFICACION, FILTRODEFECTO, IDFILTROSBUSQUEDAS, NOMBREQUERY, "
                   "OBSERVACIONES, PRIVADO, USUARIOALTA, USUARIOMODIFICACION"),
    QStringLiteral("FROM FILTROSBUSQUEDAS"),
    QStringLiteral("WHERE (NombreQuery = :ParNombreQuery) And ( (Privado = 0) Or ( (Privado = 1) "
                   "And (UsuarioAlta = :ParUsuarioAlta) ) )"),
    QStringLiteral("ORDER BY NOMBREFILTRO")};
// A field whose tag equals this value is left out of the column list in LlenarCampos, so no filter
// can be built on it.
constexpr int kTagSinFiltro = 777;

// Indexes into the Paginas stack. They must follow the order of the addWidget calls in
// CrearControles, with the empty page at 0.
enum PaginaValor
{
    PaginaNinguna,
    PaginaTexto,
    PaginaNumeros,
    PaginaFechas,
    PaginaLogico
};

// Maps a field's storage type onto the value kind that picks the page in AbrirPagina and is passed
// with each value added. Any type not listed gives Otro, which hides every page.
TTipoValorFiltro tipoDe(db::FieldType t)
{
    switch (t) {
    case db::FieldType::String:
    case db::FieldType::Memo:
        return TTipoValorFiltro::Texto;
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::Int64:
    case db::FieldType::Double:
        return TTipoValorFiltro::Numero;
    case db::FieldType::DateTime:
        return TTipoValorFiltro::Fecha;
    case db::FieldType::Boolean:
        return TTipoValorFiltro::Logico;
    default:
        return TTipoValorFiltro::Otro;
    }
}

// A number as the bound boxes show it: "," for the decimals whatever the
// locale, so that NormalizarNumero reads it the same everywhere.
QString textoNumero(const QVariant& v)
{
    // A null value shows as "0", so both range boxes always start with a number.
    if (v.isNull())
        return QStringLiteral("0");
    // Fifteen significant digits in 'g' form, then the point becomes a comma. For example, 2.5
    // gives "2,5", and 1e20 gives "1e+20", which the mask in CrearPaginaNumeros accepts.
    QString t = QString::number(v.toDouble(), 'g', 15);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The bound boxes: "." and "," both enter the decimal comma, and only one.
class TEditNumero : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // A point or comma typed adds a comma only when the text has none yet; otherwise the key is
    // swallowed. For example, typing 3 . 5 . gives "3,5".
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->text() == QLatin1String(".") || e->text() == QLatin1String(",")) {
            if (!text().contains(QLatin1Char(',')))
                insert(QStringLiteral(","));
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

// The default expert-mode editor. It shows the SQL lines joined by newlines. On OK it returns the
// text split into lines with blank and whitespace-only lines dropped, so "A = 1\n\n  \nB = 2"
// gives two lines. Cancel gives nullopt.
std::optional<QStringList> editarEnMemo(const QStringList& lineas)
{
    QDialog d;
    d.setWindowTitle(QStringLiteral("Modifique la Claúsula \"Where\""));
    auto* caja = new QVBoxLayout(&d);
    auto* memo = new QPlainTextEdit(&d);
    memo->setPlainText(lineas.join(QLatin1Char('\n')));
    caja->addWidget(memo);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    caja->addWidget(botones);
    d.resize(700, 300);
    if (EjecutarDialogo(d) != QDialog::Accepted)
        return std::nullopt;
    QStringList r = memo->toPlainText().split(QLatin1Char('\n'));
    r.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    return r;
}

} // namespace

// A static std::function, so whatever is assigned to it before ModoExperto runs is what edits the
// SQL lines.
std::function<std::optional<QStringList>(const QStringList&)> TFormDialogoFiltrar::EditarTexto =
    editarEnMemo;

// The controls are created first because LlenarCampos fills them. The title keeps the query's name
// without its first and last characters, so "qClientes" gives "Clientes.".
TFormDialogoFiltrar::TFormDialogoFiltrar(TkvDBGrid& rejilla, QWidget* parent)
    : QDialog(parent), rejilla_(rejilla)
{
    CrearControles();
    LlenarCampos();
    const QString nombre = NombreQuery();
    setWindowTitle(QStringLiteral("Filtrar Información de: ") + nombre.mid(1, nombre.size() - 2) +
                   QStringLiteral("s."));
}

TFormDialogoFiltrar::~TFormDialogoFiltrar() = default;

// The grid dataset's object name, empty when the grid has none. It is used in the title, as the
// saved-filter lookup parameter and to check that a loaded filter belongs to this list.
QString TFormDialogoFiltrar::NombreQuery() const
{
    return rejilla_.DataSet() ? rejilla_.DataSet()->objectName() : QString();
}

void TFormDialogoFiltrar::CrearControles()
{
    // The column list spans rows 1 to 3 on the left. The right side holds the chosen field, the
    // value pages, the apply button and the filter lines. Rows 4 and 5 span both columns.
    auto* todo = new QGridLayout(this);
    todo->addWidget(new QLabel(QStringLiteral("Campos Disponibles"), this), 0, 0);
    ListaCampos = new QListWidget(this);
    todo->addWidget(ListaCampos, 1, 0, 3, 1);
    // Selecting a row in the column list picks that column and opens its value page.
    connect(ListaCampos, &QListWidget::currentRowChanged, this,
            [this](int fila) { Proteger([&] { ElegirCampo(fila); }); });

    auto* derecha = new QVBoxLayout;
    derecha->addWidget(new QLabel(QStringLiteral("Campo seleccionado"), this));
    EditCampoSeleccionado = new QLineEdit(this);
    EditCampoSeleccionado->setReadOnly(true);
    EditCampoSeleccionado->setEnabled(false);
    derecha->addWidget(EditCampoSeleccionado);
    Paginas = new QStackedWidget(this);
    // The empty page must be added first so that it lands at index PaginaNinguna.
    Paginas->addWidget(new QWidget(Paginas));
    Paginas->addWidget(CrearPaginaTexto());
    Paginas->addWidget(CrearPaginaNumeros());
    Paginas->addWidget(CrearPaginaFechas());
    Paginas->addWidget(CrearPaginaLogico());
    derecha->addWidget(Paginas);
    auto* aplicar = new QPushButton(QStringLiteral("Aplicar Campo Seleccionado al Filtro"), this);
    ConectarProtegido(aplicar, &QPushButton::clicked, this, [this] { AnadirAlFiltro(); });
    derecha->addWidget(aplicar);
    todo->addLayout(derecha, 1, 1);

    todo->addWidget(new QLabel(QStringLiteral("Líneas del Filtro Actual"), this), 2, 1);
    ListaFiltro = new QListWidget(this);
    ListaFiltro->setToolTip(QStringLiteral("Composición del Filtro Actual"));
    todo->addWidget(ListaFiltro, 3, 1);
    // A double click removes the current line only after the user confirms.
    connect(ListaFiltro, &QListWidget::itemDoubleClicked, this, [this] {
        Proteger([this] {
            if (ConfirmarProceso(QStringLiteral("Confirmación"),
                                 QStringLiteral("\n\r    ¿Desea Borrar este Filtro?")))
                BorrarCampo(ListaFiltro->currentRow());
        });
    });

    auto* botones = new QHBoxLayout;
    // Creates a button, connects its click through ConectarProtegido and places it in the lower
    // button row.
    const auto boton = [&](const QString& texto, auto accion) {
        auto* b = new QPushButton(texto, this);
        ConectarProtegido(b, &QPushButton::clicked, this, accion);
        botones->addWidget(b);
        return b;
    };
    boton(QStringLiteral("Borrar Campo del Filtro Seleccionado"),
          [this] { BorrarCampo(ListaFiltro->currentRow()); });
    boton(QStringLiteral("Borrar Todo el Filtro"), [this] { BorrarTodo(); });
    boton(QStringLiteral("Modo Experto"), [this] { ModoExperto(); });
    todo->addLayout(botones, 4, 0, 1, 2);

    auto* guardado = new QHBoxLayout;
    guardado->addWidget(new QLabel(QStringLiteral("Filtro Actual: "), this));
    // The name box is a lookup over kSqlNombresFiltro. Its two parameters are filled on every
    // focus-in by eventFilter, through PrepararBusquedaFiltros.
    EditNombreFiltro = new TkvDBEditLookup(this);
    EditNombreFiltro->setObjectName(QStringLiteral("EditNombreFiltro"));
    EditNombreFiltro->setMaxLength(50);
    EditNombreFiltro->installEventFilter(this);
    // The database is set only when the data module exists.
    if (ExisteDatos())
        EditNombreFiltro->setDataBase(Datos().tFiltrosBusquedas->database());
    EditNombreFiltro->setSQL(kSqlNombresFiltro);
    EditNombreFiltro->setFormatoCampos({QStringLiteral("NOMBREFILTRO@35@Filtro")});
    EditNombreFiltro->setAutoScan(false);
    EditNombreFiltro->setOpcionesBusqueda({});
    EditNombreFiltro->setVentana_Scan_Grande(false);
    EditNombreFiltro->ParametrosSQL().Add(QStringLiteral("ParNombreQuery"));
    EditNombreFiltro->ParametrosSQL().Add(QStringLiteral("ParUsuarioAlta"));
    // Confirming a name in the box loads the saved filter it matches, through FiltroElegido.
    ConectarProtegido(EditNombreFiltro, &TkvDBEditLookup::OnConfirmarCambios, this,
                      [this] { FiltroElegido(); });
    guardado->addWidget(EditNombreFiltro);
    auto* seleccionar = new QPushButton(QStringLiteral("Seleccionar &Filtro"), this);
    seleccionar->setToolTip(QStringLiteral("Recuperar Filtro Almacenado"));
    ConectarProtegido(seleccionar, &QPushButton::clicked, this,
                      [this] { SeleccionarFiltroGuardado(); });
    guardado->addWidget(seleccionar);
    BotonGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    BotonGuardar->setToolTip(QStringLiteral("Almacena las modificaciones del filtro"));
    // A shortcut leaves the focus in the name box: a name typed there is
    // first what leaving it makes of it (a saved one is loaded).
    ConectarProtegido(BotonGuardar, &QPushButton::clicked, this, [this] {
        EditNombreFiltro->ConfirmarPendiente();
        Guardar();
    });
    guardado->addWidget(BotonGuardar);
    guardado->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    // As with Guardar, a name still being typed is confirmed before accept, so done() checks the
    // composition it may have loaded.
    ConectarProtegido(BotonAceptar, &QPushButton::clicked, this, [this] {
        EditNombreFiltro->ConfirmarPendiente();
        accept();
    });
    // Cancel goes through done(), which also drops any pending edit of the filters table.
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    guardado->addWidget(BotonAceptar);
    guardado->addWidget(BotonCancelar);
    todo->addLayout(guardado, 5, 0, 1, 2);
    // Enter does what each box is for, once: never also the first button's click.
    SinBotonPorDefecto(*this);
    screen::resizeToFit(*this, {900, 560});
}

// Return in the text box adds the value straight to the filter. The Igual button starts checked,
// so a value is added as equal unless Distinto is chosen.
QWidget* TFormDialogoFiltrar::CrearPaginaTexto()
{
    auto* p = new QWidget(Paginas);
    auto* caja = new QVBoxLayout(p);
    caja->addWidget(new QLabel(QStringLiteral("Información a Buscar"), p));
    EditTexto = new QLineEdit(p);
    EditTexto->installEventFilter(this);
    connect(EditTexto, &QLineEdit::returnPressed, this,
            [this] { Proteger([this] { AnadirAlFiltro(); }); });
    BorradorTexto = ConBorrador(*caja, *EditTexto);
    RadioIgual = new QRadioButton(QStringLiteral("Igual"), p);
    RadioDistinto = new QRadioButton(QStringLiteral("Distinto"), p);
    RadioIgual->setChecked(true);
    caja->addWidget(RadioIgual);
    caja->addWidget(RadioDistinto);
    auto* comodines = new QGroupBox(QStringLiteral("Comodines:"), p);
    comodines->setToolTip(QStringLiteral("Ejemplos: Madri* , 01?00??"));
    auto* c = new QVBoxLayout(comodines);
    c->addWidget(new QLabel(QStringLiteral("* Cualquier Letra"), comodines));
    c->addWidget(new QLabel(QStringLiteral("? Una Letra"), comodines));
    caja->addWidget(comodines);
    return p;
}

// Places the edit and a clear button in one row. The button never takes the focus, and after
// clearing it gives the focus back to the edit. The edit is the connection's context, so the
// lambda's reference to it is not used after the edit is destroyed.
QToolButton* TFormDialogoFiltrar::ConBorrador(QBoxLayout& caja, QLineEdit& edit)
{
    auto* fila = new QHBoxLayout;
    fila->addWidget(&edit, 1);
    auto* b = new QToolButton(edit.parentWidget());
    b->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    b->setToolTip(QStringLiteral("Borrar"));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, &edit, [&edit] {
        edit.clear();
        edit.setFocus();
    });
    fila->addWidget(b);
    caja.addLayout(fila);
    return b;
}

QWidget* TFormDialogoFiltrar::CrearPaginaNumeros()
{
    auto* p = new QWidget(Paginas);
    auto* caja = new QVBoxLayout(p);
    // The mask allows an optional leading "(" or "-", digits and points, an optional comma with
    // decimals, an optional exponent of up to three digits and an optional ")". So "-1.234,5",
    // "(12)" and "1,5e3" pass, while "1,2,3" does not.
    static const QRegularExpression mascara(
        QStringLiteral("^(\\(|-)?[0-9.]*(,[0-9]*)?([eE][+-]?[0-9]{0,3})?\\)?$"));
    const auto caja_numero = [&](const QString& etiqueta) {
        caja->addWidget(new QLabel(etiqueta, p));
        auto* e = new TEditNumero(p);
        e->setValidator(new QRegularExpressionValidator(mascara, e));
        e->installEventFilter(this);
        return e;
    };
    EditDesde = caja_numero(QStringLiteral("Desde Valor:"));
    BorradorDesde = ConBorrador(*caja, *EditDesde);
    EditHasta = caja_numero(QStringLiteral("Hasta Valor:"));
    BorradorHasta = ConBorrador(*caja, *EditHasta);
    // Return in "Desde Valor:" moves to "Hasta Valor:". Return there adds the range.
    connect(EditDesde, &QLineEdit::returnPressed, this, [this] { EditHasta->setFocus(); });
    connect(EditHasta, &QLineEdit::returnPressed, this,
            [this] { Proteger([this] { AnadirAlFiltro(); }); });
    caja->addStretch();
    return p;
}

QWidget* TFormDialogoFiltrar::CrearPaginaFechas()
{
    auto* p = new QWidget(Paginas);
    auto* caja = new QVBoxLayout(p);
    caja->addWidget(new QLabel(QStringLiteral("Desde Fecha:"), p));
    FechaDesde = CrearFecha(*p, "FechaDesde");
    caja->addWidget(FechaDesde);
    caja->addWidget(new QLabel(QStringLiteral("Hasta Fecha:"), p));
    FechaHasta = CrearFecha(*p, "FechaHasta");
    caja->addWidget(FechaHasta);
    caja->addStretch();
    return p;
}

// The program's date picker, as the entry sheet places it: a date is typed
// whole and Tab leaves the box.
TkvDBDateTimePicker* TFormDialogoFiltrar::CrearFecha(QWidget& pagina, const char* nombre)
{
    auto* fecha = new TkvDBDateTimePicker(&pagina);
    fecha->setObjectName(QLatin1String(nombre));
    fecha->setEpoch(1950);
    fecha->installEventFilter(this);
    return fecha;
}

QWidget* TFormDialogoFiltrar::CrearPaginaLogico()
{
    auto* p = new QWidget(Paginas);
    auto* caja = new QVBoxLayout(p);
    caja->addWidget(new QLabel(QStringLiteral("Lógico"), p));
    ComboLogico = new QComboBox(p);
    // These texts are what AnadirAlFiltro passes as the logical value. Index 0, "1", is the one
    // AbrirPagina selects.
    ComboLogico->addItems({QStringLiteral("1"), QStringLiteral("0")});
    ComboLogico->installEventFilter(this);
    caja->addWidget(ComboLogico);
    caja->addStretch();
    return p;
}

// Column lines come from the grid's initial columns, or from its selected ones when it has none.
// Element 0 of a line is the field name and element 2 its title. The origin stays empty for
// calculated fields and for fields missing from the dataset, and ElegirCampo refuses those.
void TFormDialogoFiltrar::LlenarCampos()
{
    db::DataSet* datos = rejilla_.DataSet();
    lineas_ =
        rejilla_.ColumnasIniciales().isEmpty() ? rejilla_.Selected() : rejilla_.ColumnasIniciales();
    // Table aliases are read only from a query's SQL, so that ColumnaSql can qualify each field's
    // origin with them.
    const QHash<QString, QString> alias = qobject_cast<db::Query*>(datos)
                                              ? AliasTablas(static_cast<db::Query*>(datos)->sql())
                                              : QHash<QString, QString>();
    QStringList lineas;
    for (const QString& l : lineas_) {
        const QString campo = ElementoColumna(l, 0);
        db::Field* f = datos ? datos->findField(campo) : nullptr;
        if (f && f->tag() == kTagSinFiltro)
            continue;
        lineas << l;
        titulos_ << ElementoColumna(l, 2);
        campos_ << campo;
        origenes_ << (f && !f->isCalculated() ? ColumnaSql(f->origin(), alias) : QString());
    }
    lineas_ = lineas;
    // Signals are blocked so that filling and clearing the list do not run ElegirCampo and its
    // warning.
    const QSignalBlocker bloqueo(ListaCampos);
    ListaCampos->addItems(titulos_);
    ListaCampos->setCurrentRow(-1);
    // The grid's current column is preselected only when it has a label and appears in the list.
    // Its origin is not checked here; FiltrarRejilla checks it before the dialog is built.
    db::Field* actual = rejilla_.CampoActual();
    if (!actual || actual->displayLabel().isEmpty())
        return;
    const int indice = static_cast<int>(campos_.indexOf(actual->fieldName()));
    if (indice < 0)
        return;
    ListaCampos->setCurrentRow(indice);
    elegido_ = indice;
    EditCampoSeleccionado->setText(titulos_[indice]);
    EditCampoSeleccionado->setEnabled(true);
    AbrirPagina(*actual);
}

QStringList TFormDialogoFiltrar::ColumnasDisponibles() const
{
    return lineas_;
}

// Loads the caller's displayed lines and SQL lines into the composition and shows them.
void TFormDialogoFiltrar::Asignar(const QStringList& lineasFiltro, const QStringList& lineasSql)
{
    composicion_.Asignar(lineasFiltro, lineasSql);
    Refrescar();
}

void TFormDialogoFiltrar::Refrescar()
{
    ListaFiltro->clear();
    ListaFiltro->addItems(composicion_.LineasFiltro());
}

void TFormDialogoFiltrar::OcultarPaginas()
{
    Paginas->setCurrentIndex(PaginaNinguna);
}

// tipo_ is kept for AnadirAlFiltro. The field's value is read only from an open, non-empty
// dataset. Otherwise the text box is empty, both numbers are "0", both dates are today at midnight
// and the logical value is "1".
void TFormDialogoFiltrar::AbrirPagina(db::Field& campo)
{
    tipo_ = tipoDe(campo.dataType());
    const QVariant v =
        campo.dataSet().isActive() && !campo.dataSet().isEmpty() ? campo.value() : QVariant();
    switch (tipo_) {
    case TTipoValorFiltro::Texto:
        EditTexto->setText(v.isNull() ? QString() : campo.asString());
        Paginas->setCurrentIndex(PaginaTexto);
        break;
    case TTipoValorFiltro::Numero:
        EditDesde->setText(textoNumero(v));
        EditHasta->setText(textoNumero(v));
        Paginas->setCurrentIndex(PaginaNumeros);
        break;
    case TTipoValorFiltro::Fecha: {
        const QDateTime d =
            v.isNull() ? QDateTime(QDate::currentDate(), QTime(0, 0)) : v.toDateTime();
        FechaDesde->setDateTime(d);
        FechaHasta->setDateTime(d);
        Paginas->setCurrentIndex(PaginaFechas);
        break;
    }
    case TTipoValorFiltro::Logico:
        ComboLogico->setCurrentIndex(0);
        Paginas->setCurrentIndex(PaginaLogico);
        break;
    case TTipoValorFiltro::Otro:
        OcultarPaginas();
        break;
    }
}

// An index out of range returns false. A column without an origin clears the selection, hides the
// pages, warns and returns false. Setting the row is done with signals blocked, because
// setCurrentRow would otherwise run this method again.
bool TFormDialogoFiltrar::ElegirCampo(int indice)
{
    if (indice < 0 || indice >= titulos_.size())
        return false;
    if (origenes_[indice].isEmpty()) {
        elegido_ = -1;
        {
            const QSignalBlocker bloqueo(ListaCampos);
            ListaCampos->setCurrentRow(-1);
        }
        OcultarPaginas();
        MensajeAvisoTitulo(kAvisoPrevio + QStringLiteral("Campo no Válido"),
                           QStringLiteral("No se puede Filtrar por el campo: ") + campos_[indice]);
        return false;
    }
    elegido_ = indice;
    if (ListaCampos->currentRow() != indice) {
        const QSignalBlocker bloqueo(ListaCampos);
        ListaCampos->setCurrentRow(indice);
    }
    EditCampoSeleccionado->setText(titulos_[indice]);
    EditCampoSeleccionado->setEnabled(true);
    // Also moves the grid's current column to the chosen one.
    rejilla_.setCampoActual(campos_[indice]);
    db::Field* f = rejilla_.DataSet()->findField(campos_[indice]);
    if (f)
        AbrirPagina(*f);
    return true;
}

// Does nothing when no column is chosen, or when a date range is chosen and a date cannot be read.
// Every page's value is copied, with tipo_ alongside. Afterwards the choice is cleared, so the
// next value needs a new pick.
void TFormDialogoFiltrar::AnadirAlFiltro()
{
    if (elegido_ < 0)
        return;
    if (tipo_ == TTipoValorFiltro::Fecha && !LeerFechas())
        return;
    TValorFiltro v;
    v.tipo = tipo_;
    v.texto = EditTexto->text();
    v.distinto = RadioDistinto->isChecked();
    v.desde = EditDesde->text();
    v.hasta = EditHasta->text();
    v.fechaDesde = FechaDesde->date();
    v.fechaHasta = FechaHasta->date();
    v.logico = ComboLogico->currentText();
    composicion_.Anadir(origenes_[elegido_], titulos_[elegido_], v);
    Refrescar();
    elegido_ = -1;
    {
        const QSignalBlocker bloqueo(ListaCampos);
        ListaCampos->setCurrentRow(-1);
    }
    OcultarPaginas();
    EditCampoSeleccionado->clear();
    EditCampoSeleccionado->setEnabled(false);
}

// A negative index, meaning no current line, changes nothing.
void TFormDialogoFiltrar::BorrarCampo(int indice)
{
    if (indice < 0)
        return;
    composicion_.Borrar(indice);
    Refrescar();
}

void TFormDialogoFiltrar::BorrarTodo()
{
    composicion_.BorrarTodo();
    Refrescar();
}

// Cancelling the editor, or a grid that is not a query, leaves everything as it was. The edited
// conditions are translated with the aliases of the query's SQL minus its filter lines, and
// checked against that statement's columns. Only the SQL lines are replaced; the displayed lines
// stay.
void TFormDialogoFiltrar::ModoExperto()
{
    const std::optional<QStringList> texto = EditarTexto(composicion_.LineasSql());
    if (!texto)
        return;
    auto* q = qobject_cast<db::Query*>(rejilla_.DataSet());
    if (!q)
        return;
    QStringList base = q->sql();
    QuitarLineasFiltro(base);
    const QStringList lineas = TraducirCondiciones(*texto, AliasTablas(base));
    ComprobarCondicion(lineas, ColumnasDeSentencia(*q->database(), base));
    composicion_.Asignar(composicion_.LineasFiltro(), lineas);
    Refrescar();
}

// A value the database cannot hold is refused here, by the column's title
// and the character as typed, before the list's query is touched.
bool TFormDialogoFiltrar::ValoresGuardables() const
{
    // The column that holds the bad character is mapped back to its title through its index in
    // origenes_. When no column is named, the notice points at the filter lines as a whole.
    const std::optional<TCaracterNoGuardable> malo =
        CaracterNoGuardable(composicion_.LineasSql(), origenes_);
    if (!malo)
        return true;
    const qsizetype i = malo->columna.isEmpty() ? -1 : origenes_.indexOf(malo->columna);
    const QString campo = i >= 0 ? titulos_[i] : QStringLiteral("Líneas del Filtro Actual");
    MensajeAviso(kAvisoPrevio + db::nonLatin1Message(campo, malo->caracter));
    return false;
}

void TFormDialogoFiltrar::done(int resultado)
{
    // The builder stays open, with what it holds, to mend the value.
    if (resultado == QDialog::Accepted && !ValoresGuardables())
        return;
    // On every close, any edit of the filters table still pending is cancelled, so no half-written
    // row is left behind.
    if (ExisteDatos() && Datos().tFiltrosBusquedas->isEditing())
        Datos().tFiltrosBusquedas->cancel();
    QDialog::done(resultado);
}

bool TFormDialogoFiltrar::eventFilter(QObject* objeto, QEvent* evento)
{
    // The lookup's parameters are refreshed each time the name box gets the focus.
    if (objeto == EditNombreFiltro && evento->type() == QEvent::FocusIn)
        PrepararBusquedaFiltros();
    // Enter in a date picker is handled by FechaIntro and consumed, so the dialog never receives
    // it.
    if ((objeto == FechaDesde || objeto == FechaHasta) && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            FechaIntro(*static_cast<TkvDBDateTimePicker*>(objeto));
            return true;
        }
    }
    // Escape in any box this dialog filters closes the dialog as rejected.
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// "Desde Fecha:" goes on to "Hasta Fecha:"; there the range is added. A text
// the picker refuses keeps the focus in its box, to be typed again.
void TFormDialogoFiltrar::FechaIntro(TkvDBDateTimePicker& fecha)
{
    if (!fecha.AplicarTexto())
        return;
    if (&fecha == FechaDesde)
        FechaHasta->setFocus(Qt::TabFocusReason);
    else
        Proteger([this] { AnadirAlFiltro(); });
}

// A range is added only from dates the pickers have read; a refused one gets
// the focus back, also one refused as the click took the focus from it.
bool TFormDialogoFiltrar::LeerFechas()
{
    // The start date is checked first. The first picker that fails gets the focus and stops the
    // add.
    for (TkvDBDateTimePicker* fecha : {FechaDesde, FechaHasta}) {
        if (fecha->TextoRechazado() || !fecha->AplicarTexto()) {
            fecha->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

void TFormDialogoFiltrar::PrepararBusquedaFiltros()
{
    // Binds the lookup's SQL to this list's filters that are public or belong to the session's
    // user.
    EditNombreFiltro->ParamByName(QStringLiteral("ParNombreQuery")).valor = NombreQuery();
    EditNombreFiltro->ParamByName(QStringLiteral("ParUsuarioAlta")).valor = Sesion().NombreUsuario;
}

void TFormDialogoFiltrar::SeleccionarFiltroGuardado()
{
    PrepararBusquedaFiltros();
    EditNombreFiltro->setFocus();
    EditNombreFiltro->AbrirVentanaBusqueda(0);
}

void TFormDialogoFiltrar::FiltroElegido()
{
    // The id is read only from an open, non-empty result. A null id loads nothing.
    const TkvRxMemoryData* fila = EditNombreFiltro->DataSetResultado();
    const db::Field* id = fila && fila->isActive() && !fila->isEmpty()
                              ? fila->findField(QStringLiteral("IDFILTROSBUSQUEDAS"))
                              : nullptr;
    if (id && !id->isNull())
        CargarFiltro(id->asInteger());
}

void TFormDialogoFiltrar::CargarFiltro(int id)
{
    // Set first, so that if the load stops early the next save inserts a new filter.
    FiltroNuevo = true;
    const std::optional<QVariantList> fila = db::row(
        *Datos().tFiltrosBusquedas->database(),
        QStringLiteral("SELECT NOMBREFILTRO, NOMBREQUERY, COLUMNASGRIDVISUALIZAR, "
                       "CAMPOSSELECCIONADOS, CLAUSULAWHERE, CAMPOSORDENACION, "
                       "FECHAMODIFICACION FROM "
                       "FILTROSBUSQUEDAS WHERE IDFILTROSBUSQUEDAS = :Id And ( (Privado = 0) Or "
                       "( (Privado = 1) And (UsuarioAlta = :ParUsuarioAlta) ) )"),
        {{QStringLiteral("Id"), id}, {QStringLiteral("ParUsuarioAlta"), Sesion().NombreUsuario}});
    // The row is read again under the visibility rule. A missing row, or one saved for another
    // query, leaves the composition untouched and turns the button back to "Guardar". Columns: 0
    // name, 1 query, 2 grid columns, 3 displayed lines, 4 where clause, 5 order, 6 stamp.
    if (!fila || (*fila)[1].toString() != NombreQuery()) {
        Presentador().Mensaje(QStringLiteral("El formato no era el esperado"));
        BotonGuardar->setText(QStringLiteral("Guardar"));
        return;
    }
    EditNombreFiltro->setText((*fila)[0].toString());
    ColumnasFiltro = PartirLineas((*fila)[2].toString());
    QStringList sql = PartirLineas((*fila)[4].toString());
    // Stored conditions are translated with the aliases of the grid's current SQL.
    if (auto* q = qobject_cast<db::Query*>(rejilla_.DataSet()))
        sql = TraducirCondiciones(sql, AliasTablas(q->sql()));
    composicion_.Asignar(PartirLineas((*fila)[3].toString()), sql);
    Refrescar();
    OrdenFiltro = PartirLineas((*fila)[5].toString());
    IdFiltroCargado = id;
    // Kept so that ComprobarSello can later tell whether another user changed the row.
    selloCargado_ = (*fila)[6];
    TkvIBDataSet& t = *Datos().tFiltrosBusquedas;
    if (t.isActive())
        t.refresh();
    else
        t.open();
    // The filter becomes a change of the stored row, with the button showing "Cambiar", only when
    // the table can be positioned on it.
    if (t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), id)) {
        FiltroNuevo = false;
        BotonGuardar->setText(QStringLiteral("Cambiar"));
    }
}

void TFormDialogoFiltrar::Guardar()
{
    // An empty filter and values the database cannot hold are refused before the table is touched.
    if (composicion_.LineasFiltro().isEmpty()) {
        MensajeAviso(kAvisoPrevio + QStringLiteral("No se puede almacenar el filtro vacio."));
        return;
    }
    if (!ValoresGuardables())
        return;
    TkvIBDataSet& t = *Datos().tFiltrosBusquedas;
    if (!t.isActive())
        t.open();
    TFormInsertarFiltro d(this);
    d.EditNombre->setText(EditNombreFiltro->text());
    // A new filter goes straight to its own dialog. A loaded one is first found again and checked
    // against its stamp, then the dialog is filled from the stored row.
    if (FiltroNuevo) {
        GuardarNuevo(d);
        return;
    }
    if (!LocalizarFiltroCargado())
        return;
    // Told before the dialog is filled in, not only when it is saved.
    ComprobarSello(t.fieldByName(QStringLiteral("FECHAMODIFICACION")).value());
    // The stored order replaces the one held since the load, so the dialog starts from what is
    // saved now.
    OrdenFiltro = PartirLineas(t.fieldByName(QStringLiteral("CAMPOSORDENACION")).asString());
    d.AsignarDatosFiltro(
        ColumnasDisponibles(),
        PartirLineas(t.fieldByName(QStringLiteral("COLUMNASGRIDVISUALIZAR")).asString()),
        OrdenFiltro);
    d.MemoObservaciones->setPlainText(t.fieldByName(QStringLiteral("OBSERVACIONES")).asString());
    d.CheckPrivado->setChecked(t.fieldByName(QStringLiteral("PRIVADO")).asInteger() == 1);
    d.CheckActivo->setChecked(t.fieldByName(QStringLiteral("FILTRODEFECTO")).asInteger() == 1);
    // A user who did not create the filter cannot change its private or default flags; escribir
    // also leaves those columns alone for such a user.
    if (t.fieldByName(QStringLiteral("USUARIOALTA")).asString() != Sesion().NombreUsuario) {
        d.CheckPrivado->setEnabled(false);
        d.CheckActivo->setEnabled(false);
    }
    GuardarCargado(d);
}

// The loaded filter as it is now, under the visibility rule: since it was
// loaded its owner may have made it private, renamed or changed it.
bool TFormDialogoFiltrar::LocalizarFiltroCargado()
{
    TkvIBDataSet& t = *Datos().tFiltrosBusquedas;
    // A row left in edit is not this filter: it is never written with it.
    if (t.isEditing())
        t.cancel();
    // Refreshing makes the located row show changes that other users have saved.
    if (t.isActive())
        t.refresh();
    else
        t.open();
    if (t.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltroCargado))
        return true;
    MensajeAviso(kAvisoPrevio + QStringLiteral("Error al localizar el filtro."));
    return false;
}

namespace {

// Only the owner decides who sees a filter and whether it is a default one.
void escribir(TkvIBDataSet& t, const TFormInsertarFiltro& d, const QString& nombreQuery,
              const QStringList& visuales, const QStringList& sql, bool propietario)
{
    // Sets a column by name on the row being inserted or edited.
    const auto poner = [&t](const char* campo, const QVariant& v) {
        t.fieldByName(QLatin1String(campo)).setValue(v);
    };
    poner("NOMBREFILTRO", d.Nombre());
    poner("NOMBREQUERY", nombreQuery);
    poner("CAMPOSSELECCIONADOS", UnirLineas(visuales));
    poner("CLAUSULAWHERE", UnirLineas(sql));
    poner("CAMPOSORDENACION", UnirLineas(d.CamposOrden()));
    // When the user is not the owner, PRIVADO and FILTRODEFECTO are not written, so they keep
    // their stored values.
    if (propietario) {
        poner("PRIVADO", d.Privado() ? 1 : 0);
        poner("FILTRODEFECTO", d.Activo() ? 1 : 0);
    }
    poner("OBSERVACIONES", d.Observaciones());
    poner("COLUMNASGRIDVISUALIZAR", UnirLineas(d.ColumnasVisibles()));
}

// A database error goes to TratarErrorBaseDatos. EAbort is rethrown, so an abort passes upward.
// Any other std::exception shows the given notice, and exceptions of other types propagate.
template <typename Accion> void conErrores(const QString& aviso, Accion accion)
{
    try {
        accion();
    } catch (const db::DatabaseError& e) {
        TratarErrorBaseDatos(e);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception&) {
        MensajeAviso(QStringLiteral("\t\n\t\n") + aviso);
    }
}

} // namespace

void TFormDialogoFiltrar::GuardarNuevo(TFormInsertarFiltro& d)
{
    // FECHAALTA records when the save began, before the user fills in the dialog.
    const QDateTime ahora = QDateTime::currentDateTime();
    // A new filter shows every column until the user takes some away.
    d.AsignarDatosFiltro(ColumnasDisponibles(), ColumnasDisponibles(), {});
    if (EjecutarDialogo(d) != QDialog::Accepted) {
        MensajeAviso(kAvisoPrevio + QStringLiteral("No se guardó el filtro de busqueda."));
        return;
    }
    // Kept even if the insert below then fails.
    OrdenFiltro = d.CamposOrden();
    TkvIBDataSet& t = *Datos().tFiltrosBusquedas;
    conErrores(QStringLiteral("Error al insertar el Filtro"), [&] {
        // A row left in edit is not this filter: it is never overwritten.
        if (t.isEditing())
            t.cancel();
        t.insert();
        escribir(t, d, NombreQuery(), composicion_.LineasFiltro(), composicion_.LineasSql(), true);
        t.fieldByName(QStringLiteral("FECHAALTA")).setValue(ahora);
        t.fieldByName(QStringLiteral("USUARIOALTA")).setValue(Sesion().NombreUsuario);
        t.post();
    });
}

// A cancelled dialog leaves the stored row unchanged. The owner check uses the row as it is stored
// now, after LocalizarFiltroCargado.
void TFormDialogoFiltrar::GuardarCargado(TFormInsertarFiltro& d)
{
    if (EjecutarDialogo(d) != QDialog::Accepted) {
        MensajeAviso(kAvisoPrevio + QStringLiteral("No se guardó el filtro de busqueda."));
        return;
    }
    // The name box shows the accepted name before the write.
    EditNombreFiltro->setText(d.Nombre());
    TkvIBDataSet& t = *Datos().tFiltrosBusquedas;
    conErrores(QStringLiteral("Error al modificar el Filtro"), [&] {
        if (!LocalizarFiltroCargado())
            return;
        const bool propietario =
            t.fieldByName(QStringLiteral("USUARIOALTA")).asString() == Sesion().NombreUsuario;
        t.edit();
        // A refused save leaves the stored row as it is, and no edit behind.
        auto deshacer = qScopeGuard([&t] {
            if (t.isEditing())
                t.cancel();
        });
        escribir(t, d, NombreQuery(), composicion_.LineasFiltro(), composicion_.LineasSql(),
                 propietario);
        t.fieldByName(QStringLiteral("FECHAMODIFICACION")).setValue(QDateTime::currentDateTime());
        t.fieldByName(QStringLiteral("USUARIOMODIFICACION")).setValue(Sesion().NombreUsuario);
        // Checked in the post's own transaction, the row locked until its
        // commit: another user's save cannot slip in between.
        ComprobarSello(SelloAlmacenado(*t.database(), true));
        t.post();
        deshacer.dismiss();
        // After the commit the row is re-read and its new stamp kept without a lock, so the next
        // save compares against what this save wrote.
        t.refresh();
        selloCargado_ = SelloAlmacenado(*t.database(), false);
    });
}

// The stored row's stamp (null when it was never changed); a row gone is a
// change. `bloquear` locks the row for this connection's transaction (a row
// another user holds uncommitted is a lock conflict at once: the
// transactions do not wait).
QVariant TFormDialogoFiltrar::SelloAlmacenado(db::Database& base, bool bloquear) const
{
    // WITH LOCK is added only when bloquear is set. Column 1 of the row is the stamp.
    const std::optional<QVariantList> fila =
        db::row(base,
                QStringLiteral("SELECT IDFILTROSBUSQUEDAS, FECHAMODIFICACION FROM FILTROSBUSQUEDAS "
                               "WHERE IDFILTROSBUSQUEDAS = :Id") +
                    (bloquear ? QStringLiteral(" WITH LOCK") : QString()),
                {{QStringLiteral("Id"), IdFiltroCargado}});
    if (!fila)
        throw db::RecordChangedError(kTextoFiltroCambiado, QStringLiteral("FILTROSBUSQUEDAS"));
    return (*fila)[1];
}

// The loaded filter is written only over the row it was loaded from: a
// change another user saved since is never overwritten unseen.
void TFormDialogoFiltrar::ComprobarSello(const QVariant& almacenado) const
{
    // Two nulls match and a single null does not; otherwise the two are compared as date-times.
    // For example, a filter loaded with a null stamp that another user has since saved now has a
    // date, so it fails the check.
    const bool igual = almacenado.isNull() || selloCargado_.isNull()
                           ? almacenado.isNull() == selloCargado_.isNull()
                           : almacenado.toDateTime() == selloCargado_.toDateTime();
    if (!igual)
        throw db::RecordChangedError(kTextoFiltroCambiado, QStringLiteral("FILTROSBUSQUEDAS"));
}

// Refuses at once when the grid's current column has no origin or is calculated. The dialog starts
// from the caller's lines with the name "Nuevo Filtro". A grid that is not a TkvIBQuery returns
// false after the accept, with nothing changed.
bool FiltrarRejilla(TkvDBGrid& rejilla, const QString& parametro, const QVariant& valor,
                    QStringList& lineasSql, QStringList& lineasFiltro)
{
    db::Field* actual = rejilla.CampoActual();
    if (!actual || actual->origin().isEmpty() || actual->isCalculated()) {
        MensajeAviso(kAvisoPrevio + QStringLiteral("Imposible Filtrar por este Campo"));
        return false;
    }
    TFormDialogoFiltrar d(rejilla, rejilla.window());
    d.Asignar(lineasFiltro, lineasSql);
    d.EditNombreFiltro->setText(QStringLiteral("Nuevo Filtro"));
    if (EjecutarDialogo(d) != QDialog::Accepted)
        return false;
    auto* q = qobject_cast<TkvIBQuery*>(rejilla.DataSet());
    if (!q)
        return false;
    try {
        // Controls stay disabled while the query is closed and reopened. The guard enables them
        // again on any exit from the try block, before a catch runs.
        q->disableControls();
        const auto fin = qScopeGuard([q] { q->enableControls(); });
        q->close();
        // The order matters: the previous filter and master binding are removed, the new SQL lines
        // are put in, the caller's lines are updated, the master parameter is bound again, and
        // only then is the query opened.
        QuitarFiltroRejilla(rejilla, parametro, valor);
        PonerLineasFiltro(*q, d.LineasSQL());
        lineasFiltro = d.LineasFiltro();
        lineasSql = d.LineasSQL();
        EnlazarMaestro(*q, parametro, valor);
        q->open();
        // The grid shows the loaded filter's columns, or its initial ones when the filter has
        // none.
        rejilla.setSelected(!d.ColumnasFiltro.isEmpty() ? d.ColumnasFiltro
                                                        : rejilla.ColumnasIniciales());
        return true;
    } catch (const EAbort&) {
        // On each failure the filter is taken off the grid again and false is returned.
        QuitarFiltroRejilla(rejilla, parametro, valor);
        return false;
    } catch (const db::DatabaseError& e) {
        QuitarFiltroRejilla(rejilla, parametro, valor);
        try {
            TratarErrorBaseDatos(e);
        } catch (const EAbort&) {
            // The data layer's own refusals end in the general notice, which
            // aborts; here the result says the filter was not applied.
        }
    } catch (const std::exception& e) {
        QuitarFiltroRejilla(rejilla, parametro, valor);
        MensajeAvisoTitulo(QStringLiteral("Error"), MensajeExcepcion(e));
    }
    return false;
}
