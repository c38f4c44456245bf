/*
 * Runs a two-list chooser in which titles move between an available list and a chosen list, each
 * list paired with a hidden value list that moves in step with it. Asignar fills both sides, the
 * arrow buttons and double-clicks move items through Mover, and "Subir"/"Bajar" reorder the chosen
 * side through Desplazar. The two free functions build the dialog over a grid's column lines, run
 * it, and read ValoresElegidos in the order shown on the right. The same form can also be embedded
 * as a page of another dialog through UsarComoPagina, which changes how it handles keys.
 */
#include "SeleccionColumnas.h"

#include "EjecucionDialogos.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <kvDBGrid.h>

TFormSeleccionColumnas::TFormSeleccionColumnas(QWidget* parent) : QDialog(parent)
{
    setToolTip(QStringLiteral("Ponga en la lista de la derecha,\naquellas columnas que desee "
                              "visualizar."));
    auto* rejilla = new QGridLayout(this);
    rejilla->addWidget(new QLabel(QStringLiteral("Columnas Disponibles"), this), 0, 0);
    EtiquetaDerecha = new QLabel(QStringLiteral("Columnas a Visualizar"), this);
    rejilla->addWidget(EtiquetaDerecha, 0, 2);
    ListaDisponibles = new QListWidget(this);
    ListaDisponibles->setToolTip(QStringLiteral("Título de las columnas\ndisponibles."));
    ListaElegidas = new QListWidget(this);
    ListaElegidas->setToolTip(QStringLiteral("Títulos de las columnas \nque se visualizarán."));
    rejilla->addWidget(ListaDisponibles, 1, 0);
    rejilla->addWidget(ListaElegidas, 1, 2);

    auto* centro = new QVBoxLayout;
    // Each button goes into the middle column in the order made here, so the column reads top to
    // bottom ">", "<", ">>", "<<", "Subir", "Bajar". The accion member pointer is connected with
    // this dialog as the receiver.
    const auto boton = [this, centro](const QString& texto, const QString& ayuda, auto accion) {
        auto* b = new QPushButton(texto, this);
        b->setToolTip(ayuda);
        connect(b, &QPushButton::clicked, this, accion);
        centro->addWidget(b);
        return b;
    };
    boton(QStringLiteral(">"), QStringLiteral("Llevar columna a visualizar"),
          &TFormSeleccionColumnas::Llevar);
    boton(QStringLiteral("<"), QStringLiteral("Sacar columna de la visualización"),
          &TFormSeleccionColumnas::Sacar);
    boton(QStringLiteral(">>"), QStringLiteral("Lleva todas las columnas para visualizar"),
          &TFormSeleccionColumnas::LlevarTodas);
    boton(QStringLiteral("<<"), QStringLiteral("Sacar todas la columnas de la visualización"),
          &TFormSeleccionColumnas::SacarTodas);
    boton(QStringLiteral("Subir"), QStringLiteral("Ordena las columnas"),
          &TFormSeleccionColumnas::Subir);
    boton(QStringLiteral("Bajar"), QStringLiteral("Ordena las columnas"),
          &TFormSeleccionColumnas::Bajar);
    // The stretch keeps the buttons packed at the top of the middle column instead of spread over
    // its height.
    centro->addStretch();
    rejilla->addLayout(centro, 1, 1);

    auto* pie = new QHBoxLayout;
    BotonAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BotonCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BotonPorDefecto = new QPushButton(QStringLiteral("Valores Por Defecto"), this);
    BotonPorDefecto->setToolTip(QStringLiteral("Restaura los Valores programados por defecto "));
    pie->addWidget(BotonPorDefecto);
    pie->addStretch();
    pie->addWidget(BotonAceptar);
    pie->addWidget(BotonCancelar);
    rejilla->addLayout(pie, 2, 0, 1, 3);
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // porDefecto_ is set before done() so a caller can recognise this outcome from PorDefecto() as
    // well as from the result code kValoresPorDefecto.
    connect(BotonPorDefecto, &QPushButton::clicked, this, [this] {
        porDefecto_ = true;
        done(kValoresPorDefecto);
    });
    connect(ListaDisponibles, &QListWidget::itemDoubleClicked, this,
            &TFormSeleccionColumnas::Llevar);
    connect(ListaElegidas, &QListWidget::itemDoubleClicked, this, &TFormSeleccionColumnas::Sacar);
    resize(560, 420);
}

