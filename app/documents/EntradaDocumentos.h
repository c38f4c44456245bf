#pragma once

#include "EntradaDocumentosReglas.h"
#include "data/FichaEntrada.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <kvControlDatos.h>

class QComboBox;
class QLabel;
class QMenu;
class QPdfDocument;
class QPdfView;
class TDatos;
class TkvBoton;
class TkvDBCheckBox;
class TkvDBComboBox;
class TkvDBDateTimePicker;
class TkvDBEdit;
class TkvDBEditLookup;
class TkvRxMemoryData;

// A multi-line text on a field of the record; its caption label turns red
// and bold while it has the focus.
class TMemoDocumento : public QPlainTextEdit, public TkvControlDatos
{
    Q_OBJECT

public:
    explicit TMemoDocumento(QWidget* parent = nullptr);
    void setEtiqueta(QLabel* etiqueta) { etiqueta_ = etiqueta; }

protected:
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

private:
    void MostrarCampo() override;
    void alCambiar();
    void resaltar(bool on);

    QPointer<QLabel> etiqueta_;
};

// The sheet on which the user completes the record of tDocumentos that is
// being filed or edited. It never posts on its own account in the
// interactive single-file case: it writes the history row and presses the
// browser's post button (TDatos::PulsarGrabarDocumento), or, without a
// browser, copies the file into the archive and posts.
class TFormEntradaDocumentos : public QDialog
{
    Q_OBJECT

public:
    explicit TFormEntradaDocumentos(TDatos& datos, QWidget* parent = nullptr);
    ~TFormEntradaDocumentos() override;

    // Set by the several-files choice; chooses the several-files confirmation.
    int ModoVariosFicheros = 0;
    // IDDOCUMENTOS of the record, taken when the sheet is prepared.
    int IdDocumento = 0;
    // Set by the confirmation: the record was in insert state.
    int EraAlta = 0;
    // One row per chosen file of a several-files entry.
    TkvRxMemoryData* rxVariosFicheros = nullptr;

    // What the sheet does when it is shown: address label, company box,
    // origin label, type picture, focus on the title.
    void Preparar(const QString& textoDireccion);

    // The user's actions; each may throw (the slots run them guarded).
    void SeleccionarUnFichero();
    void SeleccionarVariosFicheros();
    void SalirNombreFichero();
    void Escanear();
    // What the scan window handed over: a page of the format at position
    // `formato` in Temp/Fichero, and the texts typed there.
    void RecibirEscaneo(int formato, const QString& titulo, const QString& nombre);
    // kvBotonConfirmar: automatic, one file or several files.
    void Confirmar();
    // kvBotonCerrar.
    void Cerrar();
    // What every close does once the sheet is gone from the screen: history
    // and document list reopened on the record, no more filing without a
    // sheet.
    void AlCerrar();

    // A filing or copy was refused because its folder line is gone or names
    // another folder since the tree was read.
    bool CarpetaCambiada() const { return carpetaCambiada_; }

    // The company id of the text in the company box: null for an empty box,
    // 0 for a name the caller's database does not know.
    QVariant EmpresaDelRegistro() const;

    // The controls tests and the layout reach.
    QLabel* LabelTitulo = nullptr;
    QLabel* LabelTituloFichero = nullptr;
    QLabel* LabelTipoDocumentoOrigen = nullptr;
    QLabel* LabelTipoCuenta = nullptr;
    QLabel* LabelDireccion = nullptr;
    QLabel* LabelObservaciones = nullptr;
    QLabel* LabelPalabrasClave = nullptr;
    QLabel* LabelEmpresa = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* JvImageSquare1 = nullptr;
    QPdfView* AcroPDFImagenFichero = nullptr;
    TkvBoton* kvBotonEscanear = nullptr;
    TkvBoton* kvBotonSeleccion = nullptr;
    TkvBoton* kvBotonBusqueda = nullptr;
    TkvBoton* kvBotonConfirmar = nullptr;
    TkvBoton* kvBotonCerrar = nullptr;
    QMenu* PopupMenuSeleccion = nullptr;
    QMenu* PopupMenuBusqueda = nullptr;
    TkvDBEdit* kvDBEditNumeroRegistro = nullptr;
    TkvDBEdit* kvDBEditCodigoTipo = nullptr;
    TkvDBEdit* kvDBEditNombreTipo = nullptr;
    TkvDBEdit* kvDBEditTitulo = nullptr;
    TkvDBEdit* kvDBEditNombreFichero = nullptr;
    TMemoDocumento* kvDBMemoObservaciones = nullptr;
    TMemoDocumento* kvDBMemoPalabrasClave = nullptr;
    TkvDBComboBox* kvDBComboBoxTipoFichero = nullptr;
    TkvDBComboBox* kvDBComboBoxOrigen = nullptr;
    TkvDBEdit* kvDBEditRutaOriginal = nullptr;
    TkvDBEdit* kvDBEditRutaServidor = nullptr;
    TkvDBEdit* kvDBEditNumeroDocumento = nullptr;
    TkvDBDateTimePicker* kvDBDateTimePickerFecha = nullptr;
    TkvDBEdit* kvDBEditCuenta = nullptr;
    TkvDBEdit* kvDBEditNombreCuenta = nullptr;
    TkvDBEdit* kvDBEditNif = nullptr;
    TkvDBEdit* kvDBEditTelefono = nullptr;
    TkvDBEdit* kvDBEditFax = nullptr;
    QComboBox* ComboBoxEmpresa = nullptr;
    TkvDBCheckBox* kvDBCheckBoxPlataformaWeb = nullptr;
    TkvDBCheckBox* kvDBCheckBoxFarol = nullptr;
    // The hidden customer, supplier and accounting-account lookups of the
    // search menu, on the caller's database.
    TkvDBEditLookup* kvDBEditLookupCliente = nullptr;
    TkvDBEditLookup* kvDBEditLookupProveedor = nullptr;
    TkvDBEditLookup* kvDBEditLookupCodigo = nullptr;
    TkvDBEditLookup* EditorBusqueda(TBusquedaCuenta busqueda) const;

