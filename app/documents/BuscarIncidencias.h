#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <utility>

class QProgressBar;
class QPushButton;
class TkvDBGrid;
namespace db {
class Query;
}

// The documents of the company and calling program whose archived file is
// gone: listed ticked in the data module's memory table, and the ticked
// records removed on request. It never touches a file.
class TFormBuscarIncidencias : public QWidget
{
    Q_OBJECT

public:
    explicit TFormBuscarIncidencias(QWidget* parent = nullptr);
    ~TFormBuscarIncidencias() override;

    // The scan, run on every show.
    void FormShow();
    // Ticks (true) or clears every listed row.
    void Seleccionar(bool marcar);
    // Asks, then deletes the ticked records and their associations, a step
    // of at most kFichasPorPaso records per transaction (fewer when a commit
    // is slow); a row goes from the list only once its step is committed.
    void EliminarSeleccionados();
    void Cerrar();
    // Flips the tick of the current row (a click on its box).
    void CambiarSeleccionActual();

    static constexpr qsizetype kFichasPorPaso = 1000;

    // The question before a delete of `fichas` records.
    static QString PreguntaEliminar(qsizetype fichas);

    // Archive roots that could not be reached by the last scan.
    QStringList RaicesInaccesibles() const { return raicesInaccesibles_; }

    QPushButton* BitBtnVerDocumento = nullptr;
    QPushButton* kvBotonEliminarSeleccion = nullptr;
    QPushButton* kvBotonSeleccionarTodos = nullptr;
    QPushButton* kvBoton1 = nullptr;
    TkvDBGrid* kvDBGridLista = nullptr;
    // How far a delete got; shown only while it runs.
    QProgressBar* BarraProgreso = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CrearControles();
    // A missing document read from the list: its sort keys (null or not,
    // text) and the values of the memory row's columns, invalid where the
    // list has no such column.
    struct TFilaIncidencia
    {
        QList<std::pair<bool, QString>> orden;
        QList<QVariant> valores;
    };
    void Revisar();
    static TFilaIncidencia LeerFila(const db::Query& lista);
    void CopiarFila(const TFilaIncidencia& fila);
    // The ids of the ticked rows, in list order.
    QList<int> Marcadas();
    void EliminarFichas(const QList<int>& ids);
    void ConectarRejilla();

    std::unique_ptr<db::Query> lista_;
    QStringList raicesInaccesibles_;
};