TFormSeleccionColumnas::~TFormSeleccionColumnas() = default;

// Row i of ListaDisponibles matches entry i of izquierda_, and the same holds for ListaElegidas
// and derecha_. This pairing only holds if titulos and valores have the same length and order. Any
// earlier choice is dropped, and every item starts on the left.
void TFormSeleccionColumnas::Asignar(const QStringList& titulos, const QStringList& valores)
{
    ListaDisponibles->clear();
    ListaElegidas->clear();
    ListaDisponibles->addItems(titulos);
    izquierda_ = valores;
    derecha_.clear();
}

QStringList TFormSeleccionColumnas::TitulosElegidos() const
{
    QStringList r;
    for (int i = 0; i < ListaElegidas->count(); ++i)
        r << ListaElegidas->item(i)->text();
    return r;
}

// Takes the same row out of both the widget and its value list and appends it to the end of the
// target pair, which keeps the row-to-value pairing on both sides. A row of -1, meaning nothing is
// selected, or any row past the end does nothing. Afterwards the selection stays at the same
// position or moves to the new last row. For example, with 3 items, moving row 2 leaves 2 items
// and selects row min(2, 1) = 1. When the source becomes empty, the row is -1 and the selection is
// cleared.
void TFormSeleccionColumnas::Mover(QListWidget* desde, QStringList& valoresDesde,
                                   QListWidget* hasta, QStringList& valoresHasta, int fila)
{
    if (fila < 0 || fila >= desde->count())
        return;
    hasta->addItem(desde->takeItem(fila));
    valoresHasta << valoresDesde.takeAt(fila);
    desde->setCurrentRow(qMin(fila, desde->count() - 1));
}

void TFormSeleccionColumnas::Llevar()
{
    Mover(ListaDisponibles, izquierda_, ListaElegidas, derecha_, ListaDisponibles->currentRow());
}

void TFormSeleccionColumnas::Sacar()
{
    Mover(ListaElegidas, derecha_, ListaDisponibles, izquierda_, ListaElegidas->currentRow());
}

void TFormSeleccionColumnas::LlevarTodas()
{
    // Always taking row 0 keeps the original order, so the items land on the right in the same
    // sequence they had on the left.
    while (ListaDisponibles->count() > 0)
        Mover(ListaDisponibles, izquierda_, ListaElegidas, derecha_, 0);
}

void TFormSeleccionColumnas::SacarTodas()
{
    while (ListaElegidas->count() > 0)
        Mover(ListaElegidas, derecha_, ListaDisponibles, izquierda_, 0);
}

// The item and its value move together, so ValoresElegidos follows the visible order. A move past
// either end is ignored: row 0 with paso -1 gives destino -1, and nothing happens.
void TFormSeleccionColumnas::Desplazar(int paso)
{
    const int fila = ListaElegidas->currentRow();
    const int destino = fila + paso;
    if (fila < 0 || destino < 0 || destino >= ListaElegidas->count())
        return;
    ListaElegidas->insertItem(destino, ListaElegidas->takeItem(fila));
    derecha_.move(fila, destino);
    ListaElegidas->setCurrentRow(destino);
}

void TFormSeleccionColumnas::Subir()
{
    Desplazar(-1);
}

void TFormSeleccionColumnas::Bajar()
{
    Desplazar(1);
}