    // A search menu item: F2 to the search's lookup, which opens its search
    // window; a confirmed row fills the record when it is in edit or insert.
    void Buscar(TBusquedaCuenta busqueda);

protected:
    void closeEvent(QCloseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    // Layout (EntradaDocumentosDisposicion.cpp).
    void CrearControles();
    QWidget* CrearBandaTitulo();
    QWidget* CrearCabecera();
    QWidget* CrearVistaPrevia();
    QWidget* CrearCampos();
    QWidget* CrearBotones();
    void EnlazarCampos();
    void ConectarAcciones();
    // The search menu's lookups (EntradaDocumentosBusquedas.cpp).
    void CrearBusquedas(QWidget* zona);
    void ConectarBusquedas();
    void AsignarGrupoEmpresas();
    void CopiarBusqueda(TBusquedaCuenta busqueda);

    db::DataSet& Documento() const;
    db::Field& Campo(const char* nombre) const;
    void ComprobarAntesDeElegir(int varios);
    QString RutaArchivoDe(const QString& nombre) const;
    // `bloquear`: the line and its type stay locked until the transaction ends.
    void ComprobarCarpetaDeArchivo(bool alta, bool bloquear = false);
    void GrabarEnLineaBloqueada(const std::function<void()>& grabar);
    void LlenarEmpresas();
    void ColorearOrigen();
    void MostrarIconoTipo();
    void MostrarImagen(const QString& ruta);
    void MostrarPdf(const QString& ruta);

    void ConfirmarAutomatico();
    void ConfirmarUnFichero();
    void NoConfirmar();
    void ConfirmarVariosFicheros();
    void ArchivarFicheroDeVarios(const QVariant& empresa);
    void AvisarFicherosPendientes(const QStringList& archivados, const QString& motivo);
    void MarcarDocumentoOrigen();
    void ArchivarFicheroDeLaEdicion();
    void PulsarGrabar();
    void GrabarFicha();
    void AsociarPorNombre(const QString& nombreFichero, const QString& tipo);

    TDatos& datos_;
    QPdfDocument* documentoPdf_ = nullptr;
    // A file picked on this sheet: an edit copies it into the archive on
    // confirmation, so the record never names a file the archive lacks.
    bool ficheroElegido_ = false;
    // A save was refused: another user changed or deleted the row.
    bool registroAjeno_ = false;
    // A filing was refused: its folder line changed since the tree was read.
    bool carpetaCambiada_ = false;
    // The archive path the record had when the sheet opened.
    QString rutaArchivadaAlAbrir_;
    // What every file of a several-files entry takes from the sheet's record.
    QVariantList compartidos_;
};

// The real entry sheet as the filing events of TDatos reach it. Installs
// itself on the data module for its lifetime.
class TFichaEntradaVentana : public TFichaEntradaDocumentos
{
public:
    explicit TFichaEntradaVentana(TDatos& datos);
    ~TFichaEntradaVentana() override;
    TFichaEntradaVentana(const TFichaEntradaVentana&) = delete;
    TFichaEntradaVentana& operator=(const TFichaEntradaVentana&) = delete;

    // How a prepared sheet is shown: by default modally until it closes.
    // Tests put a function here that drives the sheet shown non-modally and
    // closes it, so nothing ever blocks on the sheet's own modal loop.
    std::function<void(TFormEntradaDocumentos&)> Ejecutar;

    void MostrarAlta(const QString& textoDireccion) override;
    void ConfirmarAlta() override;
    void MostrarEdicion() override;

private:
    void Mostrar(const QString& textoDireccion, bool alta);

    TDatos& datos_;
};
