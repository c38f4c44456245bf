/*
 * Builds the save dialog for a built filter: a first tab with name, notes and the private/active
 * flags, and two column-chooser tabs, one for the grid columns to show and one for the sort
 * fields. AsignarDatosFiltro fills both choosers from the same column lines and then moves the
 * preselected items to the right by matching field names. The getters read the controls directly,
 * so they return whatever is on screen when called. An event filter on the first-tab controls
 * rejects the dialog on Escape and checks the private flag when focus leaves the active box.
 */
#include "InsertarFiltro.h"

#include "EjecucionDialogos.h"
#include "SeleccionColumnas.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <kvDBEdit.h>
#include <messages/Guardia.h>

namespace {

// A chooser used as a page: its own buttons go, the dialog's stay.
TFormSeleccionColumnas* pagina(QWidget* padre, const QString& derecha)
{
    auto* p = new TFormSeleccionColumnas(padre);
    p->UsarComoPagina();
    p->EtiquetaDerecha->setText(derecha);
    return p;
}

// Moves to the right, in the given order, the items whose value's field is
// one of `campos`.
void elegir(TFormSeleccionColumnas& p, const QStringList& valoresIzquierda,
            const QStringList& campos, bool sonLineas)
{
    // The copy's indices are used as row numbers of ListaDisponibles, so it must stay in step with
    // that list; removing the moved entry keeps it so, as long as Llevar takes the current row out
    // of the available list.
    QStringList restantes = valoresIzquierda;
    for (const QString& c : campos) {
        // Column lines are compared by field 0 of each line (the field name), plain names as whole
        // strings, both case-insensitively: a visible line whose field 0 is "NOMBRE" matches an
        // available line whose field 0 is "nombre".
        const QString campo = sonLineas ? ElementoColumna(c, 0) : c;
        for (qsizetype i = 0; i < restantes.size(); ++i) {
            const QString v = sonLineas ? ElementoColumna(restantes[i], 0) : restantes[i];
            if (v.compare(campo, Qt::CaseInsensitive) != 0)
                continue;
            p.ListaDisponibles->setCurrentRow(static_cast<int>(i));
            p.Llevar();
            restantes.removeAt(i);
            // Only the first match moves, so a name repeated in `campos` moves a second item only
            // if another equal one is still on the left; names with no match are skipped without
            // notice.
            break;
        }
    }
}

} // namespace

TFormInsertarFiltro::TFormInsertarFiltro(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Insertar Filtro Actual"));
    auto* todo = new QVBoxLayout(this);
    Paginas = new QTabWidget(this);
    todo->addWidget(Paginas);

    auto* datos = new QWidget(Paginas);
    auto* forma = new QFormLayout(datos);
    EditNombre = new TkvDBEdit(datos);
    EditNombre->setObjectName(QStringLiteral("EditNombre"));
    EditNombre->setMaxLength(50);
    MemoObservaciones = new QPlainTextEdit(datos);
    MemoObservaciones->setObjectName(QStringLiteral("MemoObservaciones"));
    CheckPrivado = new QCheckBox(QStringLiteral(" Filtro Privado"), datos);
    CheckActivo = new QCheckBox(QStringLiteral(" Filtro Activo"), datos);
    forma->addRow(QStringLiteral("Nombre"), EditNombre);
    forma->addRow(QStringLiteral("Observaciones"), MemoObservaciones);
    BotonObservaciones = new QPushButton(QStringLiteral("Modificar Observaciones"), datos);
    BotonObservaciones->setAutoDefault(false);
    connect(BotonObservaciones, &QPushButton::clicked, this,
            [this] { Proteger([this] { ModificarObservaciones(); }); });
    forma->addRow(QString(), BotonObservaciones);
    forma->addRow(QString(), CheckPrivado);
    forma->addRow(QString(), CheckActivo);
    Paginas->addTab(datos, QStringLiteral("&1 Datos Principales"));
    Columnas = pagina(Paginas, QStringLiteral("Columnas a Visualizar"));
    Paginas->addTab(Columnas, QStringLiteral("&2 Columnas Filtro"));
    Orden = pagina(Paginas, QStringLiteral("Orden de Columnas"));
    Paginas->addTab(Orden, QStringLiteral("&3 Orden de Campos"));

    auto* pie = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    pie->addStretch();
    pie->addWidget(aceptar);
    pie->addWidget(cancelar);
    todo->addLayout(pie);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Only these four controls route events through eventFilter, which needs CheckActivo's
    // focus-out and intercepts Escape from any of them.
    for (QWidget* w : {static_cast<QWidget*>(EditNombre), static_cast<QWidget*>(MemoObservaciones),
                       static_cast<QWidget*>(CheckPrivado), static_cast<QWidget*>(CheckActivo)})
        w->installEventFilter(this);
    resize(600, 460);
}

TFormInsertarFiltro::~TFormInsertarFiltro() = default;

void TFormInsertarFiltro::AsignarDatosFiltro(const QStringList& columnas,
                                             const QStringList& visibles, const QStringList& orden)
{
    // Titles come from field 2 and names from field 0 of each line; Columnas keeps the whole line
    // as its value and Orden only the field name, so ColumnasVisibles returns lines and
    // CamposOrden returns names.
    QStringList titulos, campos;
    for (const QString& l : columnas) {
        titulos << ElementoColumna(l, 2);
        campos << ElementoColumna(l, 0);
    }
    Columnas->Asignar(titulos, columnas);
    Orden->Asignar(titulos, campos);
    // Both preselections match by field name, so a line in `visibles` only has to agree with a
    // line of `columnas` in field 0.
    elegir(*Columnas, columnas, visibles, true);
    elegir(*Orden, campos, orden, false);
}

QString TFormInsertarFiltro::Nombre() const
{
    return EditNombre->text();
}

QString TFormInsertarFiltro::Observaciones() const
{
    return MemoObservaciones->toPlainText();
}

bool TFormInsertarFiltro::Privado() const
{
    return CheckPrivado->isChecked();
}

bool TFormInsertarFiltro::Activo() const
{
    return CheckActivo->isChecked();
}

QStringList TFormInsertarFiltro::ColumnasVisibles() const
{
    return Columnas->ValoresElegidos();
}

QStringList TFormInsertarFiltro::CamposOrden() const
{
    return Orden->ValoresElegidos();
}

void TFormInsertarFiltro::SalirDeActivo()
{
    // When CheckPrivado is disabled its state is left as it is.
    if (CheckActivo->isChecked() && CheckPrivado->isEnabled())
        CheckPrivado->setChecked(true);
}

void TFormInsertarFiltro::ModificarObservaciones()
{
    // The notes are edited in a copy; they replace MemoObservaciones only when accepted, so
    // cancelling leaves the notes unchanged.
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Modifique las observaciones"));
    auto* caja = new QVBoxLayout(&d);
    auto* memo = new QPlainTextEdit(&d);
    memo->setPlainText(MemoObservaciones->toPlainText());
    caja->addWidget(memo);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    caja->addWidget(botones);
    d.resize(600, 300);
    if (EjecutarDialogo(d) == QDialog::Accepted)
        MemoObservaciones->setPlainText(memo->toPlainText());
}

bool TFormInsertarFiltro::eventFilter(QObject* objeto, QEvent* evento)
{
    // Focus-out is acted on but not consumed: the event falls through to QDialog::eventFilter, so
    // the box loses focus normally.
    if (objeto == CheckActivo && evento->type() == QEvent::FocusOut)
        SalirDeActivo();
    // Escape from any filtered control rejects, and returning true keeps the key from going any
    // further.
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}