void TFormSeleccionColumnas::UsarComoPagina()
{
    pagina_ = true;
    // Qt::Widget turns the dialog into a plain child widget that can sit inside another window
    // instead of opening as a top-level window.
    setWindowFlags(Qt::Widget);
    for (QPushButton* b : {BotonAceptar, BotonCancelar, BotonPorDefecto})
        b->hide();
    // An auto-default button of the page would become the outer dialog's
    // default once focused, and Enter in a list would press it.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

void TFormSeleccionColumnas::keyPressEvent(QKeyEvent* evento)
{
    if (!pagina_) {
        QDialog::keyPressEvent(evento);
        return;
    }
    const int tecla = evento->key();
    // Inside a page, Enter only clicks a push button that has focus and belongs to this page. In
    // any other case the key is consumed so that nothing else acts on it.
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        if (auto* boton = qobject_cast<QPushButton*>(focusWidget()); boton && isAncestorOf(boton))
            boton->click();
        evento->accept();
        return;
    }
    // Not QDialog's: its Esc would hide the page and leave the dialog open
    // on an empty one. The key goes on to the dialog the page is part of.
    QWidget::keyPressEvent(evento);
}

void TFormSeleccionColumnas::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Focus goes to the left list and its first row is selected, so ">" or a double-click works
    // straight away.
    ListaDisponibles->setFocus();
    if (ListaDisponibles->count() > 0)
        ListaDisponibles->setCurrentRow(0);
}

namespace {

// Builds the visible titles from ElementoColumna with index 2 of each line, keeping one title per
// line in the same order.
QStringList titulos(const QStringList& lineas)
{
    QStringList r;
    for (const QString& l : lineas)
        r << ElementoColumna(l, 2);
    return r;
}

} // namespace

// Outcomes: Cancel returns with nothing changed. Accept with no columns chosen shows every given
// line. Accept with a choice shows the chosen lines in the right list's order. "Valores Por
// Defecto" first sets the given lines and then replaces them with ColumnasIniciales(). In every
// outcome except Cancel, the grid configuration is saved.
void SeleccionarColumnasVisibles(const QStringList& lineas, TkvDBGrid& rejilla)
{
    TFormSeleccionColumnas d(&rejilla);
    d.setWindowTitle(QStringLiteral("Seleccione Columnas de Visualización"));
    d.EtiquetaDerecha->setText(QStringLiteral("Columnas a Visualizar"));
    d.Asignar(titulos(lineas), lineas);
    const int r = EjecutarDialogo(d);
    if (r == QDialog::Rejected)
        return;
    const bool elegidas = r == QDialog::Accepted && !d.ValoresElegidos().isEmpty();
    rejilla.setSelected(elegidas ? d.ValoresElegidos() : lineas);
    if (d.PorDefecto())
        rejilla.setSelected(rejilla.ColumnasIniciales());
    rejilla.GuardarConfiguracionRejilla();
}

// The hidden values here are ElementoColumna with index 0 of each line, so orden receives those
// values in the chosen order. orden is left as it was on Cancel or on an empty choice. "Valores
// Por Defecto" resets the grid's visible columns, not orden, and saves them.
void SeleccionarOrdenColumnas(const QStringList& lineas, QStringList& orden, TkvDBGrid& rejilla)
{
    TFormSeleccionColumnas d(&rejilla);
    d.setWindowTitle(QStringLiteral("Seleccione Orden de Columnas"));
    d.EtiquetaDerecha->setText(QStringLiteral("Ordenado por"));
    QStringList campos;
    for (const QString& l : lineas)
        campos << ElementoColumna(l, 0);
    d.Asignar(titulos(lineas), campos);
    const int r = EjecutarDialogo(d);
    if (r == QDialog::Accepted && !d.ValoresElegidos().isEmpty())
        orden = d.ValoresElegidos();
    if (d.PorDefecto()) {
        rejilla.setSelected(rejilla.ColumnasIniciales());
        rejilla.GuardarConfiguracionRejilla();
    }
}
