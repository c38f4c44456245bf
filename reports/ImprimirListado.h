#pragma once

#include "ListaDireccionesEMail.h"

#include <QDialog>
#include <QStringList>
#include <kvEtiquetas.h>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TkvIBQuery;
class TkvRadioGroup;

namespace db {
class DataSource;
}

// The modal dialog that prints a listing: the user picks a listing template,
// an output, copies, a printer and a title; the listing is then previewed,
// printed, handed to the e-mail program through the preview, or the caller's
// rows go to Excel. While it is open the listing's printer is the program's
// current printer; every close puts the previous one back.
class TFormImprimirListado : public QDialog
{
    Q_OBJECT

public:
    enum TSalida
    {
        Pantalla = 0,
        Impresora = 1,
        EMail = 2,
        Excel = 3
    };

    explicit TFormImprimirListado(QWidget* parent = nullptr);
    ~TFormImprimirListado() override;

    // Inputs, set before Mostrar().
    int TipoListadoDesde = 0;
    int TipoListadoHasta = 0; // 0: the same as TipoListadoDesde
    int CopiasIniciales = 0;  // 0: the copies box keeps 1
    QString ListadoInicial;
    db::DataSource* FuenteExcel = nullptr;
    // The column lines of the grid that shows FuenteExcel: the sheet's columns.
    QStringList ColumnasExcel;
    QString AsuntoCorreo;
    QStringList DireccionesCorreo;
    QStringList NombresCorreo;
    QStringList OrigenesCorreo;

    // The printer index in use when the dialog was created, and the one of a
    // print (-1 until a listing's printer is chosen).
    int ImpresoraAnterior = -1;
    int ImpresoraElegida = -1;
    QString NombreFicheroCorreo;

    // Prepares the dialog and runs it modally; returns at once, after its
    // notice, when there is no listing to offer.
    void Mostrar();
    // The showing steps: false when the dialog has nothing to offer and was
    // closed.
    bool Preparar();

    TkvIBQuery* qListados = nullptr;
    QLabel* LabelListado = nullptr;
    QComboBox* ComboListados = nullptr;
    TkvRadioGroup* GrupoSalida = nullptr;
    QLabel* LabelImpresora = nullptr;
    QSpinBox* EditCopias = nullptr;
    QPushButton* BotonOpciones = nullptr;
    QPushButton* BotonTitulo = nullptr;
    QPushButton* BotonEditarFormulario = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

    // The button handlers, guarded.
    void ComboListadosChange(int indice);
    void BotonOpcionesClick();
    void BotonTituloClick();
    void BotonAceptarClick();
    // Closes and opens the listing maintenance window on the current listing.
    void BotonEditarFormularioClick();

    void done(int resultado) override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();
    void AbrirListados();
    void SeleccionarImpresoraListado();
    void MostrarImpresora(int indice);
    void RestaurarImpresora();
    void Aceptar();
    void SalidaPantalla();
    void SalidaImpresora();
    void SalidaCorreo();
    void SalidaExcel();
    QList<TDestinatarioCorreo> Destinatarios() const;

    TkvEtiquetas etiquetas_;
    bool restaurada_ = false;
};
