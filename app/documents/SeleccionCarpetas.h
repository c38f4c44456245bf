#pragma once

#include "ReglasNavegador.h"

#include <QDialog>
#include <QList>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The modal window in which the user picks the folder a new document is
// filed into. While it is created it looks for the default folder of the
// source document's origin code; when it finds one it need not be shown.
class TFormSeleccionCarpetas : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSeleccionCarpetas(QWidget* parent = nullptr);

    int CarpetaPorDefecto = 0;                         // 1: the default folder was found
    QString IdLineaSeleccionada = QStringLiteral("0"); // empty: no choice

    void CargarArbolTiposDocumentos();
    void SeleccionarCarpetaPorDefecto();
    // The user's click (or a move with the arrow keys) and double click (or
    // Enter) on the node `indice` of Arbol(). A
    // double click on a folder line chooses it and closes; on a type (or a
    // container that shows subfolders) it is refused and the window stays.
    void HTMLTreeListBalanceClick(int indice);
    void HTMLTreeListBalanceDblClick(int indice);
    // Takes the choice: the node the user picked, never the one the window
    // selected by itself.
    void FormClose();
    // The chosen folder line; 0 when none was chosen.
    int LineaElegida() const;

    const QList<TNodoCarpeta>& Arbol() const { return arbol_; }
    int NodoSeleccionado() const;

    QTreeWidget* HTMLTreeListBalance = nullptr;

    // Shows the window modally. Tests replace it to drive the window; unset,
    // the window is run unless no screen can show it.
    using TEjecutor = std::function<void(TFormSeleccionCarpetas&)>;
    static TEjecutor& Ejecutor();
    // The browser's use: create, show only when there is no default folder,
    // and return the chosen folder line (0: none).
    static int ElegirCarpeta(QWidget* parent);

public Q_SLOTS:
    void done(int resultado) override;

protected:
    // Enter on the tree acts as a double click on the node picked.
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void SeleccionarNodo(int indice);

    QList<TNodoCarpeta> arbol_;
    QList<QTreeWidgetItem*> items_;
    bool elegidoPorUsuario_ = false;
    bool cerrado_ = false;
};
