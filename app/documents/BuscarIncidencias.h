#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class TkvDBGrid;
class TTrabajoLargo;
namespace db {
class Statement;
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
    // of at most kFichasPorPaso records per transaction (fewer when a wait
    // is slow); a row goes from the list only once its step is committed. A
    // record another user changed or holds, or whose file is back, stays
    // unticked, and the user is told how many stayed.
    void EliminarSeleccionados();
    void Cerrar();
    // Flips the tick of the current row (a click on its box).
    void CambiarSeleccionActual();

    static constexpr qsizetype kFichasPorPaso = 1000;

    // The question before a delete of `fichas` records.
    static QString PreguntaEliminar(qsizetype fichas);
    // The notice after a delete that left `fichas` ticked records.
    static QString TextoNoEliminadas(qsizetype fichas);

    // Archive roots that could not be reached by the last scan.
    QStringList RaicesInaccesibles() const { return raicesInaccesibles_; }

    QPushButton* BitBtnVerDocumento = nullptr;
    QPushButton* kvBotonEliminarSeleccion = nullptr;
    QPushButton* kvBotonSeleccionarTodos = nullptr;
    QPushButton* kvBoton1 = nullptr;
    TkvDBGrid* kvDBGridLista = nullptr;
    // How far a delete got; shown only while it runs.
    QProgressBar* BarraProgreso = nullptr;
    // How far the scan got; shown only while it runs.
    QLabel* EtiquetaRevision = nullptr;

    // The scan's line while it reads the list, and while it fills the grid's.
    static QString TextoRevisados(qsizetype revisados, qsizetype faltan);
    static QString TextoPreparando(qsizetype listados, qsizetype faltan);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void CrearControles();
    // A missing document read from the list: its sort keys (null or not,
    // text) and the values of the memory row's columns, invalid where the
    // list has no such column.
    struct TFilaIncidencia
    {
        int id = 0;
        QDateTime sello;
        size_t huella = 0; // of the path
        QList<std::pair<bool, QString>> orden;
        QList<QVariant> valores;
    };
    // What the scan read of a listed record, small for a list of a hundred
    // thousand: its stamp (invalid for none) and a hash of its file's path,
    // which its row in the list shows.
    struct TListada
    {
        QDateTime sello;
        size_t huella = 0;
    };
    // A ticked row: its record and the path it shows.
    struct TMarcada
    {
        int id = 0;
        QString ruta;
    };
    // The records a delete took out of the list (deleted, or gone already)
    // and those it left.
    struct TResultadoBorrado
    {
        QSet<int> fuera;
        QSet<int> quedan;
    };
    // The list's column of each value the scan reads, -1 where it has none.
    struct TColumnasLista
    {
        int raiz = -1;
        int ruta = -1;
        int id = -1;
        int sello = -1;
        QList<int> orden;
        QList<int> valores;
    };
    void Revisar();
    QList<TFilaIncidencia> LeerFaltan(TTrabajoLargo& trabajo);
    static TColumnasLista ColumnasLista(db::Statement& lista);
    static TFilaIncidencia LeerFila(const db::Statement& lista, const TColumnasLista& columnas);
    void CopiarFila(const TFilaIncidencia& fila);
    // The ticked rows, in list order.
    QList<TMarcada> Marcadas();
    // The records left; the list shows what the committed steps did.
    qsizetype EliminarFichas(const QList<TMarcada>& ids);
    void EliminarPorPasos(const QList<TMarcada>& ids, db::Statement& sentencia,
                          TResultadoBorrado& hecho, TTrabajoLargo& trabajo);
    QList<int> SinFichero(const QList<TMarcada>& marcadas, TResultadoBorrado& resultado);
    qint64 BorrarSinCambios(db::Statement& sentencia, const QList<int>& ids,
                            TResultadoBorrado& resultado);
    void ConectarRejilla();

    QStringList raicesInaccesibles_;
    // By document id, what the last scan listed.
    QHash<int, TListada> listadas_;
};
