#pragma once

#include "ReglasTiposDocumentos.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFormCrearCarpetas;

// The folder structure as a three-level tree (types, containers,
// subfolders), edited one node at a time through TFormCrearCarpetas. It
// changes database rows only: no folder on disk is created, renamed or
// removed here. Each node's ids live in its item data, never in its text.
class TFormTiposDocumentos : public QWidget
{
    Q_OBJECT

public:
    explicit TFormTiposDocumentos(QWidget* parent = nullptr);
    ~TFormTiposDocumentos() override;

    // Rebuilds the tree and selects the node `indice` (the first when it is
    // out of range). Without any type it offers the template structure.
    void CargarArbol(int indice = 0);
    // The selected node into the window's state, the title and the path label.
    void MostrarSeleccion();
    void Seleccionar(int indice);
    int IndiceSeleccionado() const;
    const QList<TNodoEstructura>& Arbol() const { return arbol_; }

    void Anadir();
    void Modificar();
    void Eliminar();
    // The links: a new container or subfolder of the selected node, unasked.
    void CrearNuevaCarpeta();
    void CrearNuevaSubCarpeta();
    void CrearEstructuraPlantilla();
    void ModificarRutaGeneral();
    void Cerrar();

    // "Ruta Ficheros Documentos ...:  " and the root, with the company folder
    // for the accounting program.
    static QString TextoRuta(const QString& raiz);

    // The selected node (-1 and 0 values when none).
    int NivelSeleccionado = -1;
    int IdTipoSeleccionado = 0;
    int IdLineaSeleccionada = 0;
    QString NombreTipoSeleccionado;
    QString RutaTipoSeleccionado;

    QTreeWidget* ArbolCarpetas = nullptr;
    QLabel* PanelTitulo = nullptr;
    QLabel* LabelRuta = nullptr;
    QToolButton* BotonAnadir = nullptr;
    QToolButton* BotonEliminar = nullptr;
    QToolButton* BotonModificar = nullptr;
    QToolButton* BotonRefrescar = nullptr;
    QPushButton* BotonCerrar = nullptr;
    QPushButton* BotonPlantilla = nullptr;
    QLabel* LabelRutaGeneral = nullptr;
    QLabel* LabelNuevaCarpeta = nullptr;
    QLabel* LabelNuevaSubCarpeta = nullptr;

private:
    void CrearControles();
    // Opens the edit dialog at `nivel` (1 to 3); true when accepted. The tree
    // is then rebuilt on the node the dialog edited.
    bool EditarNodo(int nivel, bool nuevo, const QString& raiz = QString());
    void SeleccionarEditado(const TFormCrearCarpetas& dialogo);
    const TNodoEstructura* NodoSeleccionado() const;
    QString RaizDeTipo(int idTipo) const;
    std::optional<QString> ElegirRaiz(const QString& inicial) const;

    QList<TNodoEstructura> arbol_;
};
